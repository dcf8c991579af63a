// The overlay's behaviour behind its components: the hand-over with the main window,
// region selection, the two translation engines, the host loop and the stored settings.
import { sanitizeAppearance, type OverlayAppearance } from '../../shared/appearance';
import { readLanguageTags, type RegionFrac } from '../../shared/commands';
import { TARGET_LOST_TEXT, targetLostText } from '../../shared/errors';
import { EVENT_NAMES, TARGET_LOST_EVENT, type RealtimeStats, type RealtimeText } from '../../shared/events';
import { sanitizeGlossary } from '../../shared/glossary';
import type { Host, Unlisten } from '../../shared/host';
import { isRecord } from '../../shared/json';
import { knownWordSets } from '../../shared/knownWords';
import type { PageStorage } from '../../shared/storage';
import { realClock, realTimers, TimerSlot, type Clock, type Timers } from './clock';
import {
  BUBBLE_SIZE,
  DEFAULT_SUBTITLE_ANCHOR,
  MIN_SELECTION_PX,
  TOOLBAR_DRAG_FOOT,
  TOOLBAR_WIDTH,
  WINDOWS_LANGUAGE_SETTINGS_URL,
} from './constants';
import { OneShotEngine } from './oneShot';
import { RealtimeEngine } from './realtime';
import { readOverlaySettings, writeSetting, type OverlaySettings } from './settings';
import { createOverlayStore, hasNoLocalPack, type OverlayState, type OverlayStore } from './state';
import { ADD_LANGUAGE_NOTICE, NO_REALTIME_TEXT, RECHECKED_NOTICE } from './texts';
import type { DisplayMode, SubtitleAnchor, SubtitleSize } from './types';

/** Window operations the overlay needs beyond commands and events. */
export interface OverlayWindows {
  hideOverlay(): Promise<void>;
  /** Shows, unminimizes and focuses the main window, each step tried on its own. */
  showMain(): Promise<void>;
  openUrl(url: string): Promise<void>;
}

export interface OverlayDeps {
  host: Host;
  windows: OverlayWindows;
  clock?: Clock;
  timers?: Timers;
  storage?: PageStorage;
  pageWidth?: number;
  log?(line: string): void;
}

const SETTING_FIELDS: (keyof OverlaySettings)[] = [
  'sourceLang',
  'targetLang',
  'displayMode',
  'suppress',
  'visionMode',
  'subPos',
  'subOpacity',
  'subFont',
  'subHidden',
  'hideRegionSub',
];

/** Requests to the main window; a request sent before it listens is lost, so unanswered ones are repeated. */
const HANDOVER = [
  [EVENT_NAMES.authTokenRequest, EVENT_NAMES.authToken],
  [EVENT_NAMES.knownWordsRequest, EVENT_NAMES.knownWords],
  [EVENT_NAMES.gameContextRequest, EVENT_NAMES.gameContext],
  [EVENT_NAMES.glossaryRequest, EVENT_NAMES.glossary],
  [EVENT_NAMES.honorificModeRequest, EVENT_NAMES.honorificMode],
] as const;
export const HANDOVER_RETRY_MS = [2000, 4000, 8000];

export class OverlayController {
  readonly store: OverlayStore;
  readonly oneShot: OneShotEngine;
  readonly realtime: RealtimeEngine;

  private readonly host: Host;
  private readonly windows: OverlayWindows;
  private readonly clock: Clock;
  private readonly timers: Timers;
  private readonly storage: PageStorage;
  private readonly log: (line: string) => void;
  private reporter: () => void = () => {};
  private selectionSeq = 0;
  private loopKey = '';
  private handoverTimer: TimerSlot;
  private answered = new Set<string>();
  private stopFns: (() => void)[] = [];

