// The host commands of the settings page. Each answers null when the host rejects or
// answers something of another shape, so the page shows "none" instead of breaking.
import { host } from '../../shared/host';
import type { LogInfo, UpdateCheckResult, UpdateProgress } from './texts';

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

export interface UpdateSupport {
  supported: boolean;
  version: string;
}

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === 'object' && v !== null && !Array.isArray(v);
const str = (v: unknown): string | null => (typeof v === 'string' ? v : null);
const count = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : null);

async function ask(cmd: string, args?: Record<string, unknown>): Promise<unknown> {
  try {
    return await host.invoke<unknown>(cmd, args);
  } catch {
    return null;
  }
}

export function readPacksStatus(v: unknown): OcrPacksStatus | null {
  if (!isObj(v) || typeof v.supported !== 'boolean' || !Array.isArray(v.packs)) return null;
  const packs = v.packs.filter(isObj).flatMap((p) => (typeof p.key === 'string' ? [{ key: p.key, installed: p.installed === true }] : []));
  return {
    supported: v.supported,
    packs,
    installing_key: str(v.installing_key),
    installing_secs: count(v.installing_secs),
    last_key: str(v.last_key),
    last_status: str(v.last_status),
    timeout_secs: count(v.timeout_secs) ?? 900,
  };
}

export const fetchPacksStatus = async () => readPacksStatus(await ask('ocr_packs_status'));

/** The status word of an install, or null without an answer. */
export async function installPack(key: string): Promise<string | null> {
  const r = await ask('install_ocr_pack', { key });
  return isObj(r) ? str(r.status) : null;
}

export async function fetchUpdateSupport(): Promise<UpdateSupport | null> {
  const r = await ask('update_support');
  return isObj(r) && typeof r.supported === 'boolean' ? { supported: r.supported, version: str(r.version) ?? '' } : null;
}

export async function checkForUpdate(): Promise<UpdateCheckResult | null> {
  const r = await ask('check_for_update');
  return isObj(r) && typeof r.status === 'string' ? { status: r.status, version: str(r.version), reason: str(r.reason) } : null;
}

export function readProgress(v: unknown): UpdateProgress | null {
  if (!isObj(v)) return null;
  const downloaded = count(v.downloaded);
  if (downloaded === null) return null;
  const percent = count(v.percent);
  return { downloaded, total: count(v.total), percent: percent === null ? null : Math.min(100, percent) };
}

export async function fetchLogInfo(): Promise<LogInfo | null> {
  const r = await ask('log_info');
  if (!isObj(r)) return null;
  return {
    dir: str(r.dir) ?? '',
    file: str(r.file) ?? '',
    exists: r.exists === true,
    bytes: count(r.bytes) ?? 0,
    last_error: str(r.last_error),
  };
}

/** Opens the log folder; answers the rejection text, or null when it opened. */
export async function openLogDir(): Promise<string | null> {
  try {
    await host.invoke('open_log_dir');
    return null;
  } catch (e) {
    return typeof e === 'string' ? e : e instanceof Error ? e.message : String(e);
  }
}
