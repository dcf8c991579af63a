// The graded word lists built into the page, their levels and the self-assessment steps
// that choose a level. A chosen level counts every word of that level and the easier ones
// as known. Credits and licences of the lists: wordlists/README.md.
import enText from './wordlists/en.json?raw';
import jaText from './wordlists/ja.json?raw';
import zhText from './wordlists/zh-Hans.json?raw';
import koText from './wordlists/ko.json?raw';

export interface GradedWordList {
  /** One-line credit: the list, its licence and where it comes from. */
  source: string;
  /** Easiest first. */
  levels: readonly string[];
  words: Readonly<Record<string, readonly string[]>>;
}

// Shipped as JSON text and parsed once, the first time a language's list is asked for: a
// JSON parse is much cheaper at start-up than the same data as a JavaScript literal, and a
// player who reads one language never holds the parsed lists of the other three.
const TEXTS: Readonly<Record<string, string>> = { en: enText, ja: jaText, 'zh-Hans': zhText, ko: koText };

export const GRADED_WORD_LISTS: Readonly<Record<string, GradedWordList>> = Object.freeze(
  Object.defineProperties(
    {},
    Object.fromEntries(
      Object.entries(TEXTS).map(([lang, text]) => {
        let parsed: GradedWordList | undefined;
        return [lang, { enumerable: true, get: () => (parsed ??= JSON.parse(text) as GradedWordList) }];
      }),
    ),
  ),
) as Readonly<Record<string, GradedWordList>>;

const own = <T>(map: Readonly<Record<string, T>>, key: string): T | undefined =>
  Object.prototype.hasOwnProperty.call(map, key) ? map[key] : undefined;

const KOREAN_LEVEL_NAMES: Readonly<Record<string, string>> = { A: '초급', B: '중급', C: '고급' };

/** Level name to the name shown; Korean grades have names of their own. */
export const levelDisplayName = (level: string): string =>
  (GRADED_WORD_LISTS.ko.levels.includes(level) && own(KOREAN_LEVEL_NAMES, level)) || level;

/** Per language, the level that steps 1 to 5 select (step 0: never studied, no level). */
export const LEVEL_STEPS: Readonly<Record<string, readonly string[]>> = {
  en: ['A1', 'A2', 'B1', 'B2', 'C1'],
  ja: ['N5', 'N4', 'N3', 'N2', 'N1'],
  'zh-Hans': ['HSK1', 'HSK2', 'HSK3', 'HSK4', 'HSK5'],
  ko: ['A', 'A', 'B', 'B', 'C'],
};

/** The texts of steps 1 to 5; step 0 names the language (`neverStudiedText`). */
export const STEP_TEXTS: readonly string[] = [
  'รู้คำศัพท์พื้นฐานบ้าง',
  'สนทนาสั้นๆ ง่ายๆ ได้',
  'คุยเรื่องทั่วไปได้',
  'คุยได้หลายเรื่อง คล่องขึ้น',
  'เข้าใจเนื้อหาซับซ้อนได้',
];

export function hasLevels(lang: string): boolean {
  return (own(GRADED_WORD_LISTS, lang)?.levels.length ?? 0) > 0;
}

const EMPTY: ReadonlySet<string> = new Set();
const levelSets = new Map<string, ReadonlySet<string>>();

/** Every word from the easiest level up to and including `level`; built once per key. */
export function levelWords(lang: string, level: string): ReadonlySet<string> {
  const key = `${lang}:${level}`;
  const cached = levelSets.get(key);
  if (cached) return cached;
  const list = own(GRADED_WORD_LISTS, lang);
  const upTo = list ? list.levels.indexOf(level) : -1;
  if (!list || upTo < 0) return EMPTY;
  // Each level's set grows from the one below it, which is cached on the way.
  const below = upTo > 0 ? levelWords(lang, list.levels[upTo - 1]) : EMPTY;
  const set = new Set(below);
  for (const w of own(list.words, level) ?? []) set.add(w);
  levelSets.set(key, set);
  return set;
}

export const levelWordCount = (lang: string, level: string): number => levelWords(lang, level).size;

export const hasFiveSteps = (lang: string): boolean => own(LEVEL_STEPS, lang)?.length === 5;

/** The level that step `step` selects; null for step 0 or below, or past the last step. */
export function stepLevel(lang: string, step: number): string | null {
  if (!Number.isInteger(step) || step <= 0) return null;
  return own(LEVEL_STEPS, lang)?.[step - 1] ?? null;
}

/** The first step that selects `level`; 0 for no level or one no step selects. */
export function levelStep(lang: string, level: string | null | undefined): number {
  if (!level) return 0;
  return (own(LEVEL_STEPS, lang)?.indexOf(level) ?? -1) + 1;
}
