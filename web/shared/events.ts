// Every event that crosses between the windows and the host, by one name each. The names
// live in eventNames.json, the one list the host's build reads as well (as
// `orlu::events::k<Key>`), so neither side retypes one; what each carries is written in
// wire.json beside it, from which `EventPayloads` (wire.ts) types `listen`. In short:
//   selectRegion, translated: none            translateRegion: none; the host sends it for F9
//   setSourceLang, setTargetLang: { lang }    overlayConfig: OverlayAppearance
//   clickThroughChanged: boolean, true when clicks pass through the overlay
//   authToken: { token: string | null }       gameContext: { context }
//   glossary: { terms: GlossaryEntry[] }      honorificMode: { honorific }
//   capture: CapturedTranslation              knownWords: KnownWords
//   realtimeOcr: RealtimeText                 realtimeStats: RealtimeStats
//   ...Request: {}, asks the window that holds the value to send it
// (the types are below, or beside their sanitizers: appearance.ts, glossary.ts, knownWords.ts).
import { isRecord, textOf } from './json';
import { EVENTS } from './wire';

export type { EventName, EventPayloads } from './wire';

const { targetLost, updateProgress, updateDownloadDone, updateError, ...betweenWindows } = EVENTS;

export const EVENT_NAMES = betweenWindows;

export type EventKey = keyof typeof EVENT_NAMES;

// Host events that have no key in the table above; the pages listen to them by these names.

/** The realtime loop lost its window and ended; payload: a `TargetLostState`. */
export const TARGET_LOST_EVENT = targetLost;

/** The update download: progress (UpdateProgress), the whole package received (null), and a failure with its reason code (a string). */
export const UPDATE_EVENTS = {
  progress: updateProgress,
  downloadDone: updateDownloadDone,
  error: updateError,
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
