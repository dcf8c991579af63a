// Every command of the host, by name, with what it takes and what it answers. `invoke`
// in host.ts is typed by this table, so a misspelt name or a missing argument fails the
// build. Argument keys are camelCase, as the pages send them; answer fields are
// snake_case, as the host writes them. An answer is what the host promises; callers still
// check it before use, since a bridge can deliver anything: the readers at the end are the
// one check of an answer that more than one page reads.
import { isRecord, textOf } from './json';
import type { HostCommands, TranslateResult, TranslatorStats } from './wire';

// The records, the argument keys and the answers are written once, in wire.json, from
// which wire.ts is generated for the pages and src/config/wire.hpp for the host.
export type {
  AutostartStatus,
  ContextLine,
  HostCommands,
  LogInfo,
  OcrLine,
  OcrPacksStatus,
  OcrResult,
  OcrWord,
  OsInfo,
  PackInstallResult,
  PackInstallStatus,
  PackStatus,
  Rect,
  RegionFrac,
  RegionInput,
  TargetStatus,
  TranslateResult,
  TranslatorStats,
  UpdateCheckResult,
  UpdateSupport,
  VisionResult,
} from './wire';

export type CommandName = keyof HostCommands;
export type CommandArgs<K extends CommandName> = HostCommands[K]['args'];
export type CommandAnswer<K extends CommandName> = HostCommands[K]['answer'];

export type TranslateArgs = CommandArgs<'translate_text'>;

/** The argument list of a call: the object may be left out when no key of it is required. */
export type CommandArgList<K extends CommandName> =
  Record<never, never> extends CommandArgs<K> ? [args?: CommandArgs<K>] : [args: CommandArgs<K>];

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
