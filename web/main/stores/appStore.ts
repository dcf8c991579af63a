import { create } from 'zustand';
import { host } from '../../shared/host';
import { EVENT_NAMES, type OverlayAppearance } from '../../shared/events';
import {
  isOverlayVisible,
  sendGameContext,
  sendHonorificMode,
  sendOverlayAppearance,
  sendSourceLang,
  sendTargetLang,
  toggleOverlayVisible,
} from '../overlayLink';
import { useGlossaryStore } from '../glossary/glossaryStore';

export type PageId =
  | 'home'
  | 'overlay'
  | 'history'
  | 'glossary'
  | 'progress'
  | 'exercise'
  | 'recall'
  | 'practice'
  | 'settings'
  | 'account';

export interface TranslatorStats {
  hits: number;
  misses: number;
}

export const STORAGE_KEYS = {
  sourceLang: 'ol:sourceLang',
  targetLang: 'ol:targetLang',
  gameContext: 'ol:gameContext',
  honorificMode: 'ol:honorificMode',
} as const;

export const GAME_CONTEXT_MAX_UNITS = 500;
export const DEFAULT_APPEARANCE: OverlayAppearance = { opacity: 0.66, fontScale: 1, showSource: true };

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

function readStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStored(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // a full or blocked storage loses the preference, not the session's value
  }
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
export function readInitialSettings(): Pick<AppStoreState, 'sourceLang' | 'targetLang' | 'gameContext' | 'honorificMode'> {
  return {
    sourceLang: readStored(STORAGE_KEYS.sourceLang) ?? 'ja',
    targetLang: readStored(STORAGE_KEYS.targetLang) ?? 'th',
    gameContext: readStored(STORAGE_KEYS.gameContext) ?? '',
    honorificMode: readStored(STORAGE_KEYS.honorificMode) !== 'false',
  };
}

const isCount = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v >= 0;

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
      const s = await host.invoke<{ hits?: unknown; misses?: unknown }>('translator_stats');
      if (s && isCount(s.hits) && isCount(s.misses)) set({ stats: { hits: s.hits, misses: s.misses } });
    } catch {
      // unchanged
    }
  },

  refreshOcrLangs: async () => {
    try {
      const langs = await host.invoke<unknown>('ocr_available_languages');
      if (Array.isArray(langs) && langs.every((l) => typeof l === 'string')) set({ ocrLangs: langs });
    } catch {
      // unchanged
    }
  },
}));

// The overlay asks for these once when it starts; listening from module load, before
// the first render, narrows the window in which such a request finds nobody.
host.listen(EVENT_NAMES.gameContextRequest, () => quietly(sendGameContext(useAppStore.getState().gameContext)));
host.listen(EVENT_NAMES.honorificModeRequest, () => quietly(sendHonorificMode(useAppStore.getState().honorificMode)));
host.listen(EVENT_NAMES.glossaryRequest, () => useGlossaryStore.getState().pushGlossary());
