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
      ? { total: count(previous.total), reasons: isRecord(previous.reasons) ? { ...(previous.reasons as Record<string, number>) } : {} }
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
