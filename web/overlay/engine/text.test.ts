import { describe, expect, it, vi } from 'vitest';
import { realTimers } from './clock';
import { LruCache } from './lru';
import {
  detectOcrSuspect,
  formatGlossaryLines,
  isAllKnown,
  isSentenceEnd,
  normalizedDistance,
  withTimeout,
} from './text';

describe('detectOcrSuspect', () => {
  it.each([
    ['one character', 'a', false, undefined],
    ['an empty text', '   ', false, undefined],
    ['two letters and five symbols', 'ab#####', true, 'symbols'],
    ['two letters and five spaced symbols', 'ab # % # % #', true, 'symbols'],
    ['a Latin letter between two kanji', '今日は晴X天です', true, 'mixed-script'],
    ['a Latin letter between kana and Hangul', 'すA한', true, 'mixed-script'],
    ['a jamo between Hangul syllables', '안ㄴ녕하세요', true, 'mixed-script'],
    ['a clean Japanese line with marks', '「こんにちは！」と言った。', false, undefined],
    ['Latin words beside Japanese', 'HPが足りない', false, undefined],
    ['a short symbol run under five', '#%#%', false, undefined],
    ['exactly one third symbols', 'abcd##', false, undefined],
    ['just over a third symbols', 'abc###', true, 'symbols'],
    ['accepted punctuation only', '……！？。、', false, undefined],
    ['astral letters count once each', '𠀋𠀋𠀋##', true, 'symbols'],
  ])('%s', (_, text, suspect, reason) => {
    const r = detectOcrSuspect(text);
    expect(r.suspect).toBe(suspect);
    expect(r.reason).toBe(reason);
  });
});

describe('formatGlossaryLines', () => {
  const entries = (n: number) =>
    Array.from({ length: n }, (_, i) => ({ source: `S${i}x`, target: `T${i}`, note: i === 1 ? 'ชื่อคน' : null }));

  it('sends all of a 20-entry glossary', () => {
    const lines = formatGlossaryLines(entries(20), 'nothing matches').split('\n');
    expect(lines).toHaveLength(20);
    expect(lines[0]).toBe('S0x → T0');
    expect(lines[1]).toBe('S1x → T1 (ชื่อคน)');
  });

  it('sends only the occurring entries of a 21-entry glossary, in list order', () => {
    expect(formatGlossaryLines(entries(21), 'a S20x b S3x')).toBe('S3x → T3\nS20x → T20');
  });

  it.each([
    ['no entries', [], 'x', ''],
    ['21 entries and none occurring', entries(21), 'none', ''],
    ['case-sensitive matching', [...entries(20), { source: 'Hero', target: 'ฮีโร่', note: '' }], 'hero', ''],
    ['an empty source never matching', [...entries(20), { source: '', target: 'x', note: null }], 'anything', ''],
  ])('gives an empty text for %s', (_, list, text, out) => {
    expect(formatGlossaryLines(list, text)).toBe(out);
  });

  it('leaves out an empty note', () => {
    expect(formatGlossaryLines([{ source: 'a', target: 'b', note: '' }], 'a')).toBe('a → b');
  });
});

describe('isAllKnown', () => {
  const known = {
    en: new Set(['cat', 'sat', 'mat']),
    ja: new Set(['やっと', '目', '覚ます', '早い', '早く', '行く']),
    ko: new Set(['여기', '숲', '입구', '드디어', '깨어나다']),
    'zh-Hans': new Set<string>(),
  };
  it.each([
    ['every content word known', 'The cat sat on the mat.', 'en', true, true],
    ['skipping off', 'The cat sat on the mat.', 'en', false, false],
    ['one unknown word', 'The dog sat on the mat.', 'en', true, false],
    ['no content word at all', '... !!!', 'en', true, false],
    ['an empty set for the language', '猫', 'zh-Hans', true, false],
    ['no set for the language', 'สวัสดีครับ', 'th', true, false],
    ['Japanese verbs known by their dictionary forms', 'やっと目を覚ましたのね。早く行かなきゃ。', 'ja', true, true],
    ['one Japanese word unknown', 'やっと目を覚ましたのね。早く帰らなきゃ。', 'ja', true, false],
    [
      'Korean nouns with particles and a verb with its ending',
      '여기는 숲의 입구야. 드디어 깨어났구나.',
      'ko',
      true,
      true,
    ],
  ])('%s', (_, text, lang, skip, out) => {
    expect(isAllKnown(text, lang, skip, known)).toBe(out);
  });
});

describe('normalizedDistance', () => {
  it.each([
    ['', '', 0],
    ['abc', 'abc', 0],
    ['abc', '', 1],
    ['kitten', 'sitting', 3 / 7],
    ['ab', 'ba', 1],
    ['𠀋', '𠀌', 0.5],
  ])('%j vs %j', (a, b, d) => expect(normalizedDistance(a, b)).toBeCloseTo(d));
});

describe('isSentenceEnd', () => {
  it.each([
    ['行くよ。', true],
    ['本当！ ', true],
    ['何？', true],
    ['終わり．', true],
    ['end.', true],
    ['wow!', true],
    ['why?', true],
    ['そして…', true],
    ['続く', false],
    ['「はい」', false],
    ['', false],
  ])('%j -> %s', (line, out) => expect(isSentenceEnd(line)).toBe(out));
});

describe('withTimeout', () => {
  it('fails with "timeout" when the limit passes first and clears its timer otherwise', async () => {
    vi.useFakeTimers();
    try {
      const slow = withTimeout(new Promise(() => {}), 9000, realTimers);
      const caught = slow.catch((e) => e);
      await vi.advanceTimersByTimeAsync(9000);
      await expect(caught).resolves.toBe('timeout');
      await expect(withTimeout(Promise.resolve(5), 9000, realTimers)).resolves.toBe(5);
      await expect(withTimeout(Promise.reject('auth'), 9000, realTimers)).rejects.toBe('auth');
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('LruCache', () => {
  it('evicts the least recently used entry; reads and rewrites refresh', () => {
    const c = new LruCache<number>(3);
    c.set('a', 1);
    c.set('b', 2);
    c.set('c', 3);
    c.get('a');
    c.set('b', 20);
    c.set('d', 4);
    expect(c.keys()).toEqual(['a', 'b', 'd']);
    expect(c.get('b')).toBe(20);
    expect(c.get('c')).toBeUndefined();
  });
});
