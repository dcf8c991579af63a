// Written by tools/wire.mjs from wire.json and eventNames.json; edit those and run the tool again.
import type { OverlayAppearance } from './appearance';
import type { GlossaryEntry } from './glossary';
import type { KnownWords } from './knownWords';
import type { CapturedTranslation, RealtimeText, RealtimeStats, TargetLostState, UpdateProgress } from './events';

// ---- error kinds ----------------------------------------------------------------------

export const ERROR_KINDS = ['auth', 'network', 'quota', 'other', 'too_long', 'rate', 'busy', 'ocr_pack_missing', 'target_lost', 'cannot_render'] as const;

/** A kind a host command rejects with. */
export type ErrorKind = (typeof ERROR_KINDS)[number];

// ---- records --------------------------------------------------------------------------

export type PackInstallStatus = 'unknown_key' | 'unsupported' | 'already_installed' | 'busy' | 'installed' | 'installed_not_ready' | 'cancelled' | 'timeout' | 'failed';

/** A rectangle as fractions of the primary screen's width and height. */
export interface RegionFrac {
  fx: number;
  fy: number;
  fw: number;
  fh: number;
}

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** A rectangle of the overlay that takes clicks, in physical pixels of its window. */
export interface RegionInput {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface OcrWord {
  text: string;
  bbox: Rect;
}

export interface OcrLine {
  text: string;
  bbox: Rect;
  words: OcrWord[];
}

/** The host always sends every field; the pages also make results of their own (a cloud read, a typed correction) without the boxes. */
export interface OcrResult {
  text: string;
  lines: number;
  lang: string;
  region_id?: string;
  line_boxes?: OcrLine[];
  captured?: Rect;
}

export interface VisionResult {
  text: string;
  ms: number;
}

export interface TargetStatus {
  found: boolean;
  /** "found", "target_lost", "no_region", "no_candidate" or "cannot_render". */
  state: string;
}

/** An earlier line and its translation, sent with a realtime translation. */
export interface ContextLine {
  source: string;
  target: string;
}

export interface TranslateResult {
  text: string;
  /** "backend" or "gemini". */
  provider: string;
  cached: boolean;
  source_lang: string;
  target_lang: string;
}

export interface TranslatorStats {
  hits: number;
  misses: number;
}

export interface OsInfo {
  build: number;
  is_windows_11: boolean;
}

export interface LogInfo {
  dir: string;
  file: string;
  exists: boolean;
  bytes: number;
  last_error: string | null;
}

export interface UpdateSupport {
  supported: boolean;
  version: string;
}

/** Whether the program starts with the desktop session (an XDG autostart entry). */
export interface AutostartStatus {
  supported: boolean;
  enabled: boolean;
}

export interface UpdateCheckResult {
  status: 'up_to_date' | 'update_found' | 'busy' | 'unsupported' | 'error';
  /** Only with "update_found". */
  version: string | null;
  /** A reason code, only with "error". */
  reason: string | null;
}

export interface PackStatus {
  key: string;
  installed: boolean;
}

export interface OcrPacksStatus {
  supported: boolean;
  packs: PackStatus[];
  installing_key: string | null;
  installing_secs: number | null;
  last_key: string | null;
  last_status: string | null;
  timeout_secs: number;
}

export interface PackInstallResult {
  status: PackInstallStatus;
  engine_ready: boolean;
}

// ---- commands -------------------------------------------------------------------------

type NoArgs = Record<string, never>;

/** How the host runs a command: on its own thread at once, one reading at a time off it, on the pool for work that waits on another program, or as a task. */
export type CommandRuns = 'now' | 'in_order' | 'waiting' | 'task';

export interface HostCommands {
  ping: {
    args: NoArgs;
    answer: string;
  };
  os_info: {
    args: NoArgs;
    answer: OsInfo;
  };
  log_info: {
    args: NoArgs;
    answer: LogInfo;
  };
  /** Answers the log directory it opened. */
  open_log_dir: {
    args: NoArgs;
    answer: string;
  };
  autostart_status: {
    args: NoArgs;
    answer: AutostartStatus;
  };
  set_autostart: {
    args: {
      enabled: boolean;
    };
    answer: AutostartStatus;
  };
  update_support: {
    args: NoArgs;
    answer: UpdateSupport;
  };
  check_for_update: {
    args: NoArgs;
    answer: UpdateCheckResult;
  };
  overlay_visible: {
    args: NoArgs;
    answer: boolean;
  };
  set_overlay_visible: {
    args: {
      visible: boolean;
    };
    answer: null;
  };
  set_interactive_regions: {
    args: {
      regions: RegionInput[];
    };
    answer: null;
  };
  remember_target: {
    args: {
      fx: number;
      fy: number;
      fw: number;
      fh: number;
    };
    answer: TargetStatus;
  };
  ocr_screen_region_frac: {
    args: {
      fx: number;
      fy: number;
      fw: number;
      fh: number;
      lang?: string | null;
    };
    answer: OcrResult;
  };
  ocr_image_file: {
    args: {
      path: string;
      lang?: string | null;
    };
    answer: OcrResult;
  };
  ocr_vision_region: {
    args: {
      fx: number;
      fy: number;
      fw: number;
      fh: number;
      jwt?: string | null;
    };
    answer: VisionResult;
  };
  /** The recognizer languages as OCR tags ("en-US", "zh-Hans-CN"). */
  ocr_available_languages: {
    args: NoArgs;
    answer: string[];
  };
  ocr_packs_status: {
    args: NoArgs;
    answer: OcrPacksStatus;
  };
  install_ocr_pack: {
    args: {
      key: string;
    };
    answer: PackInstallResult;
  };
  start_realtime: {
    args: {
      fx: number;
      fy: number;
      fw: number;
      fh: number;
      lang?: string | null;
    };
    answer: null;
  };
  stop_realtime: {
    args: NoArgs;
    answer: null;
  };
  translate_text: {
    args: {
      text: string;
      sourceLang: string;
      /** "th" when none is sent. */
      targetLang?: string | null;
      /** The access token; without one the host rejects with "auth". */
      jwt?: string | null;
      gameContext?: string | null;
      /** The glossary lines, one "source → target (note)" a line. */
      glossary?: string | null;
      context?: ContextLine[];
      honorific?: boolean;
    };
    answer: TranslateResult;
  };
  translator_stats: {
    args: NoArgs;
    answer: TranslatorStats;
  };
}

export const COMMAND_RUNS: { readonly [K in keyof HostCommands]: CommandRuns } = {
  ping: 'now',
  os_info: 'now',
  log_info: 'now',
  open_log_dir: 'waiting',
  autostart_status: 'now',
  set_autostart: 'now',
  update_support: 'now',
  check_for_update: 'task',
  overlay_visible: 'now',
  set_overlay_visible: 'now',
  set_interactive_regions: 'now',
  remember_target: 'now',
  ocr_screen_region_frac: 'in_order',
  ocr_image_file: 'in_order',
  ocr_vision_region: 'task',
  ocr_available_languages: 'now',
  ocr_packs_status: 'now',
  install_ocr_pack: 'task',
  start_realtime: 'now',
  stop_realtime: 'now',
  translate_text: 'task',
  translator_stats: 'now',
};

// ---- events ---------------------------------------------------------------------------

export const EVENTS = {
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
  targetLost: 'ol://target-lost',
  updateProgress: 'update-progress',
  updateDownloadDone: 'update-download-done',
  updateError: 'update-error',
} as const;

export type EventName = (typeof EVENTS)[keyof typeof EVENTS];

/** What each event carries, by its name. */
export interface EventPayloads {
  'ol://select-region': null;
  'translate-region': null;
  'ol://set-source-lang': { lang: string };
  'ol://set-target-lang': { lang: string };
  'ol://overlay-config': OverlayAppearance;
  'ol://translated': null;
  'click-through-changed': boolean;
  'ol://auth-token': { token: string | null };
  'ol://auth-token-request': Record<string, never>;
  'ol://game-context': { context: string };
  'ol://game-context-request': Record<string, never>;
  'ol://glossary': { terms: GlossaryEntry[] };
  'ol://glossary-request': Record<string, never>;
  'ol://honorific-mode': { honorific: boolean };
  'ol://honorific-mode-request': Record<string, never>;
  'ol://capture': CapturedTranslation;
  'ol://known-words': KnownWords;
  'ol://known-words-request': Record<string, never>;
  'ol://realtime-ocr': RealtimeText;
  'ol://realtime-stats': RealtimeStats;
  'ol://target-lost': TargetLostState;
  'update-progress': UpdateProgress;
  'update-download-done': null;
  'update-error': string;
}
