// Signs in a Korean reading that a piece is no word: endings and particles a misread blank cut
// off, figures standing alone, a row too short to tell.
import { uniqueContentWords, type Lexicon, type WordSegment } from '../../shared/segmentation';

// Korean syllables no word starts with: the ending of the word before, cut off by a blank
// the reading put in (없 었다).
const ENDING_START = /^[었았였겠]/u;
// 너에 게: a particle split by a blank the reading put in.
const SPLIT_PARTICLE = (prev: string, piece: string) => prev.endsWith('에') && (piece === '게' || piece === '서');

// A bare past or future stem, or the bare stem of 있다 or 없다: no word form ends so.
export const CUT_STEM = /[았었였겠있없]$/u;

/** Korean pieces that are the remains of a word or a particle a misread blank cut apart. */
export function koreanFragments(segs: readonly WordSegment[]): Set<number> {
  const found = new Set<number>();
  let prev = '';
  segs.forEach((s, k) => {
    if (!/\S/u.test(s.text)) return;
    if (ENDING_START.test(s.text) || SPLIT_PARTICLE(prev, s.text)) found.add(k);
    prev = s.text;
  });
  return found;
}

// A figure or a mark standing alone between words of a script written with blanks: a button's
// icon or a label read as one (저잔가기 0 저자, 도우 저잔그기 - 0 처장).
export const LONE_FIGURE = /(?:^|\s)(?:\p{Nd}+|[-_!:;|/\\])(?=\s|$)/u;

const LETTER = /\p{L}/gu;
const HANGUL_SYLLABLE = /^[\uac00-\ud7a3]$/u;

/**
 * The words of rows that hold a single syllable and nothing else to read (애! read for 좋아!,
 * a stray 개 under a line), unless a longer row of the line has them too: one syllable is too
 * little of a reading to tell a word from a misread, so they wait for a longer line.
 */
export function loneSyllableWords(dialogue: string, lang: string, lexicon: Lexicon): string[] {
  const rows = dialogue.split('\n');
  const lone = (row: string) => {
    const letters = row.match(LETTER) ?? [];
    return letters.length === 1 && HANGUL_SYLLABLE.test(letters[0]);
  };
  if (!rows.some(lone)) return [];
  const rest = new Set(rows.filter((r) => !lone(r)).flatMap((r) => uniqueContentWords(r, lang, lexicon)));
  return rows.filter(lone).flatMap((r) => uniqueContentWords(r, lang, lexicon).filter((w) => !rest.has(w)));
}
