// Signs in a Japanese reading that a piece is no word: the remains of a misread, a word cut
// apart, a kanji run no list knows, what the recognizer read after the line's end.
import type { Lexicon, WordSegment } from '../../shared/segmentation';

export const LONE_KANJI = /^\p{sc=Han}$/u;
export const KANJI_RUN = /^[^\P{sc=Han}一二三四五六七八九十百千万億]{2,}$/u;
// Kanji that make words of the words they stand before or after (数年, 最終的, 僕達).
const KANJI_AFFIXES = new Set(Array.from('数何毎各全諸第約初再不無未非的達性化者中後前式型風用感力家員'));
const listedOrAffix = (x: string, lexicon: Lexicon) => lexicon.has(x) || KANJI_AFFIXES.has(x);

/** A run made of two listed words, or of a listed word and an affix: a compound, not a misread. */
export function compound(run: string, lexicon: Lexicon): boolean {
  const chars = Array.from(run);
  for (let i = 1; i < chars.length; i++) {
    if (listedOrAffix(chars.slice(0, i).join(''), lexicon) && listedOrAffix(chars.slice(i).join(''), lexicon))
      return true;
  }
  return false;
}
const ENDS_HAN = /\p{sc=Han}$/u;
const STARTS_HAN = /^\p{sc=Han}/u;
const NUMERAL = /^[一二三四五六七八九十百千万億何数]$/u;
// Kana no Japanese word starts with: a piece that does is the end of a word cut apart.
const NO_WORD_START = /^[っゃゅょぁぃぅぇぉゎんッャュョァィゥェォヮー]/u;
const STAMMER_MARK = /^[、,…‥ー－]+$/u;
// Particles a sentence may end on after a pause (……ね). Other function words standing alone
// after the sentence's last mark are what the recognizer read beyond the box.
const FINAL_PARTICLES = new Set(
  'ね よ な か さ わ ぞ ぜ の ねえ よね かな かしら もん もの って ってば わよ のよ のね'.split(' '),
);
const SENTENCE_MARK = /[。！？!?…‥]/u;

/**
 * Japanese pieces that are no words but the remains of a misread or a word cut apart, by
 * their places in the line.
 */
export function fragments(segs: readonly WordSegment[], lexicon: Lexicon): Set<number> {
  const found = new Set<number>();
  const at = segs.map((s, k) => ({ s, k })).filter(({ s }) => /\S/u.test(s.text));
  for (let n = 0; n < at.length; n++) {
    const { s } = at[n];
    if (!s.isContent || lexicon.has(s.normalized)) continue;
    const chars = Array.from(s.text);
    if (NO_WORD_START.test(s.text)) {
      found.add(at[n].k);
      continue;
    }
    if (chars.length !== 1) continue;
    // A kanji no list knows is a word of its own between kana (頃, 脚を); glued to other
    // kanji (晩三士) it is a piece of a misread run.
    const prevText = segs[at[n].k - 1]?.text ?? '';
    const nextText = segs[at[n].k + 1]?.text ?? '';
    if (LONE_KANJI.test(s.text) && !ENDS_HAN.test(prevText) && !STARTS_HAN.test(nextText)) continue;
    // う、うん: a stammer repeats the sound the next word starts with.
    const mark = at[n + 1]?.s.text ?? '';
    const next = at[n + 2]?.s.text ?? '';
    if (STAMMER_MARK.test(mark) && next.startsWith(s.text)) continue;
    found.add(at[n].k);
  }
  return found;
}

/** The unlisted word beside a fragment is the rest of the word the reading broke (ふ|配しないで). */
export function brokenAt(
  segs: readonly WordSegment[],
  broken: ReadonlySet<number>,
  k: number,
  lexicon: Lexicon,
): boolean {
  if (lexicon.has(segs[k].normalized)) return false;
  return broken.has(k - 1) || broken.has(k + 1);
}

/** The words after the sentence's last mark. */
function tailWords(segs: readonly WordSegment[]): WordSegment[] {
  let last = -1;
  segs.forEach((s, k) => {
    if (SENTENCE_MARK.test(s.text)) last = k;
  });
  return last < 0 ? [] : segs.slice(last + 1).filter((s) => /[\p{L}\p{N}]/u.test(s.text));
}

/** A run after the sentence's last mark that holds no word: に|と read after the box's end. */
export function junkTail(segs: readonly WordSegment[]): boolean {
  const tail = tailWords(segs);
  return tail.length > 0 && tail.every((s) => !s.isContent) && tail.some((s) => !FINAL_PARTICLES.has(s.normalized));
}

/** Only particles a sentence may end on after a pause (そうだね……よ). */
export const finalParticleTail = (segs: readonly WordSegment[]) =>
  tailWords(segs).every((s) => FINAL_PARTICLES.has(s.normalized));

/**
 * One kanji that a list knows, cut off a longer kanji run (業 of 回復業, 中|川 in the middle of
 * a verb): the run was most likely misread, so the kanji is no sure word. A counter after its
 * numeral is a word of its own.
 */
export function gluedKanji(segs: readonly WordSegment[], k: number): boolean {
  const s = segs[k];
  if (!LONE_KANJI.test(s.text)) return false;
  const prev = segs[k - 1]?.text ?? '';
  const next = segs[k + 1]?.text ?? '';
  if (NUMERAL.test(prev) || NUMERAL.test(s.text)) return false;
  return ENDS_HAN.test(prev) || STARTS_HAN.test(next);
}
