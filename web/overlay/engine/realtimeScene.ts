// What of a realtime reading is dialogue. A player marks the whole dialogue box, and the box
// holds more than the line: the game's own buttons and labels (a quick menu, a name box), and
// specks that particles and sparkles leave in the reading. Both are part of the scene.
import { containedDistance, normalizedDistance } from './text';

/**
 * The letters and digits of a text, lower-cased: what two readings of one line share however
 * the specks around them were read. Modifier letters (the long-vowel mark ー, iteration marks)
 * go too: a speck is read as one of them as often as as a dash.
 */
export function letters(text: string): string {
  return text.replace(/[^\p{L}\p{N}]|\p{Lm}/gu, '').toLowerCase();
}

/** Two letter keys are one line read twice when at most this share of the longer differs. */
const SAME_LINE_DISTANCE = 0.3;
/** A line seen beside this many unrelated dialogue lines, each committed, is scenery. */
const SCENE_AFTER_ENTRIES = 2;
/** The rest of a reading tells a line from the scene only with at least this many letters: a
 * speck or two read as a letter is no dialogue. */
const MIN_BESIDE_LETTERS = 2;
/** Lines watched at most; the oldest watched goes first. */
const WATCHED_LINES = 32;

interface Watched {
  key: string;
  /** The letters of the rest of each committed reading the line was part of, unrelated. */
  beside: string[];
}

function sameLine(a: string, b: string): boolean {
  return a === b || normalizedDistance(a, b) <= SAME_LINE_DISTANCE;
}

/** One text holds the other, give or take a misread glyph: the same dialogue, grown. */
function related(a: string, b: string): boolean {
  const [short, long] = a.length <= b.length ? [a, b] : [b, a];
  return containedDistance(short, long) <= SAME_LINE_DISTANCE;
}

/**
 * Lines that stay put while the dialogue changes. Learnt from committed readings: a line that
 * was part of two readings whose other lines are unrelated (not one line typed further) is the
 * game's, not the speaker's, and is left out from then on.
 */
export class SceneLines {
  private scene: string[] = [];
  private watched: Watched[] = [];

  /** The reading's lines without scenery and without lines that hold no letter at all. */
  dialogue(lines: readonly string[]): string[] {
    return lines.filter((line) => {
      const key = letters(line);
      return key !== '' && !this.isScene(key);
    });
  }

  /** A reading was committed: learns from its lines and answers its dialogue lines. */
  learn(lines: readonly string[]): string[] {
    // A line found to be scenery leaves the rest of the others, which may show more: the
    // rest of a name box is the line and the buttons under it, until the buttons are known.
    for (let learnt = true; learnt; ) {
      learnt = false;
      const keys = this.dialogue(lines).map(letters);
      keys.forEach((key, i) => {
        const rest = keys.filter((_, j) => j !== i).join('');
        // A reading of one line has nothing beside it to tell the line from the scene.
        if (rest.length < MIN_BESIDE_LETTERS || this.isScene(key)) return;
        let w = this.watched.find((x) => sameLine(x.key, key));
        if (!w) {
          w = { key, beside: [] };
          this.watched = [...this.watched, w].slice(-WATCHED_LINES);
        }
        if (!w.beside.some((b) => related(b, rest))) w.beside.push(rest);
        if (w.beside.length >= SCENE_AFTER_ENTRIES) {
          this.scene.push(key);
          this.watched = this.watched.filter((x) => x !== w);
          learnt = true;
        }
      });
    }
    return this.dialogue(lines);
  }

  private isScene(key: string): boolean {
    return this.scene.some((s) => sameLine(s, key));
  }

  clear(): void {
    this.scene = [];
    this.watched = [];
  }
}
