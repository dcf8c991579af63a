// What of a realtime reading is dialogue. A player marks the whole dialogue box, and the box
// holds more than the line: the game's own buttons and labels (a quick menu, a name box), and
// flecks that particles and sparkles leave in the reading. Both are part of the scene.
import { containedDistance, isSentenceEnd, normalizedDistance } from './text';

/**
 * The letters and digits of a text, lower-cased: what two readings of one line share however
 * the flecks around them were read. Modifier letters (the long-vowel mark ー, iteration marks)
 * go too: a fleck is read as one of them as often as as a dash.
 */
export function letters(text: string): string {
  return text.replace(/[^\p{L}\p{N}]|\p{Lm}/gu, '').toLowerCase();
}

/** Dots alone: a speaker who says nothing ("...", "……", "・・・"). */
export const DOTS_ALONE = /^\s*(?:\.{2,}|…+|・{2,}|。{2,})\s*$/u;

/** Question and exclamation marks: no flake or glint is read as one. */
const QUESTION_OR_CRY = /^[?!？！]+$/u;

/**
 * A line of a reading without the flecks read at its ends: pieces set apart by blanks that
 * hold no letter or digit (a flake read as "・", "。" or "ー", a glint as "."). A mark the
 * game wrote sits against its word; one standing apart may as well be a fleck, so a full stop
 * read apart from the line ends nothing. Question and exclamation marks are the game's even
 * when read apart.
 */
export function withoutFlecks(line: string): string {
  // Whether it is what a speaker says or a fleck, the line under it tells (the gate).
  if (DOTS_ALONE.test(line)) return line.trim();
  const pieces = withoutEdgeGroups(line).split(/\s+/u);
  if (isStreak(pieces)) return '';
  let from = 0;
  let to = pieces.length;
  while (from < to && letters(pieces[from]) === '') from++;
  while (to > from && letters(pieces[to - 1]) === '' && !QUESTION_OR_CRY.test(pieces[to - 1])) to--;
  return pieces.slice(from, to).join(' ');
}

/** Blanks this wide inside a line part what stands apart in the box: text flows without them. */
const WIDE_GAP = /\s{3,}/u;
/** What stands apart at a line's end with no more letters than this is a fleck read as letters. */
const EDGE_GROUP_LETTERS = 2;
/** ...when the rest of the line has at least this many: a line of dialogue beside it. */
const EDGE_REST_LETTERS = 8;

/**
 * A line without what stands far apart at either end of it, a letter or two read from a
 * sprite's or the frame's edge (") ss    It's a question…"). The game typesets a line without
 * wide gaps, so what a wide gap parts from the dialogue is not of it.
 */
function withoutEdgeGroups(line: string): string {
  const groups = line.trim().split(WIDE_GAP);
  const count = (from: number, to: number) => Array.from(letters(groups.slice(from, to).join(''))).length;
  let from = 0;
  let to = groups.length;
  while (to - from > 1 && count(from, from + 1) <= EDGE_GROUP_LETTERS && count(from + 1, to) >= EDGE_REST_LETTERS)
    from++;
  while (
    to - from > 1 &&
    count(to - 1, to) <= EDGE_GROUP_LETTERS &&
    !QUESTION_OR_CRY.test(groups[to - 1]) &&
    count(from, to - 1) >= EDGE_REST_LETTERS
  )
    to--;
  return groups.slice(from, to).join(' ');
}

/** A row of buttons holds at least this many labels and pieces of labels... */
const ROW_PIECES = 3;
/** ...each part of it standing apart no longer than this, in letters and in pieces. */
const ROW_GROUP_LETTERS = 16;
const ROW_GROUP_PIECES = 3;
/** A label read in pieces has no more letters a piece than this. */
const LABEL_LETTERS = 5;
const ROW_MOST_PIECES = 6;

/**
 * A line under the dialogue that is a row of the game's buttons by its shape, in any game and
 * language: short labels set far apart from each other ("History     Auto Save   Prefs"), or
 * short words with a glyph standing alone between them, which is what a label with a mark
 * or a small icon is read as ("저잔가기 - @ 저자", "대사록 저장하기 6 저장"). A line of
 * dialogue runs on without wide gaps, and ends a sentence or goes on with words.
 */
/** Pieces of one line with letters, set apart by wide gaps, that no typeset line of dialogue has. */
const TORN_PIECES = 3;

