// Text tests of the translation engines.
import type { GlossaryEntry } from '../../shared/glossary';
import { segmentWords } from '../../shared/segmentation';
import type { Timers } from './clock';

export { detectOcrSuspect } from '../../shared/ocrSuspect';

/** True when skipping is on and every content word of the text is known (at least one). */
export function isAllKnown(
  text: string,
  language: string,
  skipKnown: boolean,
  knownWords: Readonly<Record<string, ReadonlySet<string>>>,
): boolean {
  if (!skipKnown) return false;
  const set = Object.prototype.hasOwnProperty.call(knownWords, language) ? knownWords[language] : undefined;
  if (!set || set.size === 0) return false;
  const content = segmentWords(text, language, set).filter((s) => s.isContent);
  return content.length > 0 && content.every((s) => set.has(s.normalized));
}

/** The glossary lines sent with a translation; long glossaries only with the terms that occur. */
export function formatGlossaryLines(entries: readonly GlossaryEntry[], text: string): string {
  if (entries.length === 0) return '';
  const chosen = entries.length <= 20 ? entries : entries.filter((e) => e.source !== '' && text.includes(e.source));
  return chosen.map((e) => `${e.source} → ${e.target}${e.note ? ` (${e.note})` : ''}`).join('\n');
}

// Levenshtein distances over UTF-16 units of `a` to pieces of `b`: entry j is the distance of
// `a` to the first j units of `b`, or, with `anyStart`, to the best piece of `b` ending there.
function distancesAlong(a: string, b: string, anyStart: boolean): number[] {
  let prev = Array.from({ length: b.length + 1 }, (_, j) => (anyStart ? 0 : j));
  let cur = new Array<number>(b.length + 1);
  for (let i = 1; i <= a.length; i++) {
    cur[0] = i;
    const ca = a.charCodeAt(i - 1);
    for (let j = 1; j <= b.length; j++) {
      const cost = ca === b.charCodeAt(j - 1) ? 0 : 1;
      cur[j] = Math.min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost);
    }
    [prev, cur] = [cur, prev];
  }
  return prev;
}

/** Levenshtein distance over UTF-16 units divided by the longer length. */
export function normalizedDistance(a: string, b: string): number {
  const longer = Math.max(a.length, b.length);
  if (longer === 0) return 0;
  return distancesAlong(a, b, false)[b.length] / longer;
}

/**
 * How far `line` is from appearing in `longer`: the least Levenshtein distance to any piece
 * of it, divided by the length of `line` (0 when `line` is empty).
 */
export function containedDistance(line: string, longer: string): number {
  if (line.length === 0) return 0;
  return Math.min(...distancesAlong(line, longer, true)) / line.length;
}

const SENTENCE_END_CHARS = new Set(['。', '！', '？', '．', '.', '!', '?', '…']);

export function isSentenceEnd(line: string): boolean {
  const t = line.trimEnd();
  return t.length > 0 && SENTENCE_END_CHARS.has(t[t.length - 1]);
}

/** The promise's outcome, or a rejection "timeout" once the limit passes first. */
export function withTimeout<T>(promise: Promise<T>, ms: number, timers: Timers): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const handle = timers.setTimeout(() => reject('timeout'), ms);
    promise.then(
      (v) => {
        timers.clearTimeout(handle);
        resolve(v);
      },
      (e) => {
        timers.clearTimeout(handle);
        reject(e);
      },
    );
  });
}
