// Everything the overlay shows, in one store the components subscribe to.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { DEFAULT_APPEARANCE, type OverlayAppearance } from '../../shared/appearance';
import type { OcrResult, RegionFrac, TranslateResult } from '../../shared/commands';
import type { RealtimeStats } from '../../shared/events';
import type { GlossaryEntry } from '../../shared/glossary';
import { languageBase } from '../../shared/languages';
import type { OverlaySettings } from './settings';
import type { OcrSuspect, Timings } from './types';

export interface RealtimeCounters {
  translated: number;
  dup: number;
  cache: number;
}

export interface RealtimeView {
  on: boolean;
  paused: boolean;
  idle: boolean;
  stats: RealtimeStats | null;
  counters: RealtimeCounters;
  current: string;
  error: string;
  translating: boolean;
  previous: string | null;
}

export interface ToolbarPosition {
  x: number;
  y: number;
}

export interface OverlayState extends OverlaySettings {
  appearance: OverlayAppearance;

  // From the host.
  ocrLangs: string[];
  isWindows11: boolean;
  clickThrough: boolean;

  // Handed over by the main window.
  token: string | null;
  gameContext: string;
  glossary: GlossaryEntry[];
  glossaryJson: string;
  honorific: boolean;
  knownWords: Record<string, Set<string>>;

  // Region selection.
  region: RegionFrac | null;
  selecting: boolean;

  // One read.
  busy: boolean;
  status: string;
  ocr: OcrResult | null;
  translation: TranslateResult | null;
  timings: Timings | null;
  error: string;
  allKnown: boolean;
  lastSkipped: string | null;
  suspect: OcrSuspect | null;
  visionRunning: boolean;
  correctionOpen: boolean;
  correctionText: string;

  realtime: RealtimeView;
  notice: string;

  // Toolbar.
  collapsed: boolean;
  quickOpen: boolean;
  toolbarPos: ToolbarPosition;
  toolbarDragging: boolean;
  subDragging: boolean;
}

export type OverlayStore = StoreApi<OverlayState>;

export const initialRealtime = (): RealtimeView => ({
  on: false,
  paused: false,
  idle: false,
  stats: null,
  counters: { translated: 0, dup: 0, cache: 0 },
  current: '',
  error: '',
  translating: false,
  previous: null,
});

export function defaultToolbarPosition(pageWidth: number): ToolbarPosition {
  return { x: Math.max(16, Math.round(pageWidth / 2 - 180)), y: 20 };
}

export function createOverlayStore(settings: OverlaySettings, pageWidth: number): OverlayStore {
  return createStore<OverlayState>(() => ({
    ...settings,
    appearance: { ...DEFAULT_APPEARANCE },
    ocrLangs: [],
    isWindows11: false,
    clickThrough: true,
    token: null,
    gameContext: '',
    glossary: [],
    glossaryJson: '',
    honorific: true,
    knownWords: {},
    region: null,
    selecting: false,
    busy: false,
    status: '',
    ocr: null,
    translation: null,
    timings: null,
    error: '',
    allKnown: false,
    lastSkipped: null,
    suspect: null,
    visionRunning: false,
    correctionOpen: false,
    correctionText: '',
    realtime: initialRealtime(),
    notice: '',
    collapsed: false,
    quickOpen: false,
    toolbarPos: defaultToolbarPosition(pageWidth),
    toolbarDragging: false,
    subDragging: false,
  }));
}

/** The source language has no on-device recognizer (an empty list counts as having one). */
export function hasNoLocalPack(ocrLangs: readonly string[], sourceLang: string): boolean {
  if (ocrLangs.length === 0) return false;
  const base = languageBase(sourceLang);
  return !ocrLangs.some((tag) => languageBase(tag) === base);
}
