// What of a realtime reading is text at all. The recognizer reads whatever is in the box:
// sprites, the box's frame and particles come out as strokes, symbols, a script the game
// does not write in, or letters no word has. Such a line never becomes a request: it would
// be paid for, shown as the subtitle, sent as context and captured as vocabulary.

/** The script a language writes its lines in; any other language writes Latin letters. */
const OWN_SCRIPT: Record<string, RegExp> = {
  ja: /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/u,
  zh: /\p{Script=Han}/u,
  ko: /[\p{Script=Hangul}\p{Script=Han}]/u,
  th: /\p{Script=Thai}/u,
};
const LATIN = /\p{Script=Latin}/u;

function ownScript(language: string): RegExp {
  return OWN_SCRIPT[language.split('-')[0]] ?? LATIN;
}

/** Sentence marks and brackets the games write; every other mark is a symbol. */
const MARKS = new Set(Array.from('.,!?…:;\'"()[]·・、。！？，：；「」『』（）〜“”‘’'));
/** What a frame's or a sprite's edge is read as: dashes and strokes. */
const STROKES = new Set(Array.from('-‐–—―~_|/\\=ー一'));
const KANA = /[\p{Script=Hiragana}\p{Script=Katakana}]/u;
const SMALL_KANA = /^[ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ]$/u;
const LETTER = /[\p{L}\p{N}]/u;
const DIGIT = /\p{N}/u;

function symbolInside(chars: readonly string[]): boolean {
  for (let i = 1; i + 1 < chars.length; i++) {
    const c = chars[i];
    if (!LETTER.test(c) && !MARKS.has(c) && !STROKES.has(c) && LETTER.test(chars[i - 1]) && LETTER.test(chars[i + 1]))
      return true;
  }
  return false;
}

/** More than this share of a line's glyphs are strokes, symbols or another script's. */
const ODD_SHARE = 0.34;
/** Lines this short say too little to tell; the scene logic judges them. */
const SHORTEST = 3;

/**
 * English words no line has: the same letter three times ("EEE"), a capital inside a
 * lower-case word ("iL"), or no vowel in three letters or more that is not a cry ("Sts").
 */
function oddWord(word: string): boolean {
  const w = word.replace(/[^\p{L}]/gu, '');
  if (w.length < 2) return false;
  if (/(\p{L})\1\1/u.test(w) && !/^(h+m+|s+h+|z+|a+h+|o+h+|u+h+|m+|e+h+)$/iu.test(w)) return true;
  if (/\p{Ll}\p{Lu}/u.test(w)) return true;
  return w.length >= 3 && !/[aeiouyAEIOUY]/u.test(w) && !/^(hm+|sh+|psst|brr+|grr+|pfft|tsk|zzz+|mm+|ng)$/iu.test(w);
}

/** A line of a reading that may be sent: its glyphs are the language's text. */
const CJK = '\\p{Script=Hangul}\\p{Script=Han}\\p{Script=Hiragana}\\p{Script=Katakana}ー';
/** A Latin letter alone between two Japanese, Chinese or Korean glyphs: a misreading ("ブQセ"). */
const LATIN_IN_CJK = new RegExp(`[${CJK}][A-Za-z](?=[${CJK}])`, 'gu');
/**
 * Glyphs of the line's own script a line has at least for each such misreading when it is
 * still the line: a glyph of a long line misread ("渡oて") leaves it the line, while a row of
 * the game's labels is short and read so over and over.
 */
const LETTERS_PER_MISREAD = 16;

