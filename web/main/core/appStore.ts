import { create } from 'zustand';
import { DEFAULT_APPEARANCE, type OverlayAppearance } from '../../shared/appearance';
import { readLanguageTags, readTranslatorStats, type TranslatorStats } from '../../shared/commands';
import { EVENT_NAMES } from '../../shared/events';
import { host } from '../../shared/host';
import { DEFAULT_SOURCE_LANGUAGE, DEFAULT_TARGET_LANGUAGE } from '../../shared/languages';
import { readStored, STORAGE_KEYS, writeStored } from '../../shared/storage';
import {
  isOverlayVisible,
  sendGameContext,
  sendHonorificMode,
  sendOverlayAppearance,
  sendSourceLang,
  sendTargetLang,
  toggleOverlayVisible,
} from './overlayLink';

/**
 * The main window's page ids, under names that say what each page opens. Four ids keep
 * the names the window has always used: `glossary` opens the vocabulary page, `exercise`
 * the sentence practice, `practice` the exercises and `recall` the review.
 */
export const PAGE = {
  home: 'home',
  overlay: 'overlay',
  history: 'history',
  vocabulary: 'glossary',
  progress: 'progress',
  sentencePractice: 'exercise',
  review: 'recall',
  exercises: 'practice',
  settings: 'settings',
  account: 'account',
} as const;

export type PageId = (typeof PAGE)[keyof typeof PAGE];

export const GAME_CONTEXT_MAX_UNITS = 500;

export interface AppStoreState {
  page: PageId;
  sourceLang: string;
  targetLang: string;
  gameContext: string;
  honorificMode: boolean;
  learnLang: string | null;
  overlayRunning: boolean;
  cfg: OverlayAppearance;
  stats: TranslatorStats;
  ocrLangs: string[];
  setPage(page: PageId): void;
  setSourceLang(lang: string): void;
  setTargetLang(lang: string): void;
  setGameContext(context: string): void;
  setHonorificMode(honorific: boolean): void;
  setLearnLang(lang: string | null): void;
  refreshRunning(): Promise<void>;
  toggleOverlay(): Promise<void>;
  setCfg(partial: Partial<OverlayAppearance>): void;
  refreshStats(): Promise<void>;
  refreshOcrLangs(): Promise<void>;
}

// Sends to the other window are background work: a failure there must not surface
// as an unhandled rejection of a settings click.
const quietly = (p: Promise<unknown>) => {
  p.catch(() => {});
};

/**
 * The first `max` UTF-16 units of `text`, one fewer when the cut would split a
 * surrogate pair (a lone half is not valid text and the host rejects it).
 */
export function cutToUnits(text: string, max: number): string {
  if (text.length <= max) return text;
  let end = max;
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return text.slice(0, end);
}

/** A stored value counts whenever its key exists, the empty string included. */
export function readInitialSettings(): Pick<
  AppStoreState,
  'sourceLang' | 'targetLang' | 'gameContext' | 'honorificMode'
> {
  return {
    sourceLang: readStored(STORAGE_KEYS.sourceLang) ?? DEFAULT_SOURCE_LANGUAGE,
    targetLang: readStored(STORAGE_KEYS.targetLang) ?? DEFAULT_TARGET_LANGUAGE,
    gameContext: readStored(STORAGE_KEYS.gameContext) ?? '',
    honorificMode: readStored(STORAGE_KEYS.honorificMode) !== 'false',
  };
}

export const useAppStore = create<AppStoreState>()((set, get) => ({
  page: 'home',
  ...readInitialSettings(),
  learnLang: null,
  overlayRunning: false,
  cfg: { ...DEFAULT_APPEARANCE },
  stats: { hits: 0, misses: 0 },
  ocrLangs: [],

  setPage: (page) => set({ page }),

  setSourceLang: (lang) => {
    set({ sourceLang: lang });
    writeStored(STORAGE_KEYS.sourceLang, lang);
    quietly(sendSourceLang(lang));
  },

  setTargetLang: (lang) => {
    set({ targetLang: lang });
    writeStored(STORAGE_KEYS.targetLang, lang);
    quietly(sendTargetLang(lang));
  },

  setGameContext: (context) => {
    const cut = cutToUnits(context, GAME_CONTEXT_MAX_UNITS);
    set({ gameContext: cut });
    writeStored(STORAGE_KEYS.gameContext, cut);
    quietly(sendGameContext(cut));
  },

  setHonorificMode: (honorific) => {
    set({ honorificMode: honorific });
    writeStored(STORAGE_KEYS.honorificMode, honorific ? 'true' : 'false');
    quietly(sendHonorificMode(honorific));
  },

  setLearnLang: (lang) => set({ learnLang: lang }),

  refreshRunning: async () => {
    try {
      set({ overlayRunning: await isOverlayVisible() });
    } catch {
      // unchanged
    }
  },

  toggleOverlay: async () => {
    try {
      set({ overlayRunning: await toggleOverlayVisible() });
    } catch {
      // unchanged
    }
  },

  setCfg: (partial) => {
    const cfg = { ...get().cfg, ...partial };
    set({ cfg });
    quietly(sendOverlayAppearance(cfg));
  },

  refreshStats: async () => {
    try {
      const stats = readTranslatorStats(await host.invoke('translator_stats'));
      if (stats) set({ stats });
    } catch {
      // unchanged
    }
  },

  refreshOcrLangs: async () => {
    try {
      const ocrLangs = readLanguageTags(await host.invoke('ocr_available_languages'));
      if (ocrLangs) set({ ocrLangs });
    } catch {
      // unchanged
    }
  },
}));

// The overlay asks for these once when it starts; listening from module load, before
// the first render, narrows the window in which such a request finds nobody.
host.listen(EVENT_NAMES.gameContextRequest, () => quietly(sendGameContext(useAppStore.getState().gameContext)));
host.listen(EVENT_NAMES.honorificModeRequest, () => quietly(sendHonorificMode(useAppStore.getState().honorificMode)));
