// Which words of a translated line may become word cards, and which lines may give practice
// sentences. What the overlay hands over is what the recognizer read: a speaker's name box
// above the line, a name glued to it, misread characters. Only words the line really says
// become cards; a word no list knows, from a reading that may be wrong, waits for a second line.
import {
  isJunkWord,
  segmentationLanguage,
  segmentWords,
  uniqueContentWords,
  type Lexicon,
  type WordSegment,
} from '../../shared/segmentation';
import { detectOcrSuspect } from '../../shared/ocrSuspect';

/** The speaker's name box and the line under it. */
export interface SpokenLine {
  /** The name box as read, or null without one. */
  speaker: string | null;
  /** The text without the name box. */
  dialogue: string;
  /** The name was read into the line itself (シルビーーあのさ…). */
  glued: boolean;
}

const SENTENCE_MARKS = /[。！？!?…、,，.「」『』"“”:：]/u;
const MAX_NAME = 12;

/** A first line that is a name box: short, no sentence marks, one or two words. */
function isNameBox(line: string): boolean {
  const chars = Array.from(line);
  return (
    chars.length <= MAX_NAME &&
    !SENTENCE_MARKS.test(line) &&
    /\p{L}/u.test(line) &&
    line.split(/\s+/u).length <= 2 &&
    !/\p{Nd}/u.test(line)
  );
}

// A katakana or Hangul name run into its line by a stretched dash (シルビーーあのさ, 민수——너).
const GLUED_NAME =
  /^([\p{sc=Katakana}\p{sc=Hangul}ー]{2,13}?)(ー{2,}|[—―]+|[:：])\s*(?=[\p{sc=Hiragana}\p{sc=Han}\p{sc=Hangul}\p{sc=Katakana}])/u;

/** Splits off the speaker: a name box on a line of its own, or a name glued to the line. */
export function spokenLine(text: string, known: ReadonlySet<string> = new Set()): SpokenLine {
  const lines = text
    .split(/\r?\n/u)
    .map((l) => l.trim())
    .filter(Boolean);
  if (lines.length >= 2 && isNameBox(lines[0]))
    return { speaker: lines[0], dialogue: lines.slice(1).join('\n'), glued: false };
  const first = lines[0] ?? '';
  for (const name of known) {
    // A name seen in a name box before, read at the start of the line with a mark after it.
    if (first.length > name.length && first.startsWith(name) && /^[ー—―:：\s]/u.test(first.slice(name.length))) {
      const rest = first.slice(name.length).replace(/^[ー—―:：\s]+/u, '');
      return { speaker: name, dialogue: [rest, ...lines.slice(1)].join('\n'), glued: true };
    }
  }
  const m = GLUED_NAME.exec(first);
  if (m) {
    // シルビーー is シルビー or シルビ with the dash: the name keeps one long vowel, and its
    // form without it is remembered too.
    const name = m[2].startsWith('ー') ? `${m[1]}ー` : m[1];
    return { speaker: name, dialogue: [first.slice(m[0].length), ...lines.slice(1)].join('\n'), glued: true };
  }
  return { speaker: null, dialogue: lines.join('\n'), glued: false };
}

const ACCEPTED = /[\p{L}\p{N}\s.,!?…:;'"()[\]\-—~·、。！？，：；「」『』（）〜“”‘’ー・]/u;
const CJK = '\\p{sc=Han}\\p{sc=Hiragana}\\p{sc=Katakana}\\p{sc=Hangul}';
const GLUED_FIGURE = new RegExp(`[${CJK}][\\p{Nd}A-Za-z]|[\\p{Nd}A-Za-z][${CJK}]`, 'u');
// The long-vowel mark stretched after something that is no katakana (僕ーーー), or very long.
const STRETCHED = /[^\p{sc=Katakana}ー]ー{2,}|ー{3,}/u;
// A lone jamo is a syllable the recognizer took apart.
const JAMO = /[\u1100-\u11ff\u3130-\u318f]/u;

/** Signs of a reading the recognizer was not sure of: marks no game line has, figures glued to words, stretched dashes. */
export function looksMisread(text: string): boolean {
  for (const ch of text) if (!ACCEPTED.test(ch)) return true;
  return GLUED_FIGURE.test(text) || STRETCHED.test(text) || JAMO.test(text);
}

/** A reading that is not text at all: the overlay's suspect test. */
export function isNotText(text: string): boolean {
  return text.trim() === '' || detectOcrSuspect(text).suspect;
}

export interface PickedWords {
  /** Words to store as cards now. */
  words: string[];
  /** Words no list knows, kept back until another line has them. */
  waiting: string[];
  /**
   * Of the waiting words, those from a clean reading that enrichment may confirm instead of a
   * second line; each is offered once a session.
   */
  confirmable: string[];
}

export interface CaptureRules {
  /** The words of a line fit to become cards; nothing for a reading that is not text. */
  pick(text: string, lang: string, lexicon: Lexicon): PickedWords;
  /** The text practice sentences may come from: the line without its name box, when it was read whole; else null. */
  wholeText(text: string, lang: string, lexicon: Lexicon): string | null;
  /** A confirmation that could not be asked (no answer): the words may be offered again. */
  unasked(lang: string, words: readonly string[]): void;
}

const CHECKED_LANGUAGES = new Set(['ja', 'ko']);
const LONE_KANJI = /^\p{sc=Han}$/u;
const KANJI_RUN = /^[^\P{sc=Han}一二三四五六七八九十百千万億]{2,}$/u;
// Kanji that make words of the words they stand before or after (数年, 最終的, 僕達).
const KANJI_AFFIXES = new Set(Array.from('数何毎各全諸第約初再不無未非的達性化者中後前式型風用感力家員'));
const listedOrAffix = (x: string, lexicon: Lexicon) => lexicon.has(x) || KANJI_AFFIXES.has(x);

/** A run made of two listed words, or of a listed word and an affix: a compound, not a misread. */
function compound(run: string, lexicon: Lexicon): boolean {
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
function fragments(segs: readonly WordSegment[], lexicon: Lexicon): Set<number> {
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
function brokenAt(segs: readonly WordSegment[], broken: ReadonlySet<number>, k: number, lexicon: Lexicon): boolean {
  if (lexicon.has(segs[k].normalized)) return false;
  return broken.has(k - 1) || broken.has(k + 1);
}

// Marks that close a sentence, and marks that may close a line.
const CLOSES_SENTENCE = /[。！？!?…‥.．]/u;
const CLOSES_LINE = /[。！？!?…‥.．」』"”'’)）~〜♪]$/u;

/**
 * A line that closed a sentence and then goes on with no mark at its end: what follows is what
 * the recognizer read beyond the text box, the game's buttons or stray marks (친구였다. 대사록
 * 저장하기), not a sentence of the line.
 */
export function unclosedTail(text: string): boolean {
  const t = text.trim();
  if (CLOSES_LINE.test(t)) return false;
  const chars = Array.from(t);
  for (let k = chars.length - 1; k >= 0; k--) if (CLOSES_SENTENCE.test(chars[k])) return k < chars.length - 1;
  return false;
}

// Korean syllables no word starts with: the ending of the word before, cut off by a blank
// the reading put in (없 었다).
const ENDING_START = /^[었았였겠]/u;
// 너에 게: a particle split by a blank the reading put in.
const SPLIT_PARTICLE = (prev: string, piece: string) => prev.endsWith('에') && (piece === '게' || piece === '서');

const CUT_STEM = /[았었였겠]$/u;

/** Korean pieces that are the remains of a word or a particle a misread blank cut apart. */
function koreanFragments(segs: readonly WordSegment[]): Set<number> {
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
const LONE_FIGURE = /(?:^|\s)(?:\p{Nd}+|[-_!:;|/\\])(?=\s|$)/u;

/** The words after the sentence's last mark. */
function tailWords(segs: readonly WordSegment[]): WordSegment[] {
  let last = -1;
  segs.forEach((s, k) => {
    if (SENTENCE_MARK.test(s.text)) last = k;
  });
  return last < 0 ? [] : segs.slice(last + 1).filter((s) => /[\p{L}\p{N}]/u.test(s.text));
}

/** A run after the sentence's last mark that holds no word: に|と read after the box's end. */
function junkTail(segs: readonly WordSegment[]): boolean {
  const tail = tailWords(segs);
  return tail.length > 0 && tail.every((s) => !s.isContent) && tail.some((s) => !FINAL_PARTICLES.has(s.normalized));
}

/** Only particles a sentence may end on after a pause (そうだね……よ). */
const finalParticleTail = (segs: readonly WordSegment[]) =>
  tailWords(segs).every((s) => FINAL_PARTICLES.has(s.normalized));

/**
 * One kanji that a list knows, cut off a longer kanji run (業 of 回復業, 中|川 in the middle of
 * a verb): the run was most likely misread, so the kanji is no sure word. A counter after its
 * numeral is a word of its own.
 */
function gluedKanji(segs: readonly WordSegment[], k: number): boolean {
  const s = segs[k];
  if (!LONE_KANJI.test(s.text)) return false;
  const prev = segs[k - 1]?.text ?? '';
  const next = segs[k + 1]?.text ?? '';
  if (NUMERAL.test(prev) || NUMERAL.test(s.text)) return false;
  return ENDS_HAN.test(prev) || STARTS_HAN.test(next);
}

const bigrams = (text: string) => {
  const chars = Array.from(text.replace(/\s+/gu, ''));
  const out = new Set<string>();
  for (let i = 1; i < chars.length; i++) out.add(chars[i - 1] + chars[i]);
  return out;
};

/** Two readings of one line: most of their character pairs shared. */
function alike(a: string, b: string): boolean {
  if (a === b) return true;
  const x = bigrams(a);
  const y = bigrams(b);
  if (x.size === 0 || y.size === 0) return false;
  let shared = 0;
  for (const g of x) if (y.has(g)) shared++;
  return (2 * shared) / (x.size + y.size) >= 0.6;
}

// Bounds of what is remembered for a session: a long evening of reading stays small.
const MAX_REMEMBERED = 4000;

function remember<K, V>(map: Map<K, V>, key: K, value: V): void {
  map.delete(key);
  map.set(key, value);
  if (map.size > MAX_REMEMBERED) map.delete(map.keys().next().value as K);
}

export function createCaptureRules(): CaptureRules {
  // Per language: names read in name boxes, and words waiting with the lines they were read in.
  const speakers = new Map<string, Set<string>>();
  const waiting = new Map<string, Set<string>>();
  const offered = new Map<string, true>();
  const speakersOf = (lang: string) => {
    const seg = segmentationLanguage(lang);
    let set = speakers.get(seg);
    if (!set) speakers.set(seg, (set = new Set()));
    return set;
  };

  const waitingLines = (lang: string, w: string) => waiting.get(`${segmentationLanguage(lang)}\u0000${w}`);

  /** An unlisted kanji run that no line but this one (or a reading of it) has said. */
  const unsureRun = (s: WordSegment, lang: string, lexicon: Lexicon, names: ReadonlySet<string>, where: string) => {
    const w = s.normalized;
    if (!s.isContent || !KANJI_RUN.test(s.text) || lexicon.has(w) || names.has(w) || compound(w, lexicon)) return false;
    return ![...(waitingLines(lang, w) ?? [])].some((l) => !alike(l, where.trim()));
  };

  const read = (text: string, lang: string, lexicon: Lexicon) => {
    if (isNotText(text)) return null;
    const names = speakersOf(lang);
    const spoken = spokenLine(text, names);
    const nameWords = new Set<string>();
    if (spoken.speaker !== null) {
      if (names.size >= MAX_REMEMBERED) names.clear();
      names.add(spoken.speaker);
      if (spoken.glued && spoken.speaker.endsWith('ー')) names.add(spoken.speaker.slice(0, -1));
      for (const w of uniqueContentWords(spoken.speaker, lang, lexicon)) {
        nameWords.add(w);
        names.add(w);
      }
    }
    const segs = segmentWords(spoken.dialogue, lang, lexicon);
    const ja = segmentationLanguage(lang) === 'ja';
    // Only the Japanese and Korean word layers give every word under a form the lists hold; an
    // English or Chinese word missing from its list is as likely a plural or a rare word.
    const checked = CHECKED_LANGUAGES.has(segmentationLanguage(lang));
    const words: string[] = [];
    // Listed words the reading may have got wrong: they wait for a line that has them clean.
    const doubtful = new Set<string>();
    const clean = new Set<string>();
    // Pieces that no word explains mean the reading went wrong somewhere in the line, though
    // every character in it is a real one.
    const ko = segmentationLanguage(lang) === 'ko';
    const broken = ja ? fragments(segs, lexicon) : ko ? koreanFragments(segs) : new Set<number>();
    segs.forEach((s, k) => {
      const w = s.normalized;
      if (!s.isContent || isJunkWord(w, lang) || (ja && brokenAt(segs, broken, k, lexicon)) || (ko && broken.has(k)))
        return;
      // A speaker's name is no word to learn, unless the lists have it as a word (先生, 노인).
      // One kanji that no list knows is a piece of a word the reading or the cut got wrong.
      if (!(lexicon.has(w) || (!names.has(w) && !nameWords.has(w) && !LONE_KANJI.test(w)))) return;
      if (ja && gluedKanji(segs, k)) doubtful.add(w);
      else clean.add(w);
      if (!words.includes(w) && words.length < 60) words.push(w);
    });
    for (const w of clean) doubtful.delete(w);
    // A kanji run that no list knows and no other line has said yet is as likely a misread as a
    // rare word (出染 for 馴染): the listed words beside it wait for a line that has them clean.
    // Once a second, different line has the run it counts as a word, so a name or a rare word
    // the game keeps using holds nothing back for long.
    if (ja && segs.some((s) => unsureRun(s, lang, lexicon, names, spoken.dialogue)))
      for (const w of clean) if (lexicon.has(w)) doubtful.add(w);
    // A line that runs on past its last sentence into what is no sentence is no clean reading
    // of the words before either: they wait for a line that has them clean.
    const unclosed = checked && unclosedTail(spoken.dialogue) && !(ja && finalParticleTail(segs));
    const strayFigure = ko && LONE_FIGURE.test(spoken.dialogue);
    // A line that ends on a colon is a label or a name box cut off, not a line of dialogue (하:);
    // a Korean line ending on a bare past or future stem (끝났음을 알았) was read cut short.
    const label = /[:：]$/u.test(spoken.dialogue.trim()) || (ko && CUT_STEM.test(spoken.dialogue.trim()));
    const misread =
      spoken.glued || looksMisread(spoken.dialogue) || broken.size > 0 || unclosed || strayFigure || label;
    return { spoken, words, doubtful, misread, tail: ja && junkTail(segs), checked };
  };

  return {
    pick(text, lang, lexicon) {
      const line = read(text, lang, lexicon);
      if (!line) return { words: [], waiting: [], confirmable: [] };
      const out: PickedWords = { words: [], waiting: [], confirmable: [] };
      const seg = segmentationLanguage(lang);
      const where = line.spoken.dialogue.trim();
      for (const w of line.words) {
        // A reading with signs of misread characters gives no card at once, not even of a
        // listed word: 0l제 is a piece of 이제.
        if ((lexicon.has(w) || !line.checked) && !line.misread && !line.doubtful.has(w)) {
          out.words.push(w);
          continue;
        }
        // The pages are not told how sure the recognizer was, so a word no list knows counts
        // as a possible misread until a second, different line has it too.
        const key = `${seg}\u0000${w}`;
        const lines = waiting.get(key) ?? new Set<string>();
        // The same line read again, or read a little differently, is no second sighting.
        if (![...lines].some((l) => alike(l, where))) lines.add(where);
        remember(waiting, key, lines);
        if (lines.size >= 2 && !line.misread && !line.doubtful.has(w)) out.words.push(w);
        else {
          out.waiting.push(w);
          // A listed word waits only for a clean line; enrichment would know it anyway.
          if (!line.misread && !lexicon.has(w) && !offered.has(key)) {
            remember(offered, key, true);
            out.confirmable.push(w);
          }
        }
      }
      return out;
    },
    wholeText(text, lang, lexicon) {
      const line = read(text, lang, lexicon);
      // A name box on a line of its own comes off cleanly; a name read into the line, or
      // misread characters, leave no sentence to rebuild as the game wrote it.
      // Nor does a line with a word held back for doubt: it was not captured whole.
      return !line || line.misread || line.tail || line.doubtful.size > 0 ? null : line.spoken.dialogue;
    },
    unasked(lang, words) {
      const seg = segmentationLanguage(lang);
      for (const w of words) offered.delete(`${seg}\u0000${w}`);
    },
  };
}
