// The glossary store with the real client library against the local backend stand-in:
// what reaches the table, what the overlay is sent, and what comes back after a refusal.
import { describe, expect, it } from 'vitest';
import { memoryStorage } from '../testing/memoryStorage';
import { until } from '../testing/stubServer';
import {
  createGlossaryStore,
  FETCH_PAGE_ROWS,
  GLOSSARY_MESSAGES,
  GLOSSARY_TABLE,
  UNCATEGORIZED,
  type GlossaryTerm,
} from './glossaryStore';
import { failTable, player, sources, stored, useGlossaryStandin, withTitle } from './testing/glossaryRig';
import { describeGlossaryReads } from './standin/reads.testcases';

useGlossaryStandin();

describe('titles, entries and categories', () => {
  it('a new title keeps its category for its first entry, the second takes it from the first row', async () => {
    const p = await player();
    const s = p.store.getState;
    s().createTitle('  Lumina Tactics  ', ' เกม ');
    expect(s()).toMatchObject({
      activeTitle: 'Lumina Tactics',
      pendingCategory: { title: 'Lumina Tactics', category: 'เกม' },
    });
    expect(p.sent.at(-1)).toEqual([]);
    expect(await stored(p)).toEqual([]);

    expect(await s().addTerm('Lumina Tactics', ' Aria ', ' อาเรีย ', '  ')).toEqual({ ok: true });
    expect(s().pendingCategory).toBeNull();
    expect(await s().addTerm('Lumina Tactics', 'Kaito', 'ไคโตะ', 'ชาย นักดาบ')).toEqual({ ok: true });
    const rows = await stored(p);
    expect(rows.map((r) => [r.user_id, r.title_key, r.source_term, r.target_term, r.note, r.category])).toEqual([
      [p.userId, 'Lumina Tactics', 'Aria', 'อาเรีย', null, 'เกม'],
      [p.userId, 'Lumina Tactics', 'Kaito', 'ไคโตะ', 'ชาย นักดาบ', 'เกม'],
    ]);
    expect(p.sent.at(-1)).toEqual([
      { source: 'Aria', target: 'อาเรีย', note: null },
      { source: 'Kaito', target: 'ไคโตะ', note: 'ชาย นักดาบ' },
    ]);
  }, 30_000);

  it('a fetch reads the rows oldest first and sends the active title; a failed fetch keeps them', async () => {
    const p = await player();
    await withTitle(p, 'A', '', [['one', '1']]);
    await withTitle(p, 'B', 'เพลง', [
      ['two', '2'],
      ['three', '3'],
    ]);
    const later = createGlossaryStore({
      client: p.client,
      userId: () => p.userId,
      send: async (e) => void p.sent.push(e),
      storage: memoryStorage(),
    });
    later.getState().setActiveTitle('B');
    await later.getState().fetch();
    expect(sources(later.getState().terms)).toEqual(['one', 'two', 'three']);
    expect(p.sent.at(-1)!.map((e) => e.source)).toEqual(['two', 'three']);

    await failTable('GET');
    await later.getState().fetch();
    expect(sources(later.getState().terms)).toEqual(['one', 'two', 'three']);
  }, 30_000);

  it('reads a glossary larger than one answer page in pages, in order', async () => {
    const p = await player();
    const rows = Array.from({ length: FETCH_PAGE_ROWS + 1 }, (_, i) => ({
      user_id: p.userId,
      title_key: 'Big',
      source_term: `w${String(i).padStart(4, '0')}`,
      target_term: 't',
    }));
    expect((await p.client.from(GLOSSARY_TABLE).insert(rows)).error).toBeNull();
    p.requests.length = 0;
    await p.store.getState().fetch();
    expect(p.store.getState().terms).toHaveLength(FETCH_PAGE_ROWS + 1);
    expect(new Set(sources(p.store.getState().terms)).size).toBe(FETCH_PAGE_ROWS + 1);
    expect(p.requests.map((r) => new URL(r.url).searchParams.get('offset'))).toEqual(['0', String(FETCH_PAGE_ROWS)]);
  }, 30_000);

  it('renaming a new, still empty title keeps its pending category', async () => {
    const p = await player();
    const s = p.store.getState;
    s().createTitle('Neon Shinbi', 'เกม');
    expect(await s().renameTitle('Neon Shinbi', 'Neon Shinobi')).toEqual({ ok: true });
    expect(s()).toMatchObject({
      activeTitle: 'Neon Shinobi',
      pendingCategory: { title: 'Neon Shinobi', category: 'เกม' },
    });
    expect(await s().addTerm('Neon Shinobi', 'Rei', 'เรย์', '')).toEqual({ ok: true });
    expect((await stored(p)).map((r) => [r.title_key, r.category])).toEqual([['Neon Shinobi', 'เกม']]);
  }, 30_000);

  it.each([
    ['a blank name', '   ', GLOSSARY_MESSAGES.titleBlank],
    ['the name of another title', 'Other', GLOSSARY_MESSAGES.titleTaken],
  ])(
    'renaming a title to %s is refused',
    async (_what, name, message) => {
      const p = await player();
      await withTitle(p, 'Other', '', [['x', 'y']]);
      await withTitle(p, 'Mine', '', [['a', 'b']]);
      expect(await p.store.getState().renameTitle('Mine', name)).toEqual({ ok: false, message });
      expect((await stored(p)).map((r) => r.title_key)).toEqual(['Other', 'Mine']);
    },
    30_000,
  );

  it('renames a title and a category in the backend and in the store, and follows the active ones', async () => {
    const p = await player();
    const s = p.store.getState;
    await withTitle(p, 'Old', 'เกม', [
      ['a', '1'],
      ['b', '2'],
    ]);
    s().setActiveCategory('เกม');
    expect(await s().renameTitle('Old', ' New ')).toEqual({ ok: true });
    expect(s().activeTitle).toBe('New');
    expect(p.sent.at(-1)!.map((e) => e.source)).toEqual(['a', 'b']);
    expect(await s().renameCategory('เกม', 'K-pop')).toEqual({ ok: true });
    expect(s().activeCategory).toBe('K-pop');
    expect((await stored(p)).map((r) => [r.title_key, r.category])).toEqual([
      ['New', 'K-pop'],
      ['New', 'K-pop'],
    ]);
    expect(s().terms.map((r) => [r.title_key, r.category])).toEqual([
      ['New', 'K-pop'],
      ['New', 'K-pop'],
    ]);

    await failTable('PATCH');
    expect(await s().renameTitle('New', 'Newer')).toEqual({ ok: false, message: GLOSSARY_MESSAGES.titleRenameFailed });
    await failTable('PATCH');
    expect(await s().renameCategory('K-pop', 'เพลง')).toEqual({
      ok: false,
      message: GLOSSARY_MESSAGES.categoryRenameFailed,
    });
    expect(s()).toMatchObject({ activeTitle: 'New', activeCategory: 'K-pop' });
    expect((await stored(p)).map((r) => [r.title_key, r.category])).toEqual([
      ['New', 'K-pop'],
      ['New', 'K-pop'],
    ]);
  }, 30_000);

  it('deleting the category of the active title removes its titles, clears the title and the filter and empties the overlay', async () => {
    const p = await player();
    const s = p.store.getState;
    await withTitle(p, 'Keep', 'เพลง', [['k', 'k']]);
    await withTitle(p, 'G1', 'เกม', [['a', '1']]);
    await withTitle(p, 'G2', 'เกม', [['b', '2']]);
    s().setActiveCategory('เกม');
    await s().deleteCategory('เกม');
    expect(s()).toMatchObject({ activeTitle: '', activeCategory: '' });
    expect(p.sent.at(-1)).toEqual([]);
    expect((await stored(p)).map((r) => r.title_key)).toEqual(['Keep']);
    expect(s().terms.map((r) => r.title_key)).toEqual(['Keep']);
  }, 30_000);
});