/**
 * A line of dialogue read torn apart: pieces of it with wide gaps between, where the picture
 * was caught mid-redraw or under a moving sprite ("녀가 미소    다     의        장감이"). The
 * game sets a line without gaps; only a row of its buttons has them, and that is told apart
 * first (isButtonRow).
 */
export function isTornLine(line: string, language: string): boolean {
  const groups = line
    .trim()
    .split(WIDE_GAP)
    .filter((g) => letters(g) !== '');
  return groups.length >= TORN_PIECES && !isButtonRow(line, language);
}

export function isButtonRow(line: string, language: string): boolean {
  const t = line.trim();
  if (t === '' || endsSentence(t, language)) return false;
  // Flecks set apart (snow read as "。" or "・") are no label.
  const groups = t.split(WIDE_GAP).filter((g) => letters(g) !== '');
  // No label ends a sentence: a line of dialogue with a fleck or two far off its end does.
  if (groups.some((g) => endsSentence(g, language))) return false;
  const pieces = t.split(/\s+/u);
  // Two labels far apart are a row already; without a wide gap it takes more to tell.
  if (
    groups.length >= 2 &&
    groups.every(
      (g) => Array.from(letters(g)).length <= ROW_GROUP_LETTERS && g.split(/\s+/u).length <= ROW_GROUP_PIECES,
    )
  )
    return true;
  if (pieces.length < ROW_PIECES || pieces.length > ROW_MOST_PIECES) return false;
  const words = pieces.map((p) => Array.from(letters(p)).length);
  const firstWord = words.findIndex((n) => n > 0);
  const lastWord = words.findLastIndex((n) => n > 0);
  // A dash or dots between words are the writer's; a digit or a symbol there is an icon's.
  const alone = pieces.some(
    (p, i) => i > firstWord && i < lastWord && /^[^\p{L}]{1,2}$/u.test(p) && !/^[-–—.,…~]+$/u.test(p),
  );
  return alone && words.every((n) => n <= LABEL_LETTERS);
}

/** Pieces of a line, at least this many, read from the scenery's edges rather than from text. */
const STREAK_PIECES = 4;
/** Glyphs of bare strokes and dashes, at least this many, read from a run of the scenery's edges. */
const STREAK_REPEATS = 8;
/**
 * A run of at least STREAK_LONG letters, STREAK_SHARE of them one or two kanji or glyphs of bare
 * strokes, was read from a row of the scenery's edges ("画画男画画面画…", "レリニニニニ…"): no
 * line of words goes on that long with so few (laughter and cries are written in kana or
 * letters other than those).
 */
const STREAK_LONG = 16;
const STREAK_SHARE = 0.85;
const HAN = /^\p{Script=Han}$/u;
/** Glyphs of bare straight strokes: what a row of stripe edges is read as. */
const STROKE_GLYPHS = new Set(Array.from('ニ二一三工川ilI1'));

/**
 * A line read from hard edges of the scenery (stripes behind the box, a fence): lone glyphs
 * set apart by blanks, most of them one letter ("画 画 男 画 画"), or one or two glyphs over
 * and over ("ーーニニニニニニニニ", "画画男画画男画画"). Words of a language have more letters
 * a piece, and Japanese and Chinese set none apart.
 */
function isStreak(pieces: readonly string[]): boolean {
  const keys = pieces.map(letters).filter((k) => k !== '');
  if (keys.length >= STREAK_PIECES && keys.filter((k) => Array.from(k).length === 1).length * 4 >= keys.length * 3)
    return true;
  const all = Array.from(keys.join(''));
  // Dashes count here: a row of edges is read as strokes and dashes alike.
  const strokes = Array.from(pieces.join('')).filter((c) => c === 'ー' || STROKE_GLYPHS.has(c));
  if (all.length > 0 && all.every((c) => STROKE_GLYPHS.has(c)) && strokes.length >= STREAK_REPEATS) return true;
  if (all.length < STREAK_LONG) return false;
  const counts = new Map<string, number>();
  for (const c of all) if (HAN.test(c) || STROKE_GLYPHS.has(c)) counts.set(c, (counts.get(c) ?? 0) + 1);
  const top = [...counts.values()].sort((a, b) => b - a).slice(0, 2);
  return top.reduce((n, k) => n + k, 0) >= STREAK_SHARE * all.length;
}

