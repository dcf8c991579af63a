// Local counters of suspect OCR results, shared by both windows through page storage.
import { isRecord } from './json';
import { STORAGE_KEYS } from './storage';

const KEY = STORAGE_KEYS.ocrSuspectCounts;

export type SuspectReason = 'mixed-script' | 'symbols' | 'other';

export interface SuspectEntry {
  total: number;
  reasons: Record<string, number>;
}

export type OcrSuspectCounts = Record<string, SuspectEntry>;

/** What the suspect test found in one reading. */
export interface OcrSuspect {
  suspect: boolean;
  /** Which test found it. */
  reason?: Exclude<SuspectReason, 'other'>;
}

const CJK = '\\p{Script=Hangul}\\p{Script=Han}\\p{Script=Hiragana}\\p{Script=Katakana}';
const LATIN_IN_CJK = new RegExp(`[${CJK}][A-Za-z][${CJK}]`, 'u');
const JAMO_IN_HANGUL = /[\uAC00-\uD7A3][\u3130-\u318F\u1100-\u11FF][\uAC00-\uD7A3]/u;

const ACCEPTED_MARKS = new Set(
  [
    0x2e, 0x2c, 0x21, 0x3f, 0x2026, 0x3a, 0x3b, 0x27, 0x22, 0x28, 0x29, 0x5b, 0x5d, 0x2d, 0x2014, 0x7e, 0xb7, 0x3001,
    0x3002, 0xff01, 0xff1f, 0xff0c, 0xff1a, 0xff1b, 0x300c, 0x300d, 0x300e, 0x300f, 0xff08, 0xff09, 0x301c, 0x201c,
    0x201d, 0x2018, 0x2019,
  ].map((cp) => String.fromCodePoint(cp)),
);

/** Signs that a reading went wrong: scripts mixed inside a word, or mostly symbols. */
export function detectOcrSuspect(text: string): OcrSuspect {
  const t = text.trim();
  if (t.length < 2) return { suspect: false };
  if (LATIN_IN_CJK.test(t) || JAMO_IN_HANGUL.test(t)) return { suspect: true, reason: 'mixed-script' };
  const chars = Array.from(t).filter((c) => !/\s/u.test(c));
  if (chars.length >= 5) {
    const odd = chars.filter((c) => !/[\p{L}\p{N}]/u.test(c) && !ACCEPTED_MARKS.has(c)).length;
    if (odd / chars.length > 0.34) return { suspect: true, reason: 'symbols' };
  }
  return { suspect: false };
}

export function readOcrSuspectCounts(): OcrSuspectCounts {
  try {
    const raw = localStorage.getItem(KEY);
    if (raw === null) return {};
    const parsed: unknown = JSON.parse(raw);
    return isRecord(parsed) ? (parsed as OcrSuspectCounts) : {};
  } catch {
    return {};
  }
}

const count = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export function recordOcrSuspect(language: string, reason: string = 'other'): void {
  try {
    const counts = readOcrSuspectCounts();
    const previous: unknown = counts[language];
    // An entry damaged by hand or by an older version is rebuilt rather than thrown on.
    const entry: SuspectEntry = isRecord(previous)
      ? {
          total: count(previous.total),
          reasons: isRecord(previous.reasons) ? { ...(previous.reasons as Record<string, number>) } : {},
        }
      : { total: 0, reasons: {} };
    entry.total += 1;
    entry.reasons[reason] = count(entry.reasons[reason]) + 1;
    counts[language] = entry;
    localStorage.setItem(KEY, JSON.stringify(counts));
  } catch {
    // Counting is diagnostics only; a storage failure must not disturb a translation.
  }
}

export function clearOcrSuspectCounts(): void {
  try {
    localStorage.removeItem(KEY);
  } catch {
    // ignored, as above
  }
}