  constructor(deps: OverlayDeps) {
    this.host = deps.host;
    this.windows = deps.windows;
    this.clock = deps.clock ?? realClock;
    this.timers = deps.timers ?? realTimers;
    this.storage = deps.storage ?? window.localStorage;
    this.log = deps.log ?? ((line) => console.log(line));
    const width = deps.pageWidth ?? (typeof window !== 'undefined' ? window.innerWidth : 1280);
    this.store = createOverlayStore(readOverlaySettings(this.storage), width);
    this.handoverTimer = new TimerSlot(this.timers);
    this.oneShot = new OneShotEngine({
      host: this.host,
      clock: this.clock,
      store: this.store,
      reportRegions: () => this.reporter(),
      log: this.log,
    });
    this.realtime = new RealtimeEngine({
      host: this.host,
      clock: this.clock,
      timers: this.timers,
      inputs: () => {
        const s = this.state;
        return {
          sourceLang: s.sourceLang,
          targetLang: s.targetLang,
          token: s.token,
          gameContext: s.gameContext,
          glossary: s.glossary,
          honorific: s.honorific,
        };
      },
      isAllKnown: (line, lang) => this.oneShot.isAllKnown(line, lang),
      onTranslatedLine: (line, lang) => this.oneShot.applySuspectTest(line, lang),
      capture: (text, translation, src, tgt) => this.oneShot.capture(text, translation, src, tgt),
      publish: (view) => this.store.setState({ realtime: view }),
    });
  }

  get state(): OverlayState {
    return this.store.getState();
  }

  private set(partial: Partial<OverlayState>): void {
    this.store.setState(partial);
  }

  /** The region reporter hands its report operation over once it is mounted. */
  setRegionReporter(report: () => void): void {
    this.reporter = report;
  }

  reportRegions(): void {
    this.reporter();
  }

  // ---- lifecycle ------------------------------------------------------------------

  start(): () => void {
    const { host } = this;
    const on = <T>(event: string, fn: (p: T) => void): Unlisten => host.listen<T>(event, fn);
    const mark = (event: string) => this.answered.add(event);
    const offs: Unlisten[] = [
      on<unknown>(EVENT_NAMES.clickThroughChanged, (p) => {
        if (typeof p === 'boolean') this.set({ clickThrough: p });
      }),
      on(EVENT_NAMES.translateRegion, () => void this.onF9()),
      on(EVENT_NAMES.selectRegion, () => this.enterSelection()),
      on<unknown>(EVENT_NAMES.setSourceLang, (p) => {
        if (isRecord(p) && typeof p.lang === 'string') this.setSourceLang(p.lang);
      }),
      on<unknown>(EVENT_NAMES.setTargetLang, (p) => {
        if (isRecord(p) && typeof p.lang === 'string') this.setTargetLang(p.lang);
      }),
      on<unknown>(EVENT_NAMES.overlayConfig, (p) => this.set({ appearance: sanitizeAppearance(p) })),
      on<unknown>(EVENT_NAMES.authToken, (p) => {
        mark(EVENT_NAMES.authToken);
        const token = isRecord(p) && typeof p.token === 'string' && p.token !== '' ? p.token : null;
        this.set({ token });
      }),
      on<unknown>(EVENT_NAMES.gameContext, (p) => {
        mark(EVENT_NAMES.gameContext);
        const context = isRecord(p) && typeof p.context === 'string' ? p.context : '';
        if (context !== this.state.gameContext) {
          this.set({ gameContext: context });
          this.realtime.cache.clear();
        }
      }),
      on<unknown>(EVENT_NAMES.glossary, (p) => {
        mark(EVENT_NAMES.glossary);
        const terms = sanitizeGlossary(isRecord(p) ? p.terms : undefined);
        const json = JSON.stringify(terms);
        if (json !== this.state.glossaryJson) {
          this.set({ glossary: terms, glossaryJson: json });
          this.realtime.cache.clear();
        }
      }),
      on<unknown>(EVENT_NAMES.honorificMode, (p) => {
        mark(EVENT_NAMES.honorificMode);
        if (isRecord(p) && typeof p.honorific === 'boolean' && p.honorific !== this.state.honorific) {
          this.set({ honorific: p.honorific });
          this.realtime.cache.clear();
        }
      }),
      on<unknown>(EVENT_NAMES.knownWords, (p) => {
        mark(EVENT_NAMES.knownWords);
        this.set({ knownWords: knownWordSets(p) });
      }),
      on<RealtimeText>(EVENT_NAMES.realtimeOcr, (p) => this.realtime.onRealtimeText(isRecord(p) ? (p.text as string) : '')),
      on<RealtimeStats>(EVENT_NAMES.realtimeStats, (p) => {
        if (isRecord(p)) this.realtime.setStats(p);
      }),
      on<unknown>(TARGET_LOST_EVENT, (p) => {
        if (!this.state.realtime.on) return;
        this.realtime.turnOff();
        this.set({ error: targetLostText(p), notice: '' });
      }),
    ];

    this.sendHandoverRequests(0);

    // Settings are written back on every change, and once now.
    for (const key of SETTING_FIELDS) writeSetting(this.storage, key, this.state[key] as never);
    const unsubscribe = this.store.subscribe((s, prev) => {
      for (const key of SETTING_FIELDS) if (s[key] !== prev[key]) writeSetting(this.storage, key, s[key] as never);
      this.controlLoop();
    });

    void this.refreshOcrLangs();
    this.host.invoke('os_info').then(
      (info) => {
        this.log(`[os] build ${String(info?.build)}, windows 11 = ${String(info?.is_windows_11)}`);
        this.set({ isWindows11: info?.is_windows_11 === true });
      },
      () => {},
    );

    this.stopFns = [
      ...offs,
      unsubscribe,
      () => this.handoverTimer.cancel(),
      () => this.realtime.dispose(),
    ];
    return () => this.stop();
  }

