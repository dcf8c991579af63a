// Word and sentence segmentation used to decide which words are known and which are
// captured for learning. Built on the platform's Unicode segmenter (ICU rules with the
// Japanese and Chinese dictionaries); without one it falls back to whitespace. Japanese and
// Korean get a word layer on top (segmentation.ja.ts, segmentation.ko.ts): whole words under
// their dictionary forms, checked against a lexicon the caller may give.
import { unionLexicon, type Lexicon } from './lexicon';
import {
  cutJapaneseRun,
  deinflect,
  isJapaneseChar,
  joinCompoundVerbs,
  type Form,
  type JaPiece,
} from './segmentation.ja';
import { koreanWordForm } from './segmentation.ko';

export type { Lexicon } from './lexicon';

export interface WordSegment {
  text: string;
  normalized: string;
  isContent: boolean;
}

const en = `the and are was were you your yours his her him she its they them their this that these those
what which who whom whose not but for with from has had have having will would shall should could can may
might must all any some such than then too very just only also into onto over under about after before
again here there where when why how yes our ours out off down upon each both few more most other same own
because while during against between through above below been being does did doing`;
const ja = `は が を に で と へ の も や か ね よ な さ わ ぞ て た から まで より ので けど でも です ます ました
ません だ でした ない する した して いる ある これ それ あれ この その あの ここ そこ こと もの という そして しかし`;
const zh = `的 了 是 我 你 他 她 它 们 我们 你们 他们 在 有 和 与 也 就 都 不 没 很 这 那 这个 那个 吗 呢 吧 啊 把 被 给 让
对 向 从 到 个 之 其 着 过 会 要 能 可以 但 而 或 如果 因为 所以`;
const ko = `은 는 이 가 을 를 에 에서 으로 로 와 과 의 도 만 하다 있다 없다 그 저 것 수 들 및 등 이다 되다`;

const words = (list: string) => new Set(list.split(/\s+/u).filter(Boolean));

export const STOP_WORDS: Readonly<Record<string, ReadonlySet<string>>> = {
  en: words(en),
  ja: words(ja),
  zh: words(zh),
  ko: words(ko),
};

/** The segmentation language of a page language code. */
export function segmentationLanguage(code: string): string {
  switch (code) {
    case 'zh-Hans':
    case 'zh':
      return 'zh';
    default:
      return code;
  }
}

const squashesSpaces = (seg: string) => seg === 'ja' || seg === 'zh';

export function normalizeWord(word: string, language: string): string {
  const trimmed = word.trim();
  return segmentationLanguage(language) === 'en' ? trimmed.toLowerCase() : trimmed;
}

// Blanks in Japanese and Chinese lines are the reading's, not the text's, except between
// words of a Latin script or figures ("HP 120", an English line under the Japanese one).
const LATIN_OR_FIGURE = /[\p{Script=Latin}\p{Nd}]/u;

export function normalizeLine(text: string, language: string): string {
  const trimmed = text.trim();
  if (!squashesSpaces(segmentationLanguage(language))) return trimmed.replace(/\s+/gu, ' ');
  return trimmed.replace(/\s+/gu, (blanks, at: number, whole: string) => {
    const before = whole[at - 1] ?? '',
      after = whole[at + blanks.length] ?? '';
    return LATIN_OR_FIGURE.test(before) && LATIN_OR_FIGURE.test(after) ? ' ' : '';
  });
}

export function isContentWord(normalized: string, segLang: string): boolean {
  if (normalized.length === 0 || normalized.length > 40) return false;
  if (!/\p{L}/u.test(normalized)) return false;
  if (segLang === 'en' && normalized.length < 3) return false;
  return !(STOP_WORDS[segLang]?.has(normalized) ?? false);
}

type Granularity = 'word' | 'sentence';
const segmenters = new Map<string, Intl.Segmenter | null>();

function segmenter(segLang: string, granularity: Granularity): Intl.Segmenter | null {
  const key = `${granularity}:${segLang}`;
  const cached = segmenters.get(key);
  if (cached !== undefined) return cached;
  let made: Intl.Segmenter | null = null;
  if (typeof Intl !== 'undefined' && typeof Intl.Segmenter === 'function') {
    try {
      made = new Intl.Segmenter(segLang, { granularity });
    } catch {
      // An unusable language tag still gets the platform's default rules.
      try {
        made = new Intl.Segmenter(undefined, { granularity });
      } catch {
        made = null;
      }
    }
  }
  segmenters.set(key, made);
  return made;
}