export function isReadableLine(line: string, language: string): boolean {
  // Judged between its first and last letter: a fleck against either end is the scene's
  // business (withoutFlecks), not a sign the line was misread.
  const core = line.replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, '');
  const chars = Array.from(core).filter((c) => !/\s/u.test(c));
  if (chars.length === 0) return false;
  const own = ownScript(language);
  const latinLanguage = own === LATIN;
  // A Japanese, Chinese or Korean line, however short, has a glyph of its script: a name box
  // read as "ap", a sprite's edge as "3", is not one.
  if (!latinLanguage && !chars.some((c) => own.test(c))) return false;
  // Strokes alone, however few: a frame's or a sprite's edge ("一一", "ー").
  if (chars.every((c) => STROKES.has(c))) return false;
  // One Latin letter alone is a fleck read as one, not a line ("e").
  if (latinLanguage && chars.filter((c) => LETTER.test(c) && !DIGIT.test(c)).length === 1 && chars.length < SHORTEST)
    return false;
  if (chars.length < SHORTEST) return true;
  // The recognizer sets blanks between the glyphs of Japanese and Chinese as it likes ("ブ Q セ").
  if (!latinLanguage) {
    const misread = chars.join('').match(LATIN_IN_CJK)?.length ?? 0;
    if (misread * LETTERS_PER_MISREAD > chars.filter((c) => own.test(c)).length) return false;
  }
  let letters = 0;
  let ours = 0;
  let odd = 0;
  chars.forEach((c, i) => {
    // A long-vowel mark after kana is part of the word; anywhere else it is a stroke.
    if (c === 'ー' && i > 0 && KANA.test(chars[i - 1]) && chars[i - 1] !== 'ー') {
      letters++;
      ours++;
      return;
    }
    if (STROKES.has(c)) odd++;
    else if (LETTER.test(c)) {
      letters++;
      // Western digits in a Japanese, Chinese or Korean line come from flecks as often as
      // from the text; in a Latin line they are the text's own.
      if (own.test(c) || (DIGIT.test(c) && (latinLanguage || !/[0-9]/u.test(c)))) ours++;
      else odd++;
    } else if (!MARKS.has(c)) odd++;
  });
  if (letters === 0) return false;
  // Most of its letters in another script: the wrong language, or a sprite read as one.
  if (ours * 2 < letters) return false;
  if (odd > ODD_SHARE * chars.length) return false;
  // Japanese, Chinese and Korean write no symbol inside a word ("を^パ"): a fleck read there.
  if (!latinLanguage && symbolInside(chars)) return false;
  if (language.split('-')[0] === 'en') {
    const words = core.split(/\s+/u).filter((w) => /\p{L}/u.test(w));
    if (words.length >= 2 && words.filter(oddWord).length * 2 >= words.length) return false;
  }
  return true;
}

/** Dots and ellipses read together ("음.…"): three dots read as a dot and an ellipsis. */
const MIXED_DOTS = /(?:\.+…+|…+\.+)[.…]*/gu;
/**
 * An ellipsis glyph in Korean: Korean writes three full stops, which the Korean recognizer
 * reads as one ellipsis when they are set close ("괜찮았어…") as often as as a dot and one.
 */
const KOREAN_DOTS = /(?:\.+…+|…+\.+)[.…]*|…+/gu;

/**
 * A line with the dots that end a word as the game wrote them. The languages that write an
 * ellipsis as three full stops have it read as a dot and an ellipsis; no one writes that.
 */
export function withGameDots(line: string, language: string): string {
  if (/^(ja|zh)/u.test(language)) return line;
  return line.replace(language.split('-')[0] === 'ko' ? KOREAN_DOTS : MIXED_DOTS, '...');
}

/** A line under the dialogue with no more letters than this is a sprite's edge read as one. */
const STRAY_LINE_LETTERS = 1;
/** What a line of dialogue above such a line has more of than a one-glyph name box. */
const DIALOGUE_LETTERS = 2;
// A long-vowel mark read after a glyph ("ウー") is no letter more: a sprite's edge reads as both.
const letterCount = (line: string) => Array.from(line.replace(/[^\p{L}\p{N}]|\p{Lm}/gu, '')).length;

/** The scripts that wrap a line between any two glyphs, so that one may end up alone on the last line. */
const WRAPPING_SCRIPT = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/u;