  stop(): void {
    for (const fn of this.stopFns) fn();
    this.stopFns = [];
    if (this.loopKey !== '') this.host.invoke('stop_realtime').catch(() => {});
    this.loopKey = '';
  }

  private sendHandoverRequests(attempt: number): void {
    for (const [request, answer] of HANDOVER) {
      if (attempt === 0 || !this.answered.has(answer)) this.host.emitTo('main', request, {}).catch(() => {});
    }
    if (attempt < HANDOVER_RETRY_MS.length) {
      this.handoverTimer.arm(HANDOVER_RETRY_MS[attempt], () => {
        if (HANDOVER.some(([, answer]) => !this.answered.has(answer))) this.sendHandoverRequests(attempt + 1);
      });
    }
  }

  // ---- host loop ------------------------------------------------------------------

  /** Restarts or stops the host's polling loop whenever what it depends on changes. */
  private controlLoop(): void {
    const s = this.state;
    const noPack = hasNoLocalPack(s.ocrLangs, s.sourceLang);
    const key = JSON.stringify([s.realtime.on, s.realtime.paused, s.region, s.sourceLang, noPack]);
    if (key === this.loopKey) return;
    const first = this.loopKey === '';
    this.loopKey = key;
    if (first && !s.realtime.on) return;
    const region = s.region;
    const shouldRun = s.realtime.on && !s.realtime.paused && region !== null && !noPack;
    // Messages reach the host in the order they are posted, so no need to wait for the stop.
    this.host.invoke('stop_realtime').catch(() => {});
    if (shouldRun) {
      this.host.invoke('start_realtime', { ...region, lang: s.sourceLang }).catch(() => {});
      this.realtime.armIdle();
    }
  }

  // ---- region selection -----------------------------------------------------------

  enterSelection(): void {
    this.set({
      quickOpen: false,
      translation: null,
      ocr: null,
      error: '',
      allKnown: false,
      suspect: null,
      correctionOpen: false,
      correctionText: '',
      lastSkipped: null,
      selecting: true,
    });
    this.realtime.selectionStarted();
  }

  cancelSelection(): void {
    this.set({ selecting: false });
  }

  /** Mouse up on the selection layer, with the dragged rectangle in CSS pixels or none. */
  finishSelection(rect: { left: number; top: number; width: number; height: number } | null, viewport: { width: number; height: number }): void {
    this.set({ selecting: false });
    if (!rect || rect.width < MIN_SELECTION_PX || rect.height < MIN_SELECTION_PX) return;
    if (!(viewport.width > 0 && viewport.height > 0)) return;
    const region: RegionFrac = {
      fx: rect.left / viewport.width,
      fy: rect.top / viewport.height,
      fw: rect.width / viewport.width,
      fh: rect.height / viewport.height,
    };
    this.set({ region });
    const seq = ++this.selectionSeq;
    this.host.invoke('remember_target', { ...region }).then(
      (status) => {
        if (seq !== this.selectionSeq) return;
        this.set({ error: status?.found === true ? '' : targetLostText(status?.state) });
      },
      () => {
        if (seq === this.selectionSeq) this.set({ error: TARGET_LOST_TEXT });
      },
    );
  }

  // ---- translation ----------------------------------------------------------------

  onF9(): Promise<void> {
    if (this.state.realtime.on) {
      this.realtime.togglePause();
      return Promise.resolve();
    }
    return this.oneShot.translateSelection();
  }

  translateSelection(): Promise<void> {
    return this.oneShot.translateSelection();
  }