describe('bulk import', () => {
  it('adds new sources, updates known ones, keeps a note the line does not give, and lets the last duplicate win', async () => {
    const p = await player();
    const s = p.store.getState;
    await withTitle(p, 'T', 'เกม', [
      ['Aria', 'อาริอา', 'หญิง'],
      ['Kaito', 'ไคโตะ', 'ชาย'],
    ]);
    const result = await s().bulkUpsertTerms(' T ', [
      { source: ' Aria ', target: 'อาเรีย' }, // known, no note: the stored note stays
      { source: 'Seren', target: 'เซรีน', note: '' },
      { source: 'Kaito', target: 'ไคโตะ', note: 'ชาย พูดน้อย' }, // known, with a note: replaced
      { source: 'Seren', target: 'เซเรน', note: 'หญิง นักเวท' }, // the same source again wins
      { source: '  ', target: 'x' },
      { source: 'Mira', target: ' ' },
    ]);
    expect(result).toEqual({ added: 1, updated: 2 });
    const rows = await stored(p);
    expect(rows.map((r) => [r.source_term, r.target_term, r.note, r.category])).toEqual([
      ['Aria', 'อาเรีย', 'หญิง', 'เกม'],
      ['Kaito', 'ไคโตะ', 'ชาย พูดน้อย', 'เกม'],
      ['Seren', 'เซเรน', 'หญิง นักเวท', 'เกม'],
    ]);
    expect(s().terms.map((r) => [r.source_term, r.target_term, r.note])).toEqual(
      rows.map((r) => [r.source_term, r.target_term, r.note]),
    );
    expect(p.sent.at(-1)!.map((e) => e.target)).toEqual(['อาเรีย', 'ไคโตะ', 'เซเรน']);
  }, 30_000);

  it('a refused insert changes nothing; a refused update is skipped and not counted', async () => {
    const p = await player();
    const s = p.store.getState;
    await withTitle(p, 'T', '', [
      ['a', '1'],
      ['b', '2'],
    ]);
    await failTable('POST');
    expect(
      await s().bulkUpsertTerms('T', [
        { source: 'new', target: 'n' },
        { source: 'a', target: 'A' },
      ]),
    ).toEqual({ error: GLOSSARY_MESSAGES.addFailed });
    expect(sources(s().terms)).toEqual(['a', 'b']);
    expect((await stored(p)).map((r) => r.target_term)).toEqual(['1', '2']);

    await failTable('PATCH');
    expect(
      await s().bulkUpsertTerms('T', [
        { source: 'a', target: 'A' },
        { source: 'b', target: 'B' },
      ]),
    ).toEqual({ added: 0, updated: 1 });
    expect((await stored(p)).map((r) => r.target_term)).toEqual(['1', 'B']);
    expect(s().terms.map((r) => r.target_term)).toEqual(['1', 'B']);
  }, 30_000);

  it.each([
    ['a blank title', '  ', [{ source: 'a', target: 'b' }], { error: GLOSSARY_MESSAGES.noTitle }],
    ['no usable entry', 'T', [{ source: 'a', target: '' }], { added: 0, updated: 0 }],
  ])(
    '%s',
    async (_what, title, entries, answer) => {
      const p = await player();
      expect(await p.store.getState().bulkUpsertTerms(title, entries)).toEqual(answer);
      expect(p.requests.filter((r) => r.method !== 'GET')).toEqual([]);
    },
    30_000,
  );
});