/** Test hook: behave as if the platform had no segmenter. */
export function disablePlatformSegmenterForTests(disabled: boolean): void {
  segmenters.clear();
  if (disabled) {
    for (const seg of ['en', 'ja', 'zh', 'ko']) {
      segmenters.set(`word:${seg}`, null);
      segmenters.set(`sentence:${seg}`, null);
    }
  }
}

interface Piece {
  text: string;
  /** Set when the word layer found the form the piece is known by. */
  normalized?: string;
  wordLike: boolean;
}

function platformPieces(input: string, seg: string): Piece[] {
  const platform = segmenter(seg, 'word');
  if (platform)
    return Array.from(platform.segment(input), (s) => ({ text: s.segment, wordLike: s.isWordLike === true }));
  return input
    .split(/(\s+)/u)
    .filter((piece) => piece.length > 0)
    .map((piece) => ({ text: piece, wordLike: true }));
}

const NO_HINTS: ReadonlyMap<number, readonly number[]> = new Map();

/** Where the platform's word-like pieces of a run start and end, in code points. */
function platformWordEnds(run: string): Map<number, number[]> {
  const ends = new Map<number, number[]>();
  const platform = segmenter('ja', 'word');
  if (!platform) return ends;
  const cpAt = new Map<number, number>();
  let units = 0;
  let k = 0;
  for (const c of run) {
    cpAt.set(units, k++);
    units += c.length;
  }
  cpAt.set(units, k);
  for (const s of platform.segment(run)) {
    const a = cpAt.get(s.index);
    const b = cpAt.get(s.index + s.segment.length);
    if (a === undefined || b === undefined || s.isWordLike !== true) continue;
    ends.set(a, [...(ends.get(a) ?? []), b]);
  }
  return ends;
}

const TE_FORM = /[てで]$/u;

/**
 * A word the lists hold in its te-form (ついて, the について of "about") is a verb after an
 * object: 嘘をついて is つく's.
 */
function teFormVerb(piece: JaPiece, before: readonly Piece[], lexicon: Lexicon | undefined): string {
  const prev = before.at(-1)?.text;
  if (prev !== 'を' || piece.functional || !TE_FORM.test(piece.text) || piece.normalized !== piece.text)
    return piece.normalized;
  const verb = deinflect(piece.text).filter((f) => f.type === 'd' && f.depth === 1);
  return (verb.find((f) => lexicon?.has(f.text)) ?? verb[0])?.text ?? piece.normalized;
}

/** Japanese: runs of Japanese script are cut by the word layer, everything else by the platform. */
function japanesePieces(input: string, lexicon: Lexicon | undefined): Piece[] {
  const out: Piece[] = [];
  const chars = Array.from(input);
  let i = 0;
  while (i < chars.length) {
    const japanese = isJapaneseChar(chars[i]);
    let j = i;
    while (j < chars.length && isJapaneseChar(chars[j]) === japanese) j++;
    const run = chars.slice(i, j).join('');
    if (!japanese) {
      // Punctuation between Japanese runs needs no segmenter.
      if (/[\p{L}\p{N}]/u.test(run)) out.push(...platformPieces(run, 'ja'));
      else out.push({ text: run, wordLike: false });
    } else {
      const forms = new Map<string, Form[]>();
      let cut = cutJapaneseRun(run, lexicon, NO_HINTS, forms);
      // Kana that nothing explains: the platform's words, by code point, may (やっと).
      if (cut.some((p) => p.stray)) cut = cutJapaneseRun(run, lexicon, platformWordEnds(run), forms);
      for (const p of joinCompoundVerbs(cut, lexicon))
        out.push({ text: p.text, normalized: teFormVerb(p, out, lexicon), wordLike: !p.functional });
    }
    i = j;
  }
  return out;
}

/**
 * The pieces of a line. For Japanese and Korean, `lexicon` (known or listed words of the
 * language) decides between readings of a piece and gives the dictionary form it is known by.
 */
