// Every key that the pages keep in page storage. Both windows load from one origin and
// so share one storage: a key written by one is read by the other at its next start
// (there is no live sync through storage). A new key of either window goes here.

export const STORAGE_KEYS = {
  // Written by both windows.
  sourceLang: 'ol:sourceLang',
  targetLang: 'ol:targetLang',
  // The main window's translation settings, handed to the overlay by events.
  gameContext: 'ol:gameContext',
  honorificMode: 'ol:honorificMode',
  // The overlay's own preferences.
  displayMode: 'ol:displayMode',
  suppress: 'ol:suppress',
  visionMode: 'ol:visionMode',
  subPos: 'ol:subPos',
  subOpacity: 'ol:subOpacity',
  subFont: 'ol:subFont',
  subHidden: 'ol:subHidden',
  hideRegionSub: 'ol:hideRegionSub',
  // Written by the overlay, shown and cleared by the settings page.
  ocrSuspectCounts: 'ol:ocrSuspectCounts',
  // The main window's glossary editor: the active title (read when the window starts),
  // the category filter (empty for all) and the order of the entries.
  glossaryTitle: 'ol:glossaryTitle',
  glossaryCategory: 'ol:glossaryCategory',
  glossarySort: 'ol:glossarySort',
  // The main window's learning side: "0" turns capture from translations off.
  autoCapture: 'ol:autoCapture',
  // The main window's captures and grades that still wait for the backend, per player.
  studyQueue: 'ol:studyQueue',
  // The glossary edits that still wait for the backend, per player.
  glossaryQueue: 'ol:glossaryQueue',
} as const;

/**
 * The self-assessment step ("0" to "5") chosen for one language; it only tells apart steps
 * that select the same level, which the backend keeps.
 */
export const levelIdxKey = (lang: string) => `ol:levelIdx:${lang}` as const;

export type StorageKey = (typeof STORAGE_KEYS)[keyof typeof STORAGE_KEYS] | ReturnType<typeof levelIdxKey>;

export type PageStorage = Pick<Storage, 'getItem' | 'setItem'>;

// Without a storage given, the page's own is looked up inside the guard: a page whose
// storage is blocked throws on the lookup itself.

/** The stored text, or null when the key is missing or storage is unreadable. */
export function readStored(key: StorageKey, storage?: PageStorage): string | null {
  try {
    return (storage ?? localStorage).getItem(key);
  } catch {
    return null;
  }
}

/**
 * Stores the text; false when a full or blocked storage refused it. A caller whose state
 * holds the value anyway may ignore the answer; one for which storage is the only copy
 * must not.
 */
export function writeStored(key: StorageKey, value: string, storage?: PageStorage): boolean {
  try {
    (storage ?? localStorage).setItem(key, value);
    return true;
  } catch {
    return false;
  }
}
