// The words a segmenter may treat as known words of a language: the graded lists and the
// player's cards in the main window, the known words in the overlay. Anything with `has`.
export interface Lexicon {
  has(word: string): boolean;
}

// The word layers ask a lexicon about thousands of pieces a line, nearly all of them no words.
// A bitmap of (first unit, last unit, length) answers most of those without hashing the piece
// or touching the set's table.
const FILTER_BITS = 1 << 17;
const filterKey = (w: string) =>
  (w.charCodeAt(0) * 961 + w.charCodeAt(w.length - 1) * 31 + w.length) & (FILTER_BITS - 1);

const filtered = new WeakMap<ReadonlySet<string>, { size: number; lexicon: Lexicon }>();

/** A set as a lexicon, with the bitmap in front of it; made once per set and kept with it. */
export function setLexicon(set: ReadonlySet<string>): Lexicon {
  const kept = filtered.get(set);
  // A set that grew or shrank since is filtered again.
  if (kept && kept.size === set.size) return kept.lexicon;
  const bits = new Uint32Array(FILTER_BITS / 32);
  for (const w of set) {
    if (w.length === 0) continue;
    const k = filterKey(w);
    bits[k >>> 5] |= 1 << (k & 31);
  }
  const lexicon: Lexicon = {
    has: (w) => {
      if (w.length === 0) return set.has(w);
      const k = filterKey(w);
      return (bits[k >>> 5] & (1 << (k & 31))) !== 0 && set.has(w);
    },
  };
  filtered.set(set, { size: set.size, lexicon });
  return lexicon;
}

const isSet = (p: unknown): p is ReadonlySet<string> => p instanceof Set;

/** One lexicon answering for all the given ones. */
export function unionLexicon(...parts: readonly (Lexicon | ReadonlySet<string> | null | undefined)[]): Lexicon {
  const list = parts.filter((p) => p != null).map((p) => (isSet(p) ? setLexicon(p) : (p as Lexicon)));
  // Two lexicons are the usual case.
  if (list.length === 1) return list[0];
  if (list.length === 2) {
    const [a, b] = list;
    return { has: (word) => a.has(word) || b.has(word) };
  }
  return {
    has: (word) => {
      for (const p of list) if (p.has(word)) return true;
      return false;
    },
  };
}
