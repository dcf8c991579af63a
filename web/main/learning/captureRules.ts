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
import {
  brokenAt,
  compound,
  finalParticleTail,
  fragments,
  gluedKanji,
  junkTail,
  KANJI_RUN,
  LONE_KANJI,
} from './captureRules.ja';
import { CUT_STEM, koreanFragments, LONE_FIGURE, loneSyllableWords } from './captureRules.ko';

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
  /**
   * Enrichment confirmed `words` (from `text`, picked with `lexicon`): they are words, not
   * misreads. Returns the listed words of the line they alone held back, now fit to be cards.
   */
  confirmed(text: string, lang: string, lexicon: Lexicon, words: readonly string[]): string[];
}

const CHECKED_LANGUAGES = new Set(['ja', 'ko']);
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
  // Words enrichment gave a meaning: a run among them is a word, whatever lines said it.
  const sure = new Map<string, true>();
  const isSure = (lang: string, w: string) => sure.has(`${segmentationLanguage(lang)}\u0000${w}`);

  /** A word no list knows that enrichment confirmed, or that a line other than `where` has said. */
  const vouchedFor = (lang: string, w: string, where: string) =>
    isSure(lang, w) || [...(waitingLines(lang, w) ?? [])].some((l) => !alike(l, where.trim()));

  /** An unlisted kanji run that no line but this one (or a reading of it) has said. */
  const unsureRun = (s: WordSegment, lang: string, lexicon: Lexicon, names: ReadonlySet<string>, where: string) => {
    const w = s.normalized;
    if (!s.isContent || !KANJI_RUN.test(s.text) || lexicon.has(w) || names.has(w)) return false;
    return !compound(w, lexicon) && !vouchedFor(lang, w, where);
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
    const unsure = ja && segs.some((s) => unsureRun(s, lang, lexicon, names, spoken.dialogue));
    if (unsure) for (const w of clean) if (lexicon.has(w)) doubtful.add(w);
    if (ko) for (const w of loneSyllableWords(spoken.dialogue, lang, lexicon)) if (words.includes(w)) doubtful.add(w);
    // A line that runs on past its last sentence into what is no sentence is no clean reading
    // of the words before either: they wait for a line that has them clean.
    const unclosed = checked && unclosedTail(spoken.dialogue) && !(ja && finalParticleTail(segs));
    const strayFigure = ko && LONE_FIGURE.test(spoken.dialogue);
    // A line that ends on a colon is a label or a name box cut off, not a line of dialogue (하:);
    // a Korean line ending on a bare stem (끝났음을 알았, 인정할 수 없) was read cut short.
    const label = /[:：]$/u.test(spoken.dialogue.trim()) || (ko && CUT_STEM.test(spoken.dialogue.trim()));
    const misread =
      spoken.glued || looksMisread(spoken.dialogue) || broken.size > 0 || unclosed || strayFigure || label;
    return { spoken, words, doubtful, unsure, misread, tail: ja && junkTail(segs), checked };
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
      // Nor does a line with a word held back for doubt, or with a kanji run that may be a
      // misread (出染 for 馴染), which would be the sentence's one new word: it was not
      // captured whole.
      if (!line || line.misread || line.tail || line.unsure || line.doubtful.size > 0) return null;
      return line.spoken.dialogue;
    },
    unasked(lang, words) {
      const seg = segmentationLanguage(lang);
      for (const w of words) offered.delete(`${seg}\u0000${w}`);
    },
    confirmed(text, lang, lexicon, words) {
      if (words.length === 0) return [];
      const before = read(text, lang, lexicon);
      const seg = segmentationLanguage(lang);
      for (const w of words) remember(sure, `${seg}\u0000${w}`, true);
      const after = read(text, lang, lexicon);
      if (!before || !after || after.misread) return [];
      return after.words.filter((w) => lexicon.has(w) && before.doubtful.has(w) && !after.doubtful.has(w));
    },
  };
}
