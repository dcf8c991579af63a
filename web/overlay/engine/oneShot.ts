// One read of the marked region and its translation (F9 outside realtime mode).
import type { OcrResult } from '../../shared/commands';
import { errorText, rejectionText } from '../../shared/errors';
import { EVENT_NAMES, type CapturedTranslation } from '../../shared/events';
import type { Host } from '../../shared/host';
import { textOf } from '../../shared/json';
import { recordOcrSuspect } from '../../shared/ocrSuspect';
import type { Clock } from './clock';
import { hasNoLocalPack, type OverlayState, type OverlayStore } from './state';
import { detectOcrSuspect, isAllKnown } from './text';
import { SIGN_IN_TEXT, STATUS_OCR, STATUS_TRANSLATING, STATUS_VISION } from './texts';
import { translateText } from './translate';
import type { OcrEngine } from './types';

export type ReadOperation = () => Promise<OcrResult>;

export interface OneShotOptions {
  ocrMs?: number;
  engine?: OcrEngine;
  /** Set when a cloud read hands over: that read set busy, so an early stop must clear it. */
  handedOver?: boolean;
}

export interface OneShotDeps {
  host: Host;
  clock: Clock;
  store: OverlayStore;
  /** Report the interactive rectangles at once. */
  reportRegions(): void;
  log?(line: string): void;
}

/** Host answers are checked before use: a malformed one reads as an empty text. */
function asOcrResult(v: unknown, lang: string): OcrResult {
  if (typeof v !== 'object' || v === null) return { text: '', lines: 0, lang };
  const r = v as Partial<OcrResult>;
  return {
    ...r,
    text: textOf(r.text),
    lines: typeof r.lines === 'number' ? r.lines : 0,
    lang: typeof r.lang === 'string' ? r.lang : lang,
    line_boxes: Array.isArray(r.line_boxes) ? r.line_boxes : undefined,
  };
}

export class OneShotEngine {
  /** The text whose suspicion was last counted, so one faulty line counts once. */
  private lastSuspectCounted: string | null = null;
  /** The latest run; what an earlier one learns after it started is dropped. */
  private latestRun = 0;
  /** The F9 read and its translation now under way, with any hand-over of a cloud read. */
  private selection: Promise<void> | null = null;
  /** A press that came while `selection` ran: one is kept however many came. */
  private pressedAgain = false;
  /** The one-shot run a cloud read started, so the press that began it ends with it. */
  private handOver: Promise<void> | null = null;

  constructor(private readonly deps: OneShotDeps) {}

  private get state(): OverlayState {
    return this.deps.store.getState();
  }

  private set(partial: Partial<OverlayState>): void {
    this.deps.store.setState(partial);
  }

  /** Sets the suspect state for a read and counts a new suspect text once. */
  applySuspectTest(text: string, language: string): void {
    const result = detectOcrSuspect(text);
    this.set({ suspect: result.suspect ? result : null });
    if (result.suspect && text !== this.lastSuspectCounted) {
      this.lastSuspectCounted = text;
      recordOcrSuspect(language, result.reason);
    }
  }

  isAllKnown(text: string, language: string): boolean {
    const s = this.state;
    return isAllKnown(text, language, s.suppress, s.knownWords);
  }

  capture(text: string, translation: string, sourceLang: string, targetLang: string): void {
    const payload: CapturedTranslation = {
      text,
      translation,
      sourceLang,
      targetLang,
      gameContext: this.state.gameContext,
    };
    this.deps.host.emitTo('main', EVENT_NAMES.capture, payload).catch(() => {});
  }

  /**
   * F9 and the translate button. One read and one translation are under way at a time: a
   * press meanwhile is kept as one more press, which reads the region again once the
   * current run is over, and the current run's answer, older than that press, is not shown.
   */
  translateSelection(): Promise<void> {
    if (this.selection) {
      this.pressedAgain = true;
      return this.selection;
    }
    const run = (async () => {
      try {
        do {
          this.pressedAgain = false;
          this.handOver = null;
          await this.readSelection();
          if (this.handOver) await this.handOver;
        } while (this.pressedAgain);
      } finally {
        this.selection = null;
        this.handOver = null;
      }
    })();
    this.selection = run;
    return run;
  }