/** Latin marks and dots after the last Japanese or Chinese glyph of a line: flecks, not its end. */
const TRAILING_FLECKS = /(?<=[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}ー])[.,:;'"`*_\-・･~]+$/u;

/**
 * The line ends a sentence. Japanese and Chinese end theirs with their own marks (。！？…); a
 * Latin full stop, a dot or a dash read against their last glyph is a flake or a glint.
 */
export function endsSentence(line: string, language: string): boolean {
  const t = line.trimEnd();
  return isSentenceEnd(/^(ja|zh)/u.test(language) ? t.replace(TRAILING_FLECKS, '') : t);
}

/**
 * Question and exclamation marks read in their narrow form right after a Japanese or Chinese
 * glyph, or after one of them read full width ("なんだって？??").
 */
const NARROW_MARKS = /(?<=[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}ー][?!？！\s]*)[?!]+/gu;
const FULL_WIDTH: Record<string, string> = { '?': '？', '!': '！' };

/**
 * A line as the game wrote it: Japanese and Chinese write their question and exclamation
 * marks full width, which the recognizer reads as the narrow ones.
 */
export function withGameMarks(line: string, language: string): string {
  return /^(ja|zh)/u.test(language)
    ? line.replace(NARROW_MARKS, (marks) => Array.from(marks, (m) => FULL_WIDTH[m]).join(''))
    : line;
}

/** A first line with at most this many letters may be a name box above the line. */
export const NAME_BOX_LETTERS = 6;

/**
 * The letter keys one reading may stand for: all its lines, and, when its first line is as
 * short as a name box, the lines under it. A name box is read in one frame and missed or
 * misread in the next while the line under it stays the same.
 */
export function readingKeys(lines: readonly string[]): string[] {
  const all = letters(lines.join(''));
  if (lines.length < 2 || letters(lines[0]).length > NAME_BOX_LETTERS) return [all];
  const under = letters(lines.slice(1).join(''));
  return under === '' || under === all ? [all] : [all, under];
}

/** Two letter keys are one line read twice when at most this share of the longer differs. */
const SAME_LINE_DISTANCE = 0.3;
/** Lines beside another with fewer letters than this are flecks read as a letter or two. */
const MIN_BESIDE_LETTERS = 2;
/** Lines watched at most; the oldest watched goes first. */
const WATCHED_LINES = 32;

/** Where a line was last seen: the lines above it and below it, as letter keys. */
interface Sighting {
  before: string[];
  after: string[];
}

interface Watched {
  key: string;
  last: Sighting;
  /** Last seen as the whole reading: an empty box but for it. */
  alone: boolean;
}

function sameLine(a: string, b: string): boolean {
  return a === b || normalizedDistance(a, b) <= SAME_LINE_DISTANCE;
}

/**
 * One line read twice, where a short line (a name box, a word or two) may also come out with
 * one glyph wrong, more than a share of it allows.
 */
function sameReading(a: string, b: string): boolean {
  if (sameLine(a, b)) return true;
  const longer = Math.max(a.length, b.length);
  return longer >= 3 && normalizedDistance(a, b) * longer <= 1;
}

/**
 * Two keys as short as a name box that share most of their glyphs: one name box misread two
 * ways ("アオゴイ" and "アッイ"), not two names.
 */
function sameNameBox(a: string, b: string): boolean {
  const x = Array.from(a);
  const y = Array.from(b);
  if (x.length > NAME_BOX_LETTERS || y.length > NAME_BOX_LETTERS) return false;
  const rest = [...y];
  let shared = 0;
  for (const c of x) {
    const at = rest.indexOf(c);
    if (at >= 0) {
      rest.splice(at, 1);
      shared++;
    }
  }
  return shared * 2 >= Math.max(x.length, y.length);
}

/**
 * A row of the game's own labels has at least this many letters. Over a see-through box the
 * recognizer reads small labels another way whenever the scenery behind them changes
 * ("ヒストリーセープQセーブ設定", "ヒストリーゼーブQセーフ4定"): two readings of one row share
 * at least ROW_PAIRS of their pairs of neighbouring letters, and are about as long.
 */
const ROW_LETTERS = 8;
const ROW_PAIRS = 0.4;
const ROW_LENGTHS = 1.6;
/** Glyphs more than a known row that a reading of it may hold at its edges. */
const ROW_EDGE_GLYPHS = 4;
/** A part of a row read alone has at least this many letters: fewer may be any short word. */
const ROW_PART_LETTERS = 3;
/** Readings of the game's own lines kept; the oldest goes first. */
const SCENE_LINES = 24;

