// Realtime translation: decides which of the lines the host's polling loop reads are
// worth translating, and paces, de-duplicates and caches the calls.
import type { ContextLine, TranslateResult } from '../../shared/commands';
import { errorText, isErrorKind, rejectionText } from '../../shared/errors';
import type { Host } from '../../shared/host';
import { normalizeLine } from '../../shared/segmentation';
import { TimerSlot, type Clock, type Timers } from './clock';
import {
  PREVIOUS_LINE_SHOW_MS,
  PREVIOUS_LINE_WINDOW_MS,
  REALTIME_CACHE_SIZE,
  REALTIME_CONTEXT_LINES,
  REALTIME_DIVERGE_FRAMES,
  REALTIME_DUP_DISTANCE,
  REALTIME_FRAME_HISTORY,
  REALTIME_GROWTH_DISTANCE,
  REALTIME_IDLE_MS,
  REALTIME_MAX_FAILURES,
  REALTIME_MIN_INTERVAL_MS,
  REALTIME_PAUSE_ERRORS,
  REALTIME_RECOVERY_MS,
  REALTIME_STABLE_MS,
  REALTIME_STALL_FRAMES,
  REALTIME_STALL_MS,
  REALTIME_TIMEOUT_MS,
} from './constants';
import { LruCache } from './lru';
import {
  DOTS_ALONE,
  endsSentence,
  isButtonRow,
  isTornLine,
  letters,
  NAME_BOX_LETTERS,
  readingKeys,
  SceneLines,
  withGameMarks,
  withoutFlecks,
} from './realtimeScene';
import {
  isReadableLine,
  withGameDots,
  withoutEdgeGlyphs,
  withoutFleckOverName,
  withoutKanaStreaks,
  withoutStrayLines,
  withoutTrailingFleck,
} from './realtimeGate';
import { initialRealtime, type RealtimeView } from './state';
import { containedDistance, normalizedDistance, withTimeout } from './text';
import { REALTIME_DETECTING_TEXT, REALTIME_IDLE_TEXT, REALTIME_TRANSLATING_TEXT } from './texts';
import { translateText, type TranslationInputs } from './translate';

export interface RealtimeDeps {
  host: Host;
  clock: Clock;
  timers: Timers;
  inputs(): TranslationInputs;
  isAllKnown(line: string, language: string): boolean;
  /** The suspect test of a translated line (state and counting). */
  onTranslatedLine(line: string, language: string): void;
  capture(text: string, translation: string, sourceLang: string, targetLang: string): void;
  /** Receives every change of what the realtime display shows. */
  publish(view: RealtimeView): void;
}

/** The realtime text of the caption box: the first of these that applies. */
export function realtimeDisplayText(v: RealtimeView): string {
  if (v.error) return v.error;
  if (v.current) return v.current;
  if (v.translating) return REALTIME_TRANSLATING_TEXT;
  if (v.idle) return REALTIME_IDLE_TEXT;
  return REALTIME_DETECTING_TEXT;
}

/** The parts of the toolbar's stats line, in order; the line joins them with " · ". */
export function realtimeStatsParts(v: RealtimeView): string[] | null {
  if (!v.on || !v.stats) return null;
  const c = v.counters;
  const parts = [`OCR ${v.stats.ocr}`, `แปล ${c.translated}`, `cache ${c.cache}`, `ซ้ำ ${c.dup}`, `ข้าม ${v.stats.skip}`];
  if (v.paused) parts.push('พัก');
  else if (v.idle) parts.push('รอข้อความ');
  return parts;
}

export function realtimeStatsLine(v: RealtimeView): string | null {
  return realtimeStatsParts(v)?.join(' · ') ?? null;
}

/**
 * Two readings of one line: the same letters; in a longer line one glyph more or less (a
 * stray one read at an edge of the scenery); or as many with at most one in
 * REALTIME_DUP_DISTANCE of them read differently. A line being typed grows by several glyphs
 * between two frames (8 at 20 characters a second).
 */
function keysAlike(x: string, y: string): boolean {
  if (x === y) return x !== '';
  const longer = Math.max(x.length, y.length);
  if (longer >= 8 && Math.abs(x.length - y.length) === 1) return normalizedDistance(x, y) * longer <= 1;
  return x.length === y.length && normalizedDistance(x, y) <= REALTIME_DUP_DISTANCE;
}

