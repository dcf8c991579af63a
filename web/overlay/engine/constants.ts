export const REALTIME_STABLE_MS = 400;
export const REALTIME_MIN_COMMIT_LENGTH = 2;
export const REALTIME_DIVERGE_FRAMES = 2;
export const REALTIME_DUP_DISTANCE = 0.15;
export const REALTIME_CONTEXT_LINES = 3;
export const REALTIME_CACHE_SIZE = 400;
export const REALTIME_MIN_INTERVAL_MS = 1500;
export const REALTIME_IDLE_MS = 10000;
export const REALTIME_PAUSE_ERRORS: readonly string[] = ['quota', 'auth'];
export const REALTIME_MAX_FAILURES = 5;
export const REALTIME_TIMEOUT_MS = 9000;
export const PREVIOUS_LINE_WINDOW_MS = 1500;
export const PREVIOUS_LINE_SHOW_MS = 2000;

export const REGION_REPORT_MS = 400;
export const MIN_SELECTION_PX = 8;

export const TOOLBAR_WIDTH = 360;
export const BUBBLE_SIZE = 52;
export const TOOLBAR_DRAG_FOOT = 40;

export const SUBTITLE_FONT_SIZES = { S: 18, M: 24, L: 32 } as const;
export const DEFAULT_SUBTITLE_ANCHOR = { fx: 0.5, fy: 0.85 } as const;
export const FADE_MS = 180;

export const WINDOWS_LANGUAGE_SETTINGS_URL = 'ms-settings:regionlanguage-adddisplaylanguage';
