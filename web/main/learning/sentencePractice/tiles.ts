// The word tiles of one sentence: its tokens in order, then the distractors, and the check
// of a rebuilt sentence, in which tiles with the same text stand for one another.
import type { PracticeSentence } from '../common/types';

export interface Tile {
  id: number;
  text: string;
  isTarget: boolean;
}

/** Distractor tiles are numbered from here, far above any sentence's tokens. */
export const DISTRACTOR_ID_BASE = 1000;

export function sentenceTiles(
  sentence: Pick<PracticeSentence, 'tokens' | 'target_word'>,
  distractors: readonly string[],
): Tile[] {
  return [
    ...sentence.tokens.map((text, id) => ({ id, text, isTarget: text === sentence.target_word })),
    ...distractors.map((text, i) => ({ id: DISTRACTOR_ID_BASE + i, text, isTarget: false })),
  ];
}

/** Texts joined by NUL, which no token holds, so that ["ab", "c"] never equals ["a", "bc"]. */
export function isRightAnswer(placed: readonly Pick<Tile, 'text'>[], tokens: readonly string[]): boolean {
  return placed.map((t) => t.text).join('\u0000') === tokens.join('\u0000');
}