/** Two readings of one line, whether or not a name box above it was read in both. */
function readAlike(a: readonly string[], b: readonly string[]): boolean {
  return a.some((x) => b.some((y) => keysAlike(x, y)));
}

/**
 * Dots under a name box are what the speaker says; dots anywhere else are flecks as often as
 * not, and are judged as any other line is.
 */
function saysNothingUnder(name: string, line: string, language: string): boolean {
  return (
    DOTS_ALONE.test(line) &&
    isReadableLine(name, language) &&
    letters(name).length <= NAME_BOX_LETTERS &&
    !endsSentence(name, language)
  );
}

/** A line with more letters than this, found within the line just translated, is that line again. */
const REPEAT_LETTERS = 6;
/** A short line shown alone over the game's own rows has at least this many letters. */
const MIN_SHORT_LINE_LETTERS = 2;
/** A first line with at most this many letters, ending no sentence, may be a name box. */
const NAME_LINE_LETTERS = 12;
/** A line that begins with an opening quotation mark, as read: the start of a speech. */
const OPENS_QUOTE = /^\s*["“„«「『]/u;
/** The marks that close a speech, by the mark that opened it. */
const CLOSES_QUOTE: Record<string, RegExp> = {
  '“': /[”"]\P{L}{0,2}$/u,
  '"': /[”"]\P{L}{0,2}$/u,
  '„': /[“”"]\P{L}{0,2}$/u,
  '«': /»\P{L}{0,2}$/u,
  '「': /」\P{L}{0,2}$/u,
  '『': /』\P{L}{0,2}$/u,
};

/** A row under a closed speech with no more letters than this, ending no sentence, is the box's. */
const UNDER_SPEECH_LETTERS = 6;

/**
 * The lines of a reading up to where the speech in its first or second line last closes its
 * quotation. Short rows under a closed speech that open no new one and end no sentence are
 * not what was said: the box's button ("확인", "OK") or its frame, read as rows of their own.
 * Narration that goes on after the quotation ("と彼女は言った。") stays. The last close counts:
 * a quotation mark misread at the end of a row inside the speech is no end of it.
 */
function untilQuoteCloses(lines: readonly string[], language: string): readonly string[] {
  const start = lines.findIndex((line, i) => i < 2 && OPENS_QUOTE.test(line));
  if (start < 0) return lines;
  const closes = CLOSES_QUOTE[lines[start].trimStart()[0]];
  const end = lines.findLastIndex((line, i) => {
    if (i < start) return false;
    // The opening mark itself is no close.
    const t = (i === start ? line.trimStart().slice(1) : line).trimEnd();
    return t !== '' && closes.test(t);
  });
  if (end < 0 || end === lines.length - 1) return lines;
  const boxes = lines
    .slice(end + 1)
    .every(
      (line) =>
        !OPENS_QUOTE.test(line) &&
        Array.from(letters(line)).length <= UNDER_SPEECH_LETTERS &&
        !endsSentence(line, language),
    );
  return boxes ? lines.slice(0, end + 1) : lines;
}

/** Glyphs more than a known name that a reading of its name box may hold: flecks beside it. */
const NAME_FLECKS = 2;
/** Speakers' names remembered at most; the oldest goes first. */
const KNOWN_NAMES = 16;

export class RealtimeEngine {
  private view: RealtimeView = initialRealtime();

  private pending = '';
  /** When the pending line was last seen new or grown. */
  private pendingSince = 0;
  /** The letter keys the last committed line was read as (readingKeys). */
  private lastCommittedKeys: string[] = [];
  private divergence = 0;
  /** The last line read that differed from the pending one, and when it was read. */
  private divergent = '';
  private divergentAt = 0;
  private queued: string | null = null;
  private inFlight = false;
  private generation = 0;
  private lastCallStart = Number.NEGATIVE_INFINITY;
  private lastTranslatedSource = '';
  private context: ContextLine[] = [];
  private failures = 0;
  private lastShown: string | null = null;
  private lastShownAt = 0;
  /** When the last few frames' stats arrived, oldest first: the host loop's real cadence. */
  private frameTimes: number[] = [];
  /** The text of the last frame read: what an unchanged frame still shows. */
  private lastRead = '';
  /** A reading held back as a name box alone, and when it was read. */
  private held: string | null = null;
  private heldAt = 0;
  /** The lines of the last reading, as read: what the next one is typed further from. */
  private lastLines: string[] = [];
  /** The lines each recent text was read from, for what a commit learns about the scene. */
  private linesOf = new Map<string, string[]>();
  /** The game's own buttons and labels inside the region. */
  readonly scene = new SceneLines();
  /** The speakers' names sent above their lines, as first read. */
  private names: string[] = [];

  private readonly stableTimer: TimerSlot;
  private readonly spacingTimer: TimerSlot;
  private readonly idleTimer: TimerSlot;
  private readonly previousTimer: TimerSlot;
  private readonly recoveryTimer: TimerSlot;
  /** The line tried again while paused by a run of failures; null in every other state. */
  private recovering: string | null = null;

  readonly cache = new LruCache<string>(REALTIME_CACHE_SIZE);

  constructor(private readonly deps: RealtimeDeps) {
    this.stableTimer = new TimerSlot(deps.timers);
    this.spacingTimer = new TimerSlot(deps.timers);
    this.idleTimer = new TimerSlot(deps.timers);
    this.previousTimer = new TimerSlot(deps.timers);
    this.recoveryTimer = new TimerSlot(deps.timers);
  }

  get state(): RealtimeView {
    return this.view;
  }

  /** Lines sent as context with the next call, oldest first. */
  get contextLines(): readonly ContextLine[] {
    return this.context;
  }

  private get running(): boolean {
    return this.view.on && !this.view.paused;
  }

  private update(partial: Partial<RealtimeView>): void {
    this.view = { ...this.view, ...partial };
    this.deps.publish(this.view);
  }

  // ---- mode changes -----------------------------------------------------------------

  turnOn(): void {
    this.stopRecovery();
    // Reset first: publishing "on" starts the host loop, which arms the idle timer.
    this.lastTranslatedSource = '';
    this.resetPipeline();
    this.update({
      on: true,
      paused: false,
      idle: false,
      stats: null,
      current: '',
      error: '',
      counters: { translated: 0, dup: 0, cache: 0 },
    });
  }

  turnOff(): void {
    this.stopRecovery();
    this.update({ on: false, paused: false, idle: false });
    this.resetPipeline();
  }

  pause(): void {
    this.update({ paused: true, idle: false });
    this.resetPipeline();
  }

  /** F9 in realtime mode: pause a running or idle engine, resume a paused one. */
  togglePause(): void {
    if (!this.view.on) return;
    this.stopRecovery();
    if (this.view.paused) this.update({ paused: false, error: '' });
    else this.pause();
  }

  resetPipeline(): void {
    this.stableTimer.cancel();
    this.spacingTimer.cancel();
    this.idleTimer.cancel();
    this.pending = '';
    this.lastCommittedKeys = [];
    this.divergence = 0;
    this.divergent = '';
    this.context = [];
    this.failures = 0;
    this.hidePrevious();
    this.queued = null;
    this.frameTimes = [];
    this.lastRead = '';
    this.lastLines = [];
    this.held = null;
    this.linesOf.clear();
    this.scene.clear();
    this.names = [];
    // The answer of a call still in flight belongs to an abandoned generation.
    this.generation += 1;
    this.inFlight = false;
    if (this.view.translating) this.update({ translating: false });
  }

  /** Languages changed: nothing cached or remembered for the old pair applies. */
  languagesChanged(): void {
    this.cache.clear();
    this.context = [];
    this.hidePrevious();
  }

  /** A region is being selected: the lines seen so far belong to another place. */
  selectionStarted(): void {
    this.context = [];
    this.hidePrevious();
  }

  /** Every captured frame ends with its stats; an unchanged frame shows the pending line held. */
  setStats(stats: RealtimeView['stats']): void {
    this.frameTimes = [...this.frameTimes, this.deps.clock.now()].slice(-(REALTIME_FRAME_HISTORY + 1));
    this.update({ stats });
    if (
      this.running &&
      this.held !== null &&
      stats?.changed === false &&
      this.deps.clock.now() - this.heldAt >= REALTIME_STABLE_MS
    )
      this.onRealtimeText(this.held, true);
    if (!this.running || !this.pending) return;
    // An unchanged frame is the text of the last frame read, seen once more.
    if (this.lastRead && stats && stats.changed === false) this.onLine(this.lastRead);
    if (this.pending) this.armStall();
  }

  /** Commits the pending line should no frame come for a good while (the host loop stalled). */
  private armStall(): void {
    let longest = 0;
    for (let i = 1; i < this.frameTimes.length; i++)
      longest = Math.max(longest, this.frameTimes[i] - this.frameTimes[i - 1]);
    this.stableTimer.arm(Math.max(REALTIME_STALL_MS, REALTIME_STALL_FRAMES * longest), () => {
      // The box shows what was read last: a line that differed from the pending one, read
      // once before the frames stopped, replaced it on screen.
      if (this.running) this.commit(this.divergent || this.pending);
    });
  }

  armIdle(): void {
    this.idleTimer.arm(REALTIME_IDLE_MS, () => {
      if (this.running && !this.view.idle) this.update({ idle: true });
    });
  }

  // ---- stability detector ---------------------------------------------------------

  onRealtimeText(text: string, settled = false): void {
    if (!this.running) return;
    this.held = null;
    const language = this.deps.inputs().sourceLang;
    const rows = (typeof text === 'string' ? text : '').split('\n');
    // A row of the game's buttons is judged as read, with its gaps. The dialogue sits over
    // it: what was read under it (the rest of the row, its labels' edges) is the game's too.
    const under = rows.findIndex(
      (row, i) =>
        i > 0 &&
        (isButtonRow(row, language) || this.scene.holds(row, true)) &&
        rows.slice(0, i).some((r) => letters(r).length >= 2 && !this.scene.holds(r)),
    );
    const read = (under > 0 ? rows.slice(0, under) : rows)
      .filter((line, i) => !(i > 0 && isButtonRow(line, language)))
      .map((line) => withGameDots(withGameMarks(withoutEdgeGlyphs(withoutFlecks(line), language), language), language))
      .filter((line) => line !== '');
    // The dialogue read torn apart says nothing sure of the box: this reading is passed over as
    // a flicker is, and the next one that reads whole decides. A torn row beside the dialogue,
    // with fewer of the letters, is the scenery's and is judged as any line is.
    const shown = under > 0 ? rows.slice(0, under) : rows;
    const torn = shown.filter((row) => isTornLine(row, language) && !this.scene.holds(row));
    if (torn.length > 0 && letters(torn.join('')).length * 2 > letters(shown.join('')).length) {
      this.lastRead = '';
      return;
    }
    this.scene.learnWhileTyped(this.lastLines, read);
    this.lastLines = read;
    // The game's own rows are no line of the reading: whether they read as text or not, they
    // neither ride along nor make a short line beside them look like a name box left alone.
    const own = read.filter((line, i) => !this.scene.holds(line, i > 0));
    const readable = withoutKanaStreaks(
      own.filter((line, i) => isReadableLine(line, language) || (i === 1 && saysNothingUnder(own[0], line, language))),
      language,
    );
    // The line under a name box did not read as text (it is being typed, over restless
    // scenery): the name box left alone is not what the game shows, and seen again it must
    // not pass for a short line that stopped.
    const nameAlone =
      readable.length === 1 && letters(readable[0]).length <= NAME_BOX_LETTERS && !endsSentence(readable[0], language);
    if (readable.length < own.length && nameAlone && !settled) {
      // A frame found unchanged after it shows this reading again, not the name alone. Found
      // unchanged for a while, nothing is being typed under the line: what did not read as
      // text is the game's (a row of its buttons read another way), and the line is short.
      this.lastRead = '';
      // One glyph alone says too little to be sent as a line on its own.
      this.held = Array.from(letters(readable[0])).length >= MIN_SHORT_LINE_LETTERS ? text : null;
      this.heldAt = this.deps.clock.now();
      return;
    }
    const lines = withoutFleckOverName(withoutStrayLines(this.scene.dialogue(readable)));
    const d = this.joined(lines);
    if (d) {
      this.lastRead = d;
      this.linesOf.set(d, lines);
      // Only the last few texts can still be committed.
      if (this.linesOf.size > REALTIME_FRAME_HISTORY * 2)
        this.linesOf.delete(this.linesOf.keys().next().value as string);
    }
    this.onLine(d);
  }

  /**
   * The lines of a reading as one text. A name box stays a line of its own above what the
   * speaker says, so the translation and the capture know who speaks; the lines of what is
   * said run on as one, as they read.
   */
  private joined(lines: readonly string[]): string {
    const language = this.deps.inputs().sourceLang;
    const [first, ...rest] = untilQuoteCloses(
      lines.map((line) => normalizeLine(line, language)).filter((line) => line !== ''),
      language,
    );
    if (first === undefined) return '';
    const said = normalizeLine(rest.join('\n'), language);
    // A heading over a speech in quotation marks ("Thron sighs…" over “We have been…”) is
    // who speaks, however long it is and however it ends.
    const heading = rest.length > 0 && OPENS_QUOTE.test(rest[0]) && !OPENS_QUOTE.test(first);
    const nameBox =
      said !== '' && (heading || (letters(first).length <= NAME_LINE_LETTERS && !endsSentence(first, language)));
    return nameBox ? `${this.knownName(first)}\n${said}` : normalizeLine([first, ...rest].join('\n'), language);
  }

  /**
   * The name of a speaker seen before, when a name box is that name read with a fleck or two
   * more, a glyph of it perhaps misread ("シンルビーっ" for "シルビー"): the model and the capture
   * are told who speaks as the game writes it. A name read as long as a known one is left as
   * read (it may be the known one that was misread), and so is a one-glyph name.
   */
  private knownName(name: string): string {
    const key = letters(name);
    const size = Array.from(key).length;
    if (size > NAME_BOX_LETTERS || this.names.some((n) => letters(n) === key)) return name;
    // The start or the end of one known name alone: the name box read with its other end lost
    // to the sprite over it ("ie" for "Sylvie"). Two names it could belong to leave it as read.
    const cut = this.names.filter((n) => {
      const k = letters(n);
      return size >= MIN_SHORT_LINE_LETTERS && k.length > key.length && (k.startsWith(key) || k.endsWith(key));
    });
    if (cut.length === 1) return cut[0];
    const near = this.names.filter((n) => {
      const k = letters(n);
      const m = Array.from(k).length;
      return (
        m >= MIN_SHORT_LINE_LETTERS && size > m && size <= m + NAME_FLECKS && containedDistance(k, key) * k.length <= 1
      );
    });
    return near.sort((a, b) => b.length - a.length)[0] ?? name;
  }

  private onLine(d: string): void {
    // Flecks read as punctuation or symbols do not make a line another one; nor, for the
    // line being watched, a glyph misread over restless scenery.
    if (!d) return;
    const keys = this.keysOf(d);
    if (keys.some((k) => this.lastCommittedKeys.includes(k))) return;
    if (!this.pending) {
      this.becomePending(d);
    } else if (readAlike(keys, this.keysOf(this.pending))) {
      // Read the same in a later frame: the line has stopped growing, for good once it ends a
      // sentence or has stayed as it is for a while.
      const held = this.deps.clock.now() - this.pendingSince >= REALTIME_STABLE_MS;
      if (held || endsSentence(d, this.deps.inputs().sourceLang)) this.commit(d);
    } else if (this.grows(d)) {
      this.becomePending(d);
    } else if (this.pending.startsWith(d)) {
      // The line shrank for a frame (a redraw); keep watching the longer one.
    } else {
      const shown = this.divergent;
      if (
        shown &&
        !readAlike(keys, this.keysOf(shown)) &&
        endsSentence(shown, this.deps.inputs().sourceLang) &&
        this.deps.clock.now() - this.divergentAt >= REALTIME_STABLE_MS
      ) {
        // A whole sentence read once, and on screen for a while before another line came:
        // a loop starved of time reads each entry once, seconds apart. It was shown; it is
        // sent, and the new line is watched.
        this.commit(shown);
        this.becomePending(d);
        return;
      }
      this.divergence += 1;
      const again = d === this.divergent;
      this.divergent = d;
      this.divergentAt = this.deps.clock.now();
      // A line held for a frame is committed by then (above), so the pending line pushed out
      // here was seen in one frame only: a line still being typed, a speaker's name alone, a
      // misreading. Sending it would send a cut line; the new one takes its place, and is
      // committed at once when it was read the same twice.
      if (this.divergence >= REALTIME_DIVERGE_FRAMES) {
        this.becomePending(d);
        if (again && this.pending === d) this.commit(d);
      }
    }
  }

  /** The letter keys of a line read: the lines it was read from, when still known. */
  private keysOf(d: string): string[] {
    return readingKeys(this.linesOf.get(d) ?? [d]);
  }

  /** The pending line typed further, also when a glyph of it reads differently now. */
  private grows(d: string): boolean {
    if (d.startsWith(this.pending)) return true;
    return d.length > this.pending.length && containedDistance(this.pending, d) <= REALTIME_GROWTH_DISTANCE;
  }

  private becomePending(d: string): void {
    this.pending = d;
    this.pendingSince = this.deps.clock.now();
    this.divergence = 0;
    this.divergent = '';
    this.armIdle();
    if (endsSentence(d, this.deps.inputs().sourceLang)) {
      this.commit(d);
    } else {
      // Normally a later frame decides (setStats above); this only covers frames that stop.
      this.armStall();
    }
  }

  private commit(line: string): void {
    if (!line.trim()) return;
    // The reading may hold lines that this commit shows to be the game's own.
    const read = this.linesOf.get(line);
    const dialogue = read ? this.scene.learn(read) : [line];
    const joined = withoutTrailingFleck(this.joined(dialogue).trim(), this.deps.inputs().sourceLang);
    // One glyph with no mark is a name box read before its line was typed ("나"), or a fleck:
    // a line of one word still has its mark ("え？", "응!").
    const t =
      Array.from(letters(joined)).length < MIN_SHORT_LINE_LETTERS && !/[?!？！。.…]/u.test(joined) ? '' : joined;
    this.stableTimer.cancel();
    // Scenery alone was read: nothing was said, and the same reading is not committed again.
    this.lastCommittedKeys = t ? readingKeys(dialogue) : this.keysOf(line);
    this.pending = '';
    this.divergence = 0;
    this.divergent = '';
    const [name, ...said] = t.split('\n');
    if (said.length > 0 && !this.names.includes(name)) this.names = [...this.names, name].slice(-KNOWN_NAMES);
    if (t && this.running) {
      this.queued = t;
      this.translateStep();
    }
  }

  // ---- translation step -----------------------------------------------------------

  private pushContext(source: string, target: string): void {
    this.context = [...this.context, { source, target }].slice(-REALTIME_CONTEXT_LINES);
  }

  private cacheKey(line: string, inputs: TranslationInputs): string {
    return `${inputs.sourceLang}:${inputs.targetLang}:${inputs.honorific ? 'h1' : 'h0'}:${line}`;
  }

  translateStep(): void {
    if (!this.running || this.inFlight) return;
    const line = this.queued;
    if (line === null) return;
    const inputs = this.deps.inputs();

    if (this.deps.isAllKnown(line, inputs.sourceLang)) {
      this.queued = null;
      this.hidePrevious();
      this.update({ current: '', error: '' });
      this.deps.capture(line, '', inputs.sourceLang, inputs.targetLang);
      return;
    }

    // Letters only: flecks read as punctuation or symbols make no line new. Nor does losing
    // what was read beside it: the line read again without the game's buttons, a name box
    // or a fleck that came with it the time before is the line just translated.
    const said = letters(line);
    const last = letters(this.lastTranslatedSource);
    const differs =
      !this.lastTranslatedSource ||
      (normalizedDistance(said, last) > REALTIME_DUP_DISTANCE &&
        !(Array.from(said).length > REPEAT_LETTERS && containedDistance(said, last) <= REALTIME_DUP_DISTANCE));
    if (this.view.idle) {
      if (!differs) {
        this.queued = null;
        return;
      }
      this.update({ idle: false });
    }

    const key = this.cacheKey(line, inputs);
    const cached = this.cache.get(key);
    if (cached !== undefined) {
      this.queued = null;
      this.showRealtimeLine(cached);
      this.lastTranslatedSource = line;
      this.pushContext(line, cached);
      this.update({ error: '', counters: { ...this.view.counters, cache: this.view.counters.cache + 1 } });
      this.deps.capture(line, cached, inputs.sourceLang, inputs.targetLang);
      return;
    }

    if (!differs) {
      this.queued = null;
      this.update({ counters: { ...this.view.counters, dup: this.view.counters.dup + 1 } });
      return;
    }

    const wait = REALTIME_MIN_INTERVAL_MS - (this.deps.clock.now() - this.lastCallStart);
    if (wait > 0) {
      if (!this.spacingTimer.running) this.spacingTimer.arm(wait, () => this.translateStep());
      return;
    }

    this.inFlight = true;
    this.queued = null;
    this.generation += 1;
    const generation = this.generation;
    this.lastCallStart = this.deps.clock.now();
    this.update({ translating: true, error: '' });
    const call = translateText(this.deps.host, line, inputs, this.context);
    withTimeout(call, REALTIME_TIMEOUT_MS, this.deps.timers).then(
      (answer) => this.finishCall(generation, line, inputs, answer, null),
      (reason) => this.finishCall(generation, line, inputs, null, reason),
    );
  }

  private finishCall(
    generation: number,
    line: string,
    inputs: TranslationInputs,
    answer: TranslateResult | null,
    failure: unknown,
  ): void {
    const current = generation === this.generation;
    if (current && failure === null && this.running) {
      const text = answer?.text ?? '';
      this.showRealtimeLine(text);
      this.lastTranslatedSource = line;
      this.failures = 0;
      this.pushContext(line, text);
      this.cache.set(this.cacheKey(line, inputs), text);
      this.update({ counters: { ...this.view.counters, translated: this.view.counters.translated + 1 } });
      this.deps.onTranslatedLine(line, inputs.sourceLang);
      this.deps.capture(line, text, inputs.sourceLang, inputs.targetLang);
    } else if (current && failure !== null) {
      const reason = rejectionText(failure);
      this.queued = null;
      this.update({ error: errorText(reason) });
      if (isErrorKind(reason) && REALTIME_PAUSE_ERRORS.includes(reason)) {
        this.failures = 0;
        this.pause();
      } else {
        this.failures += 1;
        if (this.failures >= REALTIME_MAX_FAILURES) {
          this.failures = 0;
          this.pause();
          this.startRecovery(line);
        }
      }
    }
    // Only the call of the current generation owns the in-flight state: a late answer of
    // an abandoned call must not release the slot of the call that replaced it.
    if (current) {
      this.inFlight = false;
      if (this.view.translating) this.update({ translating: false });
    }
    this.translateStep();
  }

  // ---- recovery after an outage ----------------------------------------------------

  // A pause the player chose, or one for quota or credentials, waits for the player. One from
  // a run of failures is an outage that ends by itself: the failed line is tried again now
  // and then, and the first answer resumes realtime with that line on screen.
  private startRecovery(line: string): void {
    this.recovering = line;
    this.recoveryTimer.arm(REALTIME_RECOVERY_MS, () => this.tryRecovery(line));
  }

  private stopRecovery(): void {
    this.recovering = null;
    this.recoveryTimer.cancel();
  }

  private tryRecovery(line: string): void {
    if (this.recovering !== line || !this.view.on || !this.view.paused) return;
    const inputs = this.deps.inputs();
    withTimeout(translateText(this.deps.host, line, inputs, []), REALTIME_TIMEOUT_MS, this.deps.timers).then(
      (answer) => {
        // The player resumed, paused or turned realtime off meanwhile: theirs is the last word.
        if (this.recovering !== line || !this.view.on || !this.view.paused) return;
        this.recovering = null;
        const text = answer?.text ?? '';
        this.update({ paused: false, error: '' });
        this.showRealtimeLine(text);
        this.lastTranslatedSource = line;
        this.pushContext(line, text);
        this.cache.set(this.cacheKey(line, inputs), text);
        this.update({ counters: { ...this.view.counters, translated: this.view.counters.translated + 1 } });
        this.deps.onTranslatedLine(line, inputs.sourceLang);
        this.deps.capture(line, text, inputs.sourceLang, inputs.targetLang);
      },
      () => {
        if (this.recovering === line) this.recoveryTimer.arm(REALTIME_RECOVERY_MS, () => this.tryRecovery(line));
      },
    );
  }

  // ---- display ----------------------------------------------------------------------

  showRealtimeLine(text: string): void {
    const now = this.deps.clock.now();
    if (
      this.view.on &&
      this.lastShown !== null &&
      this.lastShown !== text &&
      now - this.lastShownAt < PREVIOUS_LINE_WINDOW_MS
    ) {
      const previous = this.lastShown;
      this.previousTimer.arm(PREVIOUS_LINE_SHOW_MS, () => this.hidePrevious());
      this.update({ previous });
    }
    this.lastShown = text;
    this.lastShownAt = now;
    this.update({ current: text });
  }

  hidePrevious(): void {
    this.previousTimer.cancel();
    this.lastShown = null;
    if (this.view.previous !== null) this.update({ previous: null });
  }

  /** The page goes away: no timer may outlive it. */
  dispose(): void {
    this.stableTimer.cancel();
    this.spacingTimer.cancel();
    this.idleTimer.cancel();
    this.previousTimer.cancel();
    this.stopRecovery();
  }
}
