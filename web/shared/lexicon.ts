// The words a segmenter may treat as known words of a language: the graded lists and the
// player's cards in the main window, the known words in the overlay. Anything with `has`.
export interface Lexicon {
  has(word: string): boolean;
}

/** One lexicon answering for all the given ones. */
export function unionLexicon(...parts: readonly (Lexicon | null | undefined)[]): Lexicon {
  const list = parts.filter((p): p is Lexicon => p != null);
  return {
    has: (word) => {
      for (const p of list) if (p.has(word)) return true;
      return false;
    },
  };
}