export function segmentWords(text: string, language: string, lexicon?: Lexicon): WordSegment[] {
  const seg = segmentationLanguage(language);
  const input = squashesSpaces(seg) ? normalizeLine(text, language) : text;
  // The stop words are words too: 있었어 is 있다 whatever else the lexicon holds.
  const words = seg === 'ja' || seg === 'ko' ? unionLexicon(lexicon, STOP_WORDS[seg]) : undefined;
  const pieces = seg === 'ja' ? japanesePieces(input, words) : platformPieces(input, seg);
  // Korean eojeol are read with their neighbours: 검은 before a noun is "black", 줄 before 수 a verb.
  const wordAt =
    seg === 'ko' ? pieces.map((p, k) => (p.wordLike && /\S/u.test(p.text) ? k : -1)).filter((k) => k >= 0) : [];
  const neighbours = new Map(
    wordAt.map((k, at) => [
      k,
      { prev: pieces[wordAt[at - 1]]?.text.trim(), next: pieces[wordAt[at + 1]]?.text.trim() },
    ]),
  );
  return pieces.map(({ text: piece, normalized: form, wordLike }, k) => {
    let normalized = form ?? normalizeWord(piece, language);
    if (seg === 'ko' && wordLike) normalized = koreanWordForm(normalized, words, neighbours.get(k));
    return { text: piece, normalized, isContent: wordLike && isContentWord(normalized, seg) };
  });
}

/**
 * The lines of a reading as one line, for showing: where a line of Japanese or Chinese
 * wrapped nothing stands between its two parts ("ストーリー" + "を作った" is "ストーリーを作った"),
 * unless Latin letters or figures meet there; in other languages one blank does. A line break
 * shown as is would be drawn as a blank.
 */
export function joinLines(text: string, language: string): string {
  const squash = squashesSpaces(segmentationLanguage(language));
  let joined = '';
  for (const raw of text.split(/\r?\n/u)) {
    const line = raw.trim();
    if (!line) continue;
    if (joined === '') joined = line;
    else if (!squash || (LATIN_OR_FIGURE.test(joined.at(-1)!) && LATIN_OR_FIGURE.test(line[0]))) joined += ' ' + line;
    else joined += line;
  }
  return joined;
}

const SENTENCE_END = /[.!?。！？…]$/u;

export function splitSentences(text: string, language: string): string[] {
  const seg = segmentationLanguage(language);
  const joiner = squashesSpaces(seg) ? '' : ' ';
  let joined: string | null = null;
  for (const raw of text.split(/\r?\n/u)) {
    const line = raw.trim();
    if (!line) continue;
    if (joined === null) joined = line;
    else joined += (SENTENCE_END.test(joined) ? '\n' : joiner) + line;
  }
  if (joined === null) return [];
  const platform = segmenter(seg, 'sentence');
  const out: string[] = [];
  for (const raw of joined.split('\n')) {
    const line = raw.trim();
    if (!line) continue;
    if (!platform) {
      out.push(line);
      continue;
    }
    for (const s of platform.segment(line)) {
      const sentence = s.segment.trim();
      if (sentence) out.push(sentence);
    }
  }
  return out;
}

export function uniqueContentWords(text: string, language: string, lexicon?: Lexicon): string[] {
  const seen = new Set<string>();
  for (const s of segmentWords(text, language, lexicon)) {
    if (!s.isContent || seen.has(s.normalized)) continue;
    seen.add(s.normalized);
    if (seen.size === 60) break;
  }
  return [...seen];
}

const isKanaOrJamo = (cp: number) =>
  (cp >= 0x3040 && cp <= 0x30ff) ||
  (cp >= 0x1100 && cp <= 0x11ff) ||
  (cp >= 0x3130 && cp <= 0x318f) ||
  (cp >= 0xa960 && cp <= 0xa97f) ||
  (cp >= 0xd7b0 && cp <= 0xd7ff);

/** A word unfit to become a word card. Characters are code points, not UTF-16 units. */
export function isJunkWord(word: string, language: string): boolean {
  if (word.length === 0) return true;
  if (/\p{Nd}/u.test(word)) return true;
  if (/[^\p{L}']/u.test(word)) return true;
  const chars = Array.from(word);
  if (chars.length >= 2 && chars.every((c) => c === chars[0])) return true;
  if (chars.length === 1 && isKanaOrJamo(chars[0].codePointAt(0)!)) return true;
  switch (segmentationLanguage(language)) {
    case 'en':
      return word.length < 3 || !/[aeiouy]/u.test(word);
    case 'ja':
      return !/[\p{scx=Hiragana}\p{scx=Katakana}\p{scx=Han}]/u.test(word);
    case 'zh':
      return !/\p{sc=Han}/u.test(word);
    case 'ko':
      return !/\p{sc=Hangul}/u.test(word);
    default:
      return false;
  }
}