function letterPairs(key: string): Map<string, number> {
  const chars = Array.from(key);
  const pairs = new Map<string, number>();
  for (let i = 0; i + 1 < chars.length; i++) {
    const pair = chars[i] + chars[i + 1];
    pairs.set(pair, (pairs.get(pair) ?? 0) + 1);
  }
  return pairs;
}

/** Two readings of one row of labels, each glyph of it read wrong in one or the other. */
function sameRow(a: string, b: string): boolean {
  const la = Array.from(a).length;
  const lb = Array.from(b).length;
  if (la < ROW_LETTERS || lb < ROW_LETTERS || Math.max(la, lb) > ROW_LENGTHS * Math.min(la, lb)) return false;
  const pa = letterPairs(a);
  const pb = letterPairs(b);
  let shared = 0;
  for (const [pair, n] of pa) shared += Math.min(n, pb.get(pair) ?? 0);
  return (2 * shared) / (la - 1 + lb - 1) >= ROW_PAIRS;
}

/** `later` is `earlier` read again, or typed further. */
function continues(earlier: string, later: string): boolean {
  return (
    sameReading(earlier, later) ||
    sameNameBox(earlier, later) ||
    (later.length > earlier.length && containedDistance(earlier, later) <= SAME_LINE_DISTANCE)
  );
}

/**
 * The lines on one side of a line were replaced: one of them went and another one came. A
 * line that only went (a name box read in one frame and missed in the next) or only came (the
 * next line of the same entry, typed under it) tells nothing. Nor does a short line beside
 * which only lines as short as a name box changed: that is the next speaker giving the same
 * short reply ("うん", "Sure!"). A long row (the game's buttons) under short lines is the
 * game's all the same.
 */
function replaced(key: string, then: readonly string[], now: readonly string[]): boolean {
  const went = then.filter((t) => !now.some((n) => continues(t, n)));
  const came = now.filter((n) => !then.some((t) => continues(t, n)));
  const short = (k: string) => Array.from(k).length <= NAME_BOX_LETTERS;
  const reply = short(key) && [...went, ...came].every(short);
  return went.length > 0 && came.length > 0 && !reply;
}

/** Lines above a line that was alone, enough to be a speaker and what they say. */
const CAME_ABOVE_LINES = 2;

/**
 * A line that was the whole reading (the box empty but for it) is read unchanged under a
 * speaker and what they say, or under a line longer than a name box (the speaker's name
 * missed this time): it waited there for the dialogue. Lines come under what is typed, not
 * over it, and one short line over it is no more than a name box read this time and missed
 * the time before.
 */
function waitedForDialogue(w: Watched, key: string, seen: Sighting): boolean {
  const dialogueAbove =
    seen.before.length >= CAME_ABOVE_LINES || seen.before.some((k) => Array.from(k).length > NAME_BOX_LETTERS);
  return w.alone && dialogueAbove && sameReading(w.key, key);
}

/**
 * Lines that stay put while the dialogue changes. Learnt from committed readings: a line seen
 * again where the lines above or below it were replaced by others (a new entry, not the same
 * one typed further) is the game's, not the speaker's, and is left out from then on.
 */
export class SceneLines {
  private scene: string[] = [];
  private watched: Watched[] = [];

  /** The reading's lines without scenery and without lines that hold no letter at all. */
  dialogue(lines: readonly string[]): string[] {
    return lines.filter((line) => {
      const key = letters(line);
      return (key !== '' || DOTS_ALONE.test(line)) && !this.isScene(key);
    });
  }

