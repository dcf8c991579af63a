// A pending line is committed once a frame after it showed the same text: the host reports an
// unchanged frame, or reads the same text again. Should the frames stop coming (the host loop
// stalls), it is committed once none came for REALTIME_STALL_FRAMES of the longest recent gaps
// between two frames, and not before REALTIME_STALL_MS: reading one frame can take seconds on
// a busy machine.
import type { ErrorKind } from '../../shared/errors';

// A line that ends no sentence is committed so only once it has not grown for
// REALTIME_STABLE_MS: a game that stops typing for a moment (a pause it wrote, a frame it was
// late to draw on a busy machine) shows a line that goes on.
export const REALTIME_STABLE_MS = 400;
export const REALTIME_STALL_MS = 3000;
export const REALTIME_STALL_FRAMES = 3;
export const REALTIME_FRAME_HISTORY = 4;
// A longer line that holds the pending one with at most this share of its characters read
// differently is the same line grown: the OCR misreads a glyph now and then, and drops or
// adds the speaker's name before it.
export const REALTIME_GROWTH_DISTANCE = 0.25;
export const REALTIME_DIVERGE_FRAMES = 2;
export const REALTIME_DUP_DISTANCE = 0.15;
export const REALTIME_CONTEXT_LINES = 3;
export const REALTIME_CACHE_SIZE = 400;
export const REALTIME_MIN_INTERVAL_MS = 1500;
export const REALTIME_IDLE_MS = 10000;
export const REALTIME_PAUSE_ERRORS: readonly ErrorKind[] = ['quota', 'auth'];
export const REALTIME_MAX_FAILURES = 5;
export const REALTIME_TIMEOUT_MS = 9000;
// After a run of failures has paused realtime (the backend or the network away), the line that
// failed last is tried again this often; the first success resumes.
export const REALTIME_RECOVERY_MS = 5000;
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