  private readSelection(): Promise<void> {
    const s = this.state;
    if (!s.region) return Promise.resolve();
    if (s.visionMode || hasNoLocalPack(s.ocrLangs, s.sourceLang)) return this.readWithVision();
    const region = s.region;
    const lang = s.sourceLang;
    return this.runOneShot(
      async () => asOcrResult(await this.deps.host.invoke('ocr_screen_region_frac', { ...region, lang }), lang),
      s.sourceLang,
      s.targetLang,
    );
  }

  async readWithVision(): Promise<void> {
    const s = this.state;
    const region = s.region;
    if (!region) return;
    if (!s.token) {
      this.set({ error: SIGN_IN_TEXT });
      return;
    }
    this.set({ busy: true, error: '', suspect: null, visionRunning: true, status: STATUS_VISION });
    try {
      const answer = await this.deps.host.invoke('ocr_vision_region', { ...region, jwt: s.token });
      const text = textOf(answer?.text);
      const ms = typeof answer?.ms === 'number' ? answer.ms : 0;
      (this.deps.log ?? console.log)(`[vision] round-trip ${ms}ms — "${text}"`);
      if (text.trim() === '') {
        this.set({ busy: false, status: '' });
        return;
      }
      const now = this.state;
      this.handOver = this.runOneShot(
        () => Promise.resolve({ text, lines: 1, lang: now.sourceLang }),
        now.sourceLang,
        now.targetLang,
        { ocrMs: ms, engine: 'vision', handedOver: true },
      );
    } catch (e) {
      this.set({ error: errorText(rejectionText(e)), busy: false, status: '' });
    } finally {
      this.set({ visionRunning: false });
    }
  }

  async runOneShot(
    read: ReadOperation,
    sourceLang: string,
    targetLang: string,
    opts: OneShotOptions = {},
  ): Promise<void> {
    const { host, clock } = this.deps;
    const token = this.state.token;
    if (!token) {
      this.set(opts.handedOver ? { error: SIGN_IN_TEXT, busy: false, status: '' } : { error: SIGN_IN_TEXT });
      if (opts.handedOver) this.deps.reportRegions();
      return;
    }
    const engine = opts.engine ?? 'win';
    const run = ++this.latestRun;
    // Superseded by a later run, or by a press that will read the region again.
    const stale = () => run !== this.latestRun || this.pressedAgain;
    this.set({ busy: true, error: '', ocr: null, translation: null, timings: null, allKnown: false, suspect: null });
    try {
      this.set({ status: STATUS_OCR });
      const t0 = clock.now();
      const result = await read();
      if (run !== this.latestRun) return;
      const t1 = clock.now();
      const ocrMs = opts.ocrMs ?? t1 - t0;
      this.set({ ocr: result });
      const text = result.text;
      if (text.trim() === '') {
        this.set({ timings: { ocrMs, translateMs: 0, engine } });
        return;
      }
      this.applySuspectTest(text, sourceLang);
      if (text === this.state.lastSkipped) {
        this.set({ lastSkipped: null });
      } else if (this.isAllKnown(text, sourceLang)) {
        this.set({ allKnown: true, timings: { ocrMs, translateMs: 0, engine }, lastSkipped: text });
        this.capture(text, '', sourceLang, targetLang);
        return;
      }
      this.set({ status: STATUS_TRANSLATING });
      const s = this.state;
      const answer = await translateText(host, text, {
        sourceLang,
        targetLang,
        token,
        gameContext: s.gameContext,
        glossary: s.glossary,
        honorific: s.honorific,
      });
      if (stale()) return;
      const t2 = clock.now();
      this.set({ translation: answer, timings: { ocrMs, translateMs: t2 - t1, engine } });
      host.emit(EVENT_NAMES.translated).catch(() => {});
      this.capture(text, answer.text, sourceLang, targetLang);
    } catch (e) {
      if (!stale()) this.set({ error: errorText(rejectionText(e)) });
    } finally {
      // A later run owns the shared state now.
      if (run === this.latestRun) {
        this.set({ busy: false, status: '' });
        this.deps.reportRegions();
      }
    }
  }

  /** The correction box: translate the typed text as if it had been read. */
  submitCorrection(): Promise<void> {
    const s = this.state;
    const text = s.correctionText.trim();
    if (!text) return Promise.resolve();
    this.set({ correctionOpen: false });
    return this.runOneShot(() => Promise.resolve({ text, lines: 1, lang: s.sourceLang }), s.sourceLang, s.targetLang);
  }
}