  /** A reading was committed: learns from its lines and answers its dialogue lines. */
  learn(lines: readonly string[]): string[] {
    // A line found to be scenery leaves the others, which may show more once it is gone.
    for (let learnt = true; learnt;) {
      learnt = false;
      const keys = this.dialogue(lines).map(letters);
      const beside = (from: number, to: number) => keys.slice(from, to).filter((k) => k.length >= MIN_BESIDE_LETTERS);
      keys.forEach((key, i) => {
        // One glyph says nothing of where it belongs: the end of a wrapped sentence ("다."),
        // a one-glyph name, a fleck. It is never taken for the game's.
        if (Array.from(key).length < MIN_BESIDE_LETTERS) return;
        if (this.isScene(key)) {
          // Another reading of a row known to be the game's: the next may be read like it.
          if (!this.scene.includes(key)) this.scene = [...this.scene, key].slice(-SCENE_LINES);
          return;
        }
        const seen: Sighting = { before: beside(0, i), after: beside(i + 1, keys.length) };
        // A reading of one line has nothing beside it to tell the line from the scene yet;
        // it is remembered as alone for what comes over it next.
        const alone = seen.before.length + seen.after.length === 0;
        const w = this.watched.find((x) => sameLine(x.key, key));
        if (!w) {
          this.watched = [...this.watched, { key, last: seen, alone }].slice(-WATCHED_LINES);
          return;
        }
        // A name box over the dialogue stays while what its speaker says is replaced: only
        // what changes above a line shows it to be the game's.
        // A fleck read as a glyph over it ("시\n실비\n…") leaves it the top line all the same.
        const nameBox = seen.before.length === 0 && Array.from(key).length <= NAME_BOX_LETTERS && seen.after.length > 0;
        const moved =
          replaced(key, w.last.before, seen.before) ||
          (!nameBox && replaced(key, w.last.after, seen.after)) ||
          waitedForDialogue(w, key, seen);
        w.last = seen;
        // A name box shown over it before the speaker's line is typed leaves it waiting.
        w.alone = alone || (w.alone && seen.before.length < CAME_ABOVE_LINES && seen.after.length === 0);
        if (moved) {
          this.scene = [...this.scene, key].slice(-SCENE_LINES);
          this.watched = this.watched.filter((x) => x !== w);
          learnt = true;
        }
      });
    }
    return this.dialogue(lines);
  }

  /**
   * Two readings of one entry while it is typed: the text grows at its end, so a line that
   * stays under the line that grew is not what is being said. It is the game's (its buttons
   * along the box's bottom edge), known from the first entry on rather than once a second
   * entry replaced the one above it.
   */
  learnWhileTyped(before: readonly string[], after: readonly string[]): void {
    const was = before.map(letters);
    const now = after.map(letters);
    // A glyph more is a misreading as often as typing, but for the last glyph of a sentence.
    const ends = new Set(now.filter((_, i) => endsSentence(after[i], '')));
    const grew = (w: string, k: string) =>
      w !== '' &&
      (k.length > w.length + 1 || (k.length > w.length && ends.has(k))) &&
      containedDistance(w, k) <= SAME_LINE_DISTANCE;
    // Where the typing is: the line that grew the most. A name box or a row of buttons read
    // with a glyph or two more than before is no line being typed.
    let grewAt = -1;
    let from = -1;
    let most = 0;
    now.forEach((k, i) =>
      was.forEach((w, j) => {
        if (grew(w, k) && k.length - w.length >= most) {
          most = k.length - w.length;
          grewAt = i;
          from = j;
        }
      }),
    );
    if (grewAt < 0) return;
    for (const key of now.slice(grewAt + 1)) {
      if (key.length < MIN_BESIDE_LETTERS || this.isScene(key)) continue;
      if (was.slice(from + 1).some((w) => sameReading(w, key) || sameRow(w, key)))
        this.scene = [...this.scene, key].slice(-SCENE_LINES);
    }
  }

  /**
   * The line (as read) is one of the game's own. Under the dialogue, so is a part of one of
   * its rows read alone (a label or two of the buttons, the rest of the row missed), and a
   * row read with a few glyphs more at its edges.
   */
  holds(line: string, underDialogue = false): boolean {
    const key = letters(line);
    if (key === '') return false;
    if (this.isScene(key)) {
      // Another reading of a row known to be the game's, as in learn: a row left out here never
      // reaches learn, and the next reading may be more like this one than like those before.
      if (!this.scene.includes(key)) this.scene = [...this.scene, key].slice(-SCENE_LINES);
      return true;
    }
    if (!underDialogue) return false;
    const n = Array.from(key).length;
    // A part of a row read alone, or the row read with a glyph or two more at its edges.
    return this.scene.some((s) => {
      const m = Array.from(s).length;
      return (
        (n >= ROW_PART_LETTERS && s.includes(key)) ||
        (m >= ROW_LETTERS / 2 && n <= m + ROW_EDGE_GLYPHS && key.includes(s))
      );
    });
  }

  private isScene(key: string): boolean {
    return this.scene.some((s) => sameLine(s, key) || sameRow(s, key));
  }

  clear(): void {
    this.scene = [];
    this.watched = [];
  }
}
