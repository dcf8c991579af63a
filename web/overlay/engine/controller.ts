// The overlay's behaviour behind its components, composed of its parts: the hand-over with
// the main window (mainWindowLink.ts), region selection (selection.ts), the two translation
// engines (oneShot.ts, realtime.ts), the host loop (hostLoop.ts) and the stored settings
// (settings.ts). The components call the controller only.
import type { OverlayAppearance } from '../../shared/appearance';
import { readLanguageTags } from '../../shared/commands';
import { targetLostText } from '../../shared/errors';
import { EVENT_NAMES, TARGET_LOST_EVENT, type EventName } from '../../shared/events';
import type { EventHandler, EventPayload, Host, Unlisten } from '../../shared/host';
import { isRecord } from '../../shared/json';
import type { PageStorage } from '../../shared/storage';
import { realClock, realTimers, type Clock, type Timers } from './clock';
import {
  BUBBLE_SIZE,
  DEFAULT_SUBTITLE_ANCHOR,
  TOOLBAR_DRAG_FOOT,
  TOOLBAR_WIDTH,
  WINDOWS_LANGUAGE_SETTINGS_URL,
} from './constants';
import { HostLoop } from './hostLoop';
import { MainWindowLink } from './mainWindowLink';
import { OneShotEngine } from './oneShot';
import { RealtimeEngine } from './realtime';
import { RegionSelection } from './selection';
import { keepSettings, readOverlaySettings } from './settings';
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
  private readonly selection: RegionSelection;
  private readonly loop: HostLoop;
  private readonly mainWindow: MainWindowLink;
  private reporter: () => void = () => {};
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
    this.selection = new RegionSelection(this.host, this.store, () => this.realtime.selectionStarted());
    this.loop = new HostLoop(this.host, this.store, () => this.realtime.armIdle());
    this.mainWindow = new MainWindowLink({
      host: this.host,
      timers: this.timers,
      store: this.store,
      setSourceLang: (lang) => this.setSourceLang(lang),
      setTargetLang: (lang) => this.setTargetLang(lang),
      translationsChanged: () => this.realtime.cache.clear(),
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
    const on = <E extends EventName>(event: E, fn: EventHandler<EventPayload<E>>): Unlisten => host.listen(event, fn);
    const offs: Unlisten[] = [
      on(EVENT_NAMES.clickThroughChanged, (p) => {
        if (typeof p === 'boolean') this.set({ clickThrough: p });
      }),
      on(EVENT_NAMES.translateRegion, () => void this.onF9()),
      on(EVENT_NAMES.selectRegion, () => this.enterSelection()),
      on(EVENT_NAMES.realtimeOcr, (p) => this.realtime.onRealtimeText(isRecord(p) ? (p.text as string) : '')),
      on(EVENT_NAMES.realtimeStats, (p) => {
        if (isRecord(p)) this.realtime.setStats(p);
      }),
      on(TARGET_LOST_EVENT, (p) => {
        if (!this.state.realtime.on) return;
        this.realtime.turnOff();
        this.set({ error: targetLostText(p), notice: '' });
      }),
    ];
    const stopMainWindow = this.mainWindow.start();
    const stopSettings = keepSettings(this.store, this.storage);
    const unsubscribe = this.store.subscribe(() => this.loop.follow());

    void this.refreshOcrLangs();
    this.host.invoke('os_info').then(
      (info) => {
        this.log(`[os] build ${String(info?.build)}, windows 11 = ${String(info?.is_windows_11)}`);
        this.set({ isWindows11: info?.is_windows_11 === true });
      },
      () => {},
    );

    this.stopFns = [...offs, stopMainWindow, stopSettings, unsubscribe, () => this.realtime.dispose()];
    return () => this.stop();
  }

  stop(): void {
    for (const fn of this.stopFns) fn();
    this.stopFns = [];
    this.loop.stop();
  }

  // ---- region selection -----------------------------------------------------------

  enterSelection(): void {
    this.selection.enter();
  }

  cancelSelection(): void {
    this.selection.cancel();
  }

  /** Mouse up on the selection layer, with the dragged rectangle in CSS pixels or none. */
  finishSelection(
    rect: { left: number; top: number; width: number; height: number } | null,
    viewport: { width: number; height: number },
  ): void {
    this.selection.finish(rect, viewport);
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
    // The paused button reads "พัก": a click on it resumes, as F9 does.
    if (s.realtime.on && s.realtime.paused) {
      this.realtime.togglePause();
      return;
    }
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