describe('a refusing backend', () => {
  it('an edit that is refused comes back alone; an edit of another row meanwhile stays', async () => {
    const p = await player();
    const s = p.store.getState;
    await withTitle(p, 'T', '', [
      ['a', '1'],
      ['b', '2'],
    ]);
    const [a, b] = s().terms;
    await failTable('PATCH', 1, 400);
    const failing = s().updateTerm(a.id, { target_term: ' one ', note: 'x' });
    expect(s().terms[0]).toMatchObject({ target_term: 'one', note: 'x' }); // shown at once
    // The backend refuses the next edit it is sent, which must be a's.
    await until(() => p.requests.some((r) => r.method === 'PATCH' && r.url.includes(a.id)));
    const passing = s().updateTerm(b.id, { target_term: 'two' });
    await Promise.all([failing, passing]);
    expect(s().terms.map((r) => [r.source_term, r.target_term, r.note])).toEqual([
      ['a', '1', null],
      ['b', 'two', null],
    ]);
    expect((await stored(p)).map((r) => r.target_term)).toEqual(['1', 'two']);
    expect(p.sent.at(-1)!.map((e) => e.target)).toEqual(['1', 'two']);
  }, 30_000);

  it('a removal that fails puts only that row back in its place', async () => {
    const p = await player();
    const s = p.store.getState;
    await withTitle(p, 'T', '', [
      ['a', '1'],
      ['b', '2'],
      ['c', '3'],
    ]);
    const [a, b] = s().terms;
    await failTable('DELETE');
    const failing = s().removeTerm(b.id);
    expect(sources(s().terms)).toEqual(['a', 'c']);
    // The backend refuses the next removal it is sent, which must be b's.
    await until(() => p.requests.some((r) => r.method === 'DELETE' && r.url.includes(b.id)));
    const passing = s().removeTerm(a.id);
    await Promise.all([failing, passing]);
    expect(sources(s().terms)).toEqual(['b', 'c']);
    expect(sources(await stored(p))).toEqual(['b', 'c']);
  }, 30_000);

  it('a title or category deletion that fails restores its rows and keeps the title active', async () => {
    const p = await player();
    const s = p.store.getState;
    await withTitle(p, 'Other', 'เพลง', [['o', 'o']]);
    await withTitle(p, 'T', 'เกม', [
      ['a', '1'],
      ['b', '2'],
    ]);
    await failTable('DELETE', 2);
    await s().deleteTitle('T');
    await s().deleteCategory('เกม');
    expect(s().terms.map((r) => [r.title_key, r.source_term])).toEqual([
      ['Other', 'o'],
      ['T', 'a'],
      ['T', 'b'],
    ]);
    expect(s().activeTitle).toBe('T');
    expect((await stored(p)).length).toBe(3);
  }, 30_000);

  it('an add that fails reports it and adds nothing', async () => {
    const p = await player();
    p.store.getState().createTitle('T', 'เกม');
    await failTable('POST');
    expect(await p.store.getState().addTerm('T', 'a', 'b', '')).toEqual({
      ok: false,
      message: GLOSSARY_MESSAGES.addFailed,
    });
    expect(p.store.getState()).toMatchObject({ terms: [], pendingCategory: { title: 'T', category: 'เกม' } });
  }, 30_000);
});