  toggleRealtime(): void {
    const s = this.state;
    if (s.realtime.on) {
      this.realtime.turnOff();
      this.set({ notice: '' });
      return;
    }
    if (!s.region) return;
    if (hasNoLocalPack(s.ocrLangs, s.sourceLang)) {
      this.set({ notice: NO_REALTIME_TEXT });
      return;
    }
    this.set({ translation: null, ocr: null, error: '', allKnown: false, suspect: null });
    this.realtime.turnOn();
  }

  readAgain(): Promise<void> {
    return this.oneShot.readWithVision();
  }

  openCorrection(): void {
    this.set({ correctionOpen: true, correctionText: this.state.ocr?.text ?? '' });
  }

  setCorrectionText(text: string): void {
    this.set({ correctionText: text });
  }

  closeCorrection(): void {
    this.set({ correctionOpen: false });
  }

  submitCorrection(): Promise<void> {
    return this.oneShot.submitCorrection();
  }

  // ---- settings -------------------------------------------------------------------

  setSourceLang(lang: string): void {
    if (lang === this.state.sourceLang) return;
    this.set({ sourceLang: lang });
    this.realtime.languagesChanged();
  }

  setTargetLang(lang: string): void {
    if (lang === this.state.targetLang) return;
    this.set({ targetLang: lang });
    this.realtime.languagesChanged();
  }

  setDisplayMode(mode: DisplayMode): void {
    this.set({ displayMode: mode });
  }

  toggleSuppress(): void {
    this.set({ suppress: !this.state.suppress });
  }

  toggleVision(): void {
    this.set({ visionMode: !this.state.visionMode });
  }

  setAppearance(partial: Partial<OverlayAppearance>): void {
    this.set({ appearance: { ...this.state.appearance, ...partial } });
  }

  setSubOpacity(v: number): void {
    this.set({ subOpacity: v });
  }

  setSubFont(size: SubtitleSize): void {
    this.set({ subFont: size });
  }

  toggleSubHidden(): void {
    this.set({ subHidden: !this.state.subHidden });
  }

  toggleHideRegionSub(): void {
    this.set({ hideRegionSub: !this.state.hideRegionSub });
  }

  setSubPos(pos: SubtitleAnchor): void {
    this.set({ subPos: { fx: Math.min(1, Math.max(0, pos.fx)), fy: Math.min(1, Math.max(0, pos.fy)) } });
  }

  resetSubPos(): void {
    this.set({ subPos: { ...DEFAULT_SUBTITLE_ANCHOR } });
  }

  // ---- toolbar and host windows ---------------------------------------------------

  async refreshOcrLangs(): Promise<void> {
    try {
      this.set({ ocrLangs: readLanguageTags(await this.host.invoke('ocr_available_languages')) ?? [] });
    } catch {
      this.set({ ocrLangs: [] });
    }
  }

  async recheckOcrLangs(): Promise<void> {
    await this.refreshOcrLangs();
    this.set({ notice: RECHECKED_NOTICE });
  }

  openLanguageSettings(): void {
    this.windows.openUrl(WINDOWS_LANGUAGE_SETTINGS_URL).catch(() => {});
    this.set({ notice: ADD_LANGUAGE_NOTICE });
  }

  openMainWindow(): void {
    this.windows.showMain().catch(() => {});
  }

  hideOverlay(): void {
    this.windows.hideOverlay().catch(() => {});
  }

  setCollapsed(collapsed: boolean): void {
    this.set({ collapsed });
  }

  toggleQuick(): void {
    this.set({ quickOpen: !this.state.quickOpen });
  }

  setToolbarPos(x: number, y: number): void {
    this.set({ toolbarPos: { x, y } });
  }

  setToolbarDragging(dragging: boolean): void {
    this.set({ toolbarDragging: dragging });
  }

  setSubDragging(dragging: boolean): void {
    this.set({ subDragging: dragging });
  }
}

/** The toolbar clamp while dragging: inside the page, the foot 40 px above its bottom. */
export function clampToolbar(
  x: number,
  y: number,
  page: { width: number; height: number },
  collapsed: boolean,
): { x: number; y: number } {
  const w = collapsed ? BUBBLE_SIZE : TOOLBAR_WIDTH;
  return {
    x: Math.min(Math.max(0, page.width - w), Math.max(0, x)),
    y: Math.min(Math.max(0, page.height - TOOLBAR_DRAG_FOOT), Math.max(0, y)),
  };
}
