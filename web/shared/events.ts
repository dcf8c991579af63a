// Every event that crosses between the windows and the host, by one name each. The payload
// of each is noted beside it; the types are below, or beside their sanitizers
// (appearance.ts, glossary.ts, knownWords.ts).
import { isRecord, textOf } from './json';

export const EVENT_NAMES = {
  selectRegion: 'ol://select-region', // none
  translateRegion: 'translate-region', // none; the host sends it for F9
  setSourceLang: 'ol://set-source-lang', // { lang }
  setTargetLang: 'ol://set-target-lang', // { lang }
  overlayConfig: 'ol://overlay-config', // OverlayAppearance
  translated: 'ol://translated', // none
  clickThroughChanged: 'click-through-changed', // boolean: clicks pass through the overlay
  authToken: 'ol://auth-token', // { token: string | null }
  authTokenRequest: 'ol://auth-token-request', // {}
  gameContext: 'ol://game-context', // { context }
  gameContextRequest: 'ol://game-context-request', // {}
  glossary: 'ol://glossary', // { terms: GlossaryEntry[] }
  glossaryRequest: 'ol://glossary-request', // {}
  honorificMode: 'ol://honorific-mode', // { honorific }
  honorificModeRequest: 'ol://honorific-mode-request', // {}
  capture: 'ol://capture', // CapturedTranslation
  knownWords: 'ol://known-words', // KnownWords
  knownWordsRequest: 'ol://known-words-request', // {}
  realtimeOcr: 'ol://realtime-ocr', // RealtimeText
  realtimeStats: 'ol://realtime-stats', // RealtimeStats
} as const;

export type EventKey = keyof typeof EVENT_NAMES;
export type EventName = (typeof EVENT_NAMES)[EventKey];

// Host events that have no key in the table above; the pages listen to them by these names.

/** The realtime loop lost its window and ended; payload: a `TargetLostState`. */
export const TARGET_LOST_EVENT = 'ol://target-lost';

/** The update download: progress, the whole package received, and a failure with its reason code. */
export const UPDATE_EVENTS = {
  progress: 'update-progress', // UpdateProgress
  downloadDone: 'update-download-done', // null
  error: 'update-error', // the reason code, a string
} as const;

// Payload shapes.

export type TargetLostState = 'target_lost' | 'cannot_render';

export interface UpdateProgress {
  downloaded: number;
  /** Null when the download reports no size. */
  total: number | null;
  /** 0 to 100; null while the size is unknown. */
  percent: number | null;
}

export interface CapturedTranslation {
  text: string;
  /** Empty for a line whose words were all known. */
  translation: string;
  sourceLang: string;
  targetLang: string;
  gameContext: string;
}

/** A received `ol://capture` payload; null without its line or its language. */
export function capturedTranslationOf(payload: unknown): CapturedTranslation | null {
  if (!isRecord(payload) || typeof payload.text !== 'string' || typeof payload.sourceLang !== 'string') return null;
  return {
    text: payload.text,
    translation: textOf(payload.translation),
    sourceLang: payload.sourceLang,
    targetLang: textOf(payload.targetLang),
    gameContext: textOf(payload.gameContext),
  };
}

export interface RealtimeText {
  text: string;
}

export interface RealtimeStats {
  poll: number;
  skip: number;
  ocr: number;
  distance: number;
  changed: boolean;
}
