// Local storage keys of the learning pages.
export const LEARNING_STORAGE_KEYS = {
  /** "0" turns capture from translations off; anything else, or nothing, leaves it on. */
  autoCapture: 'ol:autoCapture',
  /** Followed by a language code: the chosen self-assessment step, "0" to "5". */
  levelIdxPrefix: 'ol:levelIdx:',
} as const;

export const levelIdxKey = (lang: string) => `${LEARNING_STORAGE_KEYS.levelIdxPrefix}${lang}`;