/** The line ends with a mark a sentence ends with: the last glyph of a line wrapped onto a line of its own. */
const SENTENCE_TAIL = /[。！？．.!?…][」』”"’')）]*$/u;

/**
 * The lines of a reading without those a sprite or the box's frame left under the dialogue:
 * a glyph alone on a line after a line of dialogue. A name box above the dialogue stays, as
 * short as it may be, and so does the end of a sentence wrapped onto a line of its own ("ら。").
 */
export function withoutStrayLines(lines: readonly string[]): string[] {
  let end = lines.length;
  while (
    end > 1 &&
    letterCount(lines[end - 1]) <= STRAY_LINE_LETTERS &&
    !SENTENCE_TAIL.test(lines[end - 1].trim()) &&
    // A glyph of the line's script under a line that stops mid-sentence is its last one
    // wrapped, its mark misread or lost ("…充满了回\n了"); a fleck under a whole sentence is not.
    !(
      WRAPPING_SCRIPT.test(lines[end - 1]) &&
      letterCount(lines[end - 2]) > STRAY_LINE_LETTERS &&
      !SENTENCE_TAIL.test(lines[end - 2].trim())
    ) &&
    (lines.slice(0, end - 1).some((l) => letterCount(l) > DIALOGUE_LETTERS) ||
      // A short reply under its speaker's name ("좋아!") is dialogue as well.
      lines.slice(1, end - 1).some((l) => letterCount(l) > STRAY_LINE_LETTERS))
  )
    end--;
  return lines.slice(0, end);
}

/**
 * The lines of a Japanese reading without one that begins with a small kana under a line that
 * ended its sentence ("う、うん……\nェランーンージーンー"): a line wrapped inside a word may
 * begin with one, a new sentence never does; it is a sprite read as katakana.
 */
export function withoutKanaStreaks(lines: readonly string[], language: string): string[] {
  if (language.split('-')[0] !== 'ja') return [...lines];
  return lines
    .filter((line, i) => i === 0 || !SMALL_KANA.test(line.trim().charAt(0)) || !SENTENCE_TAIL.test(lines[i - 1].trim()))
    .map((line, i) => (i === 0 ? line.replace(LEADING_SMALL_KANA, '') : line));
}

/**
 * A small kana that begins what the box shows, before a letter: nothing is written before it,
 * so no word begins there ("っデう、うん……"); it is the box's edge or a sprite read as one.
 */
const LEADING_SMALL_KANA = /^\s*[ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ]+\s*(?=[\p{L}\p{N}])/u;

/** A name box has at most this many letters. */
const NAME_LETTERS = 6;

/**
 * The lines of a reading without a glyph read alone over its name box ("시\n실비\n그렇다면…"):
 * a speaker's name is the top line of what the box shows, and one glyph over a short line that
 * ends no sentence, with the dialogue under both, is a fleck of the scenery above the box.
 */
export function withoutFleckOverName(lines: readonly string[]): string[] {
  if (lines.length < 3 || letterCount(lines[0]) > STRAY_LINE_LETTERS) return [...lines];
  const name = lines[1].trim();
  const isName = letterCount(name) > STRAY_LINE_LETTERS && letterCount(name) <= NAME_LETTERS;
  return isName && !SENTENCE_TAIL.test(name) && !/[,，、]/u.test(name) ? lines.slice(1) : [...lines];
}

/** A sentence's end in Japanese or Chinese, with the brackets that close it. */
const CJK_END = '[。！？!?…][」』”）)]*';
/**
 * After it at a text's end: Latin marks read from a fleck, a glyph with no mark, or two kanji
 * (kana after a sentence may be a short reply, "はい。うん").
 */
const CJK_TAIL = new RegExp(
  `(?<=${CJK_END})(?:[-.,:;'"\`*_~・･]+|[-.,:;'"\`*_~・･]*(?:[\\p{L}\\p{N}]|\\p{Script=Han}{2}))$`,
  'u',
);
/** After a sentence's end in the languages that set words apart: one letter or digit alone. */
const WORD_TAIL = /(?<=[.!?…。！？][)"”’']*)\s+[\p{L}\p{N}]$/u;

/**
 * A committed text without what a fleck left after its last sentence ("啊？于", "知道。本人",
 * "…question. a", "느껴. 소"). Only a text that stayed as it is is judged so: a line being
 * typed has the next sentence begin after a mark, and it is watched, not sent, until it stops.
 */
export function withoutTrailingFleck(text: string, language: string): string {
  return text.replace(/^(ja|zh)/u.test(language) ? CJK_TAIL : WORD_TAIL, '');
}

/**
 * Western digits glued after kana at a line's end, or before the question and exclamation
 * marks that end it: a sprite's edge or the quick menu read on, or the first of a run of
 * full-width question marks read as a "2" ("なんだって2? ? ?").
 */
const DIGITS_AFTER_KANA =
  /(?<=[\p{Script=Hiragana}\p{Script=Katakana}])\s*[0-9]{1,2}(?=$|\s*[?!？！](?:\s*[?!？！])+\s*$)/u;

/**
 * A line without the glyphs read against its end from what stands beside the text. Japanese
 * writes no Western digit straight after kana to end a line; the recognizer reads one there
 * from the edge of a sprite or a button under the box.
 */
export function withoutEdgeGlyphs(line: string, language: string): string {
  return language.split('-')[0] === 'ja' ? line.replace(DIGITS_AFTER_KANA, '') : line;
}
