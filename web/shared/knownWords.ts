// The player's known words, by language: kept by the learning side, sent to the overlay,
// which skips lines whose every content word is known.
import { isRecord } from './json';

export interface KnownWords {
  /** Language code to its normalized known words. */
  byLang: Record<string, string[]>;
}

/** One lookup set per language of a received payload; entries that are no words are dropped. */
export function knownWordSets(payload: unknown): Record<string, Set<string>> {
  const byLang = isRecord(payload) && isRecord(payload.byLang) ? payload.byLang : {};
  const out: Record<string, Set<string>> = {};
  for (const [lang, words] of Object.entries(byLang)) {
    if (Array.isArray(words)) out[lang] = new Set(words.filter((w): w is string => typeof w === 'string'));
  }
  return out;
}
