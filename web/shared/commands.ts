// Every command of the host, by name, with what it takes and what it answers. `invoke`
// in host.ts is typed by this table, so a misspelt name or a missing argument fails the
// build. Argument keys are camelCase, as the pages send them; answer fields are
// snake_case, as the host writes them. An answer is what the host promises; callers still
// check it before use, since a bridge can deliver anything: the readers at the end are the
// one check of an answer that more than one page reads.
import { isRecord, textOf } from './json';

// ---- records ------------------------------------------------------------------------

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

/** Whether the program starts with the desktop session (an XDG autostart entry). */
export interface AutostartStatus {
  supported: boolean;
  enabled: boolean;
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

export type PackInstallStatus =
  | 'unknown_key'
  | 'unsupported'
  | 'already_installed'
  | 'busy'
  | 'installed'
  | 'installed_not_ready'
  | 'cancelled'
  | 'timeout'
  | 'failed';

export interface PackInstallResult {
  status: PackInstallStatus;
  engine_ready: boolean;
}

// ---- arguments ----------------------------------------------------------------------

/** A missing key and null both mean "none" to the host. */
type Optional<T> = T | null;

export interface TranslateArgs {
  text: string;
  sourceLang: string;
  /** "th" when none is sent. */
  targetLang?: Optional<string>;
  /** The access token; without one the host rejects with "auth". */
  jwt?: Optional<string>;
  gameContext?: Optional<string>;
  /** The glossary lines, one "source → target (note)" a line. */
  glossary?: Optional<string>;
  context?: ContextLine[];
  honorific?: boolean;
}

type NoArgs = Record<string, never>;
type WithLang = RegionFrac & { lang?: Optional<string> };

// ---- the table ----------------------------------------------------------------------

interface Command<Args, Answer> {
  args: Args;
  answer: Answer;
}

export interface HostCommands {
  ping: Command<NoArgs, string>;
  os_info: Command<NoArgs, OsInfo>;
  log_info: Command<NoArgs, LogInfo>;
  /** Answers the log directory it opened. */
  open_log_dir: Command<NoArgs, string>;
  update_support: Command<NoArgs, UpdateSupport>;
  autostart_status: Command<NoArgs, AutostartStatus>;
  set_autostart: Command<{ enabled: boolean }, AutostartStatus>;
  check_for_update: Command<NoArgs, UpdateCheckResult>;
  overlay_visible: Command<NoArgs, boolean>;
  set_overlay_visible: Command<{ visible: boolean }, null>;
  set_interactive_regions: Command<{ regions: RegionInput[] }, null>;
  remember_target: Command<RegionFrac, TargetStatus>;
  ocr_screen_region_frac: Command<WithLang, OcrResult>;
  ocr_image_file: Command<{ path: string; lang?: Optional<string> }, OcrResult>;
  ocr_vision_region: Command<RegionFrac & { jwt?: Optional<string> }, VisionResult>;
  /** The recognizer languages as OCR tags ("en-US", "zh-Hans-CN"). */
  ocr_available_languages: Command<NoArgs, string[]>;
  ocr_packs_status: Command<NoArgs, OcrPacksStatus>;
  install_ocr_pack: Command<{ key: string }, PackInstallResult>;
  start_realtime: Command<WithLang, null>;
  stop_realtime: Command<NoArgs, null>;
  translate_text: Command<TranslateArgs, TranslateResult>;
  translator_stats: Command<NoArgs, TranslatorStats>;
}

export type CommandName = keyof HostCommands;
export type CommandArgs<K extends CommandName> = HostCommands[K]['args'];
export type CommandAnswer<K extends CommandName> = HostCommands[K]['answer'];

/** The argument list of a call: the object may be left out when no key of it is required. */
export type CommandArgList<K extends CommandName> = Record<never, never> extends CommandArgs<K>
  ? [args?: CommandArgs<K>]
  : [args: CommandArgs<K>];

// ---- answer readers -----------------------------------------------------------------

/** A `translate_text` answer; a malformed one reads as an empty text for the languages asked. */
export function readTranslateResult(v: unknown, sourceLang: string, targetLang: string): TranslateResult {
  const r = isRecord(v) ? v : {};
  return {
    text: textOf(r.text),
    provider: textOf(r.provider),
    cached: r.cached === true,
    source_lang: typeof r.source_lang === 'string' ? r.source_lang : sourceLang,
    target_lang: typeof r.target_lang === 'string' ? r.target_lang : targetLang,
  };
}

/** An `ocr_available_languages` answer: its tags, or null for anything but a list. */
export function readLanguageTags(v: unknown): string[] | null {
  return Array.isArray(v) ? v.filter((t): t is string => typeof t === 'string') : null;
}

const isCount = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v >= 0;

/** A `translator_stats` answer, or null when either count is missing or no count. */
export function readTranslatorStats(v: unknown): TranslatorStats | null {
  return isRecord(v) && isCount(v.hits) && isCount(v.misses) ? { hits: v.hits, misses: v.misses } : null;
}
