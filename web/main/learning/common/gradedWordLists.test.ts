import { describe, expect, it } from 'vitest';
import {
  GRADED_WORD_LISTS,
  hasFiveSteps,
  hasLevels,
  levelDisplayName,
  levelStep,
  levelWordCount,
  levelWords,
  stepLevel,
} from './gradedWordLists';

// The sizes of the shipped data, level by level.
const SIZES: Record<string, Record<string, number>> = {
  en: { A1: 500, A2: 500, B1: 600, B2: 600, C1: 601 },
  ja: { N5: 702, N4: 653, N3: 2072, N2: 1732, N1: 2640 },
  'zh-Hans': { HSK1: 506, HSK2: 750, HSK3: 953, HSK4: 972, HSK5: 1059, HSK6: 1123 },
  ko: { A: 894, B: 1994, C: 2655 },
};

describe('the graded word lists', () => {
  it.each(Object.keys(SIZES))('%s: levels easiest first, with the sizes of the data and a one-line credit', (lang) => {
    const list = GRADED_WORD_LISTS[lang];
    expect(list.levels).toEqual(Object.keys(SIZES[lang]));
    expect(Object.keys(list.words)).toEqual(list.levels);
    expect(Object.fromEntries(list.levels.map((l) => [l, list.words[l].length]))).toEqual(SIZES[lang]);
    expect(list.source.trim()).not.toBe('');
    expect(list.source).not.toMatch(/\n/);
  });

  it.each(Object.keys(SIZES))('%s: every word is in exactly one level, in NFC and without blanks', (lang) => {
    const list = GRADED_WORD_LISTS[lang];
    const seen = new Map<string, string>();
    const faults: string[] = [];
    for (const level of list.levels) {
      for (const w of list.words[level]) {
        if (w === '' || w !== w.trim() || w !== w.normalize('NFC')) faults.push(`${level}: ${JSON.stringify(w)}`);
        if (seen.has(w)) faults.push(`${w} in ${seen.get(w)} and ${level}`);
        seen.set(w, level);
      }
    }
    expect(faults).toEqual([]);
  });

  it('English words are lower-case letters a to z only, as the normalized form compares', () => {
    const en = GRADED_WORD_LISTS.en;
    const odd = en.levels.flatMap((l) => en.words[l]).filter((w) => !/^[a-z]+$/.test(w));
    expect(odd).toEqual([]);
  });

  it('Korean grades show their Korean names, the others their own', () => {
    expect(['A', 'B', 'C'].map(levelDisplayName)).toEqual(['초급', '중급', '고급']);
    expect(['A1', 'N3', 'HSK6'].map(levelDisplayName)).toEqual(['A1', 'N3', 'HSK6']);
  });
});

describe('levelWords', () => {
  it('holds every word from the easiest level up to the one named', () => {
    const n4 = levelWords('ja', 'N4');
    expect(n4.size).toBe(702 + 653);
    const ja = GRADED_WORD_LISTS.ja;
    expect([...ja.words.N5, ...ja.words.N4].every((w) => n4.has(w))).toBe(true);
    expect(ja.words.N3.some((w) => n4.has(w))).toBe(false);
  });

  it.each(Object.keys(SIZES))('%s: grows level by level to the whole list', (lang) => {
    let total = 0;
    for (const [level, size] of Object.entries(SIZES[lang])) {
      total += size;
      expect(levelWordCount(lang, level)).toBe(total);
    }
  });

  it.each([
    ['ja', 'N6'],
    ['ja', ''],
    ['th', 'A1'],
    ['en', 'toString'],
    ['constructor', 'A1'],
  ])('%s/%s is an empty set', (lang, level) => {
    expect(levelWords(lang, level).size).toBe(0);
  });

  it('builds each set once', () => {
    expect(levelWords('ko', 'B')).toBe(levelWords('ko', 'B'));
  });
});

describe('steps and levels', () => {
  it.each([
    ['en', ['A1', 'A2', 'B1', 'B2', 'C1']],
    ['ja', ['N5', 'N4', 'N3', 'N2', 'N1']],
    ['zh-Hans', ['HSK1', 'HSK2', 'HSK3', 'HSK4', 'HSK5']],
    ['ko', ['A', 'A', 'B', 'B', 'C']],
  ])('%s: steps 1 to 5 select these levels; step 0 and step 6 none', (lang, levels) => {
    expect(hasLevels(lang)).toBe(true);
    expect(hasFiveSteps(lang)).toBe(true);
    expect([1, 2, 3, 4, 5].map((n) => stepLevel(lang, n))).toEqual(levels);
    expect([0, -1, 6, 1.5].map((n) => stepLevel(lang, n))).toEqual([null, null, null, null]);
  });

  it.each([
    ['ko', 'A', 1],
    ['ko', 'B', 3],
    ['ko', 'C', 5],
    ['ja', 'N1', 5],
    ['zh-Hans', 'HSK6', 0],
    ['en', 'Z9', 0],
    ['en', null, 0],
    ['th', 'A1', 0],
  ])('%s level %s is first chosen by step %i', (lang, level, step) => {
    expect(levelStep(lang, level)).toBe(step);
  });

  it('a language without a list has no levels and no steps', () => {
    expect(hasLevels('th')).toBe(false);
    expect(hasFiveSteps('th')).toBe(false);
  });
});