describe('two players', () => {
  it("renaming or deleting a title or category of one player never touches the other's rows", async () => {
    const a = await player();
    const b = await player();
    for (const p of [a, b]) {
      await withTitle(p, 'Shared', 'เกม', [
        ['x', 'x'],
        ['y', 'y'],
      ]);
      await withTitle(p, 'Second', 'เพลง', [['z', 'z']]);
    }
    const aRows = await stored(a);

    const s = b.store.getState;
    expect(await s().renameTitle('Shared', 'Renamed')).toEqual({ ok: true });
    expect(await s().renameCategory('เกม', 'K-pop')).toEqual({ ok: true });
    await s().deleteTitle('Renamed');
    await s().deleteCategory('เพลง');
    expect(await stored(b)).toEqual([]);
    expect(await stored(a)).toEqual(aRows);

    // Edits by id of the other player's rows reach nothing either.
    b.store.setState({ terms: aRows });
    await s().updateTerm(aRows[0].id, { target_term: 'taken' });
    await s().removeTerm(aRows[1].id);
    expect(await stored(a)).toEqual(aRows);
  }, 60_000);

  it('every request names the signed-in player beside the row rules', async () => {
    const p = await player();
    const s = p.store.getState;
    await withTitle(p, 'T', 'เกม', [
      ['a', '1'],
      ['b', '2'],
    ]);
    await s().bulkUpsertTerms('T', [
      { source: 'a', target: 'A' },
      { source: 'c', target: 'C' },
    ]);
    await s().updateTerm(s().terms[1].id, { note: 'n' });
    await s().removeTerm(s().terms[2].id);
    await s().fetch();
    await s().renameTitle('T', 'U');
    await s().renameCategory('เกม', 'เพลง');
    s().setActiveCategory(UNCATEGORIZED);
    await s().deleteTitle('U');
    await s().deleteCategory('เพลง');
    const methods = new Set(p.requests.map((r) => r.method));
    expect(methods).toEqual(new Set(['GET', 'POST', 'PATCH', 'DELETE']));
    for (const r of p.requests) {
      if (r.method === 'POST')
        expect(JSON.parse(r.body)).toSatisfy((rows: unknown) =>
          [rows].flat().every((row) => (row as GlossaryTerm).user_id === p.userId),
        );
      else expect(r.url).toContain(`user_id=eq.${p.userId}`);
    }
  }, 30_000);
});

describeGlossaryReads();
