import { describe, expect, it } from 'vitest';
import { parseGlossaryPaste } from './parseGlossaryPaste';
import { filterTitles, glossaryLists, readSort, sortEntries } from './glossaryView';
import { restoreRows, UNCATEGORIZED, type GlossaryTerm } from './glossaryStore';
import { GLOSSARY_GAME_EXAMPLE, GLOSSARY_MUSIC_EXAMPLE } from './helpTexts';
import { memoryStorage } from '../testing/memoryStorage';

describe('parseGlossaryPaste', () => {
  it.each([
    ['source = target = note', [{ source: 'source', target: 'target', note: 'note' }], 0],
    ['  Aria=อาเรีย  ', [{ source: 'Aria', target: 'อาเรีย', note: '' }], 0],
    // only the first two "=" separate; the blanks inside the note stay
    ['a = b = c = d', [{ source: 'a', target: 'b', note: 'c = d' }], 0],
    ['a=b=c=', [{ source: 'a', target: 'b', note: 'c=' }], 0],
    ['no separator here', [], 1],
    ['Aria = ', [], 1],
    [' = อาเรีย = หญิง', [], 1],
    ['=', [], 1],
    ['\n   \n\t\n', [], 0],
    [
      'a = 1\r\nb = 2\n\nbroken\r\nc = 3 = n',
      [
        { source: 'a', target: '1', note: '' },
        { source: 'b', target: '2', note: '' },
        { source: 'c', target: '3', note: 'n' },
      ],
      1,
    ],
  ])('%j', (text, terms, skipped) => expect(parseGlossaryPaste(text)).toEqual({ terms, skipped }));

  it.each([
    ['game', GLOSSARY_GAME_EXAMPLE.body, 9],
    ['music', GLOSSARY_MUSIC_EXAMPLE.body, 4],
  ])('the %s example list of the help dialog imports every line', (_name, body, lines) => {
    const r = parseGlossaryPaste(body);
    expect(r).toMatchObject({ skipped: 0 });
    expect(r.terms).toHaveLength(lines);
  });

  it('the fan word without a Thai form is read with its note as the target', () => {
    const last = parseGlossaryPaste(GLOSSARY_MUSIC_EXAMPLE.body).terms.at(-1)!;
    expect(last).toEqual({ source: 'all-kill', target: 'ติดอันดับ 1 ทุกชาร์ตเพลงพร้อมกัน', note: '' });
  });
});

let n = 0;
const term = (over: Partial<GlossaryTerm>): GlossaryTerm => ({
  id: `id-${++n}`,
  user_id: 'u',
  title_key: 'T',
  source_term: 's',
  target_term: 't',
  note: null,
  category: null,
  created_at: '2026-01-01T00:00:00.000Z',
  ...over,
});

describe('sort rules', () => {
  const rows = [
    term({ source_term: 'beta', created_at: '2026-01-01T00:00:02Z' }),
    term({ source_term: 'Alpha', created_at: '2026-01-01T00:00:01Z' }),
    term({ source_term: 'gamma', created_at: '2026-01-01T00:00:03Z' }),
    // written by one import: same time, the later in the list is the newer
    term({ source_term: 'delta', created_at: '2026-01-01T00:00:03Z' }),
  ];
  it.each([
    ['az', ['Alpha', 'beta', 'delta', 'gamma']],
    ['za', ['gamma', 'delta', 'beta', 'Alpha']],
    ['recent', ['delta', 'gamma', 'beta', 'Alpha']],
  ] as const)('%s', (sort, order) => expect(sortEntries(rows, sort).map((t) => t.source_term)).toEqual(order));

  it.each([
    [null, 'az'],
    ['za', 'za'],
    ['recent', 'recent'],
    ['newest', 'az'],
    ['', 'az'],
  ])('a stored order of %j reads as %s', (stored, sort) => {
    const storage = memoryStorage();
    if (stored !== null) storage.setItem('ol:glossarySort', stored);
    expect(readSort(storage)).toBe(sort);
  });
});

describe('title lists', () => {
  const rows = [
    term({ title_key: 'Zeta', category: 'เกม' }),
    term({ title_key: 'alpha', category: null }),
    // a title's category is that of its first row
    term({ title_key: 'Mixed', category: null }),
    term({ title_key: 'Mixed', category: 'เพลง' }),
    term({ title_key: 'Beta', category: 'เกม' }),
  ];
  const lists = glossaryLists(rows);

  it('lists distinct categories and titles in locale order', () => {
    expect(lists.categories).toEqual(['เกม', 'เพลง']);
    expect(lists.titles).toEqual(['alpha', 'Beta', 'Mixed', 'Zeta']);
  });

  it.each([
    ['', ['alpha', 'Beta', 'Mixed', 'Zeta']],
    [UNCATEGORIZED, ['alpha', 'Mixed']],
    ['เกม', ['Beta', 'Zeta']],
    ['เพลง', []],
  ])('filter %j shows %j', (filter, titles) => expect(filterTitles(lists, filter)).toEqual(titles));
});

describe('restoreRows', () => {
  const [a, b, c, d] = ['a', 'b', 'c', 'd'].map((s) => term({ source_term: s }));
  const ids = (rows: GlossaryTerm[]) => rows.map((r) => r.source_term).join('');
  it.each([
    ['a row back between its neighbours', [a, c, d], [a, b, c, d], [b], 'abcd'],
    ['a row whose follower is gone meanwhile', [a, d], [a, b, c, d], [b], 'abd'],
    ['the last row', [a, b], [a, b, c], [c], 'abc'],
    ['several rows, others added meanwhile', [b, d, term({ source_term: 'e' })], [a, b, c, d], [a, c], 'abcde'],
    ['a row that is present already', [a, b], [a, b], [b], 'ab'],
  ])('%s', (_what, current, before, removed, out) =>
    expect(ids(restoreRows(current, before, new Set(removed.map((r) => r.id))))).toBe(out),
  );
});
