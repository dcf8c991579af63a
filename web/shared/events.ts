// Every event that crosses between the windows and the host, by one name each.
export const EVENT_NAMES = {
  selectRegion: 'ol://select-region',
  translateRegion: 'translate-region',
  setSourceLang: 'ol://set-source-lang',
  setTargetLang: 'ol://set-target-lang',
  overlayConfig: 'ol://overlay-config',
  translated: 'ol://translated',
  clickThroughChanged: 'click-through-changed',
  authToken: 'ol://auth-token',
  authTokenRequest: 'ol://auth-token-request',
  gameContext: 'ol://game-context',
  gameContextRequest: 'ol://game-context-request',
  glossary: 'ol://glossary',
  glossaryRequest: 'ol://glossary-request',
  honorificMode: 'ol://honorific-mode',
  honorificModeRequest: 'ol://honorific-mode-request',
  capture: 'ol://capture',
  knownWords: 'ol://known-words',
  knownWordsRequest: 'ol://known-words-request',
  realtimeOcr: 'ol://realtime-ocr',
  realtimeStats: 'ol://realtime-stats',
} as const;

export type EventKey = keyof typeof EVENT_NAMES;
export type EventName = (typeof EVENT_NAMES)[EventKey];

// Payload shapes of the events above.

export interface OverlayAppearance {
  opacity: number;
  fontScale: number;
  showSource: boolean;
}

export interface GlossaryEntry {
  source: string;
  target: string;
  note: string | null;
}

export interface KnownWords {
  byLang: Record<string, string[]>;
}

export interface CapturedTranslation {
  text: string;
  translation: string;
  sourceLang: string;
  targetLang: string;
  gameContext: string;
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
