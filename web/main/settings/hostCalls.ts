// The host commands of the settings page. Each answers null when the host rejects or
// answers something of another shape, so the page shows "none" instead of breaking.
import type { AutostartStatus, LogInfo, OcrPacksStatus, UpdateCheckResult, UpdateSupport } from '../../shared/commands';
import type { UpdateProgress } from '../../shared/events';
import { rejectionText } from '../../shared/errors';
import { host } from '../../shared/host';
import { isRecord, stringOrNull } from '../../shared/json';

const str = stringOrNull;
const count = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : null);

/** The answer as it arrived, or null when the host rejected: a bridge can deliver anything. */
async function answer(call: () => Promise<unknown>): Promise<unknown> {
  try {
    return await call();
  } catch {
    return null;
  }
}

export function readPacksStatus(v: unknown): OcrPacksStatus | null {
  if (!isRecord(v) || typeof v.supported !== 'boolean' || !Array.isArray(v.packs)) return null;
  const packs = v.packs
    .filter(isRecord)
    .flatMap((p) => (typeof p.key === 'string' ? [{ key: p.key, installed: p.installed === true }] : []));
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

export const fetchPacksStatus = async () => readPacksStatus(await answer(() => host.invoke('ocr_packs_status')));

/** The status word of an install, or null without an answer. */
export async function installPack(key: string): Promise<string | null> {
  const r = await answer(() => host.invoke('install_ocr_pack', { key }));
  return isRecord(r) ? str(r.status) : null;
}

export async function fetchUpdateSupport(): Promise<UpdateSupport | null> {
  const r = await answer(() => host.invoke('update_support'));
  return isRecord(r) && typeof r.supported === 'boolean'
    ? { supported: r.supported, version: str(r.version) ?? '' }
    : null;
}

/** The answer of a manual check; its status may be a word this page does not know. */
export type CheckAnswer = Omit<UpdateCheckResult, 'status'> & { status: string };

export async function checkForUpdate(): Promise<CheckAnswer | null> {
  const r = await answer(() => host.invoke('check_for_update'));
  return isRecord(r) && typeof r.status === 'string'
    ? { status: r.status, version: str(r.version), reason: str(r.reason) }
    : null;
}

export function readProgress(v: unknown): UpdateProgress | null {
  if (!isRecord(v)) return null;
  const downloaded = count(v.downloaded);
  if (downloaded === null) return null;
  const percent = count(v.percent);
  return { downloaded, total: count(v.total), percent: percent === null ? null : Math.min(100, percent) };
}

export async function fetchLogInfo(): Promise<LogInfo | null> {
  const r = await answer(() => host.invoke('log_info'));
  if (!isRecord(r)) return null;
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
    return rejectionText(e);
  }
}

const readAutostart = (r: unknown): AutostartStatus | null =>
  isRecord(r) && typeof r.supported === 'boolean' ? { supported: r.supported, enabled: r.enabled === true } : null;

export const fetchAutostart = async () => readAutostart(await answer(() => host.invoke('autostart_status')));

/** Turns the session entry on or off; answers the new status or the rejection text. */
export async function setAutostart(enabled: boolean): Promise<AutostartStatus | string> {
  try {
    return readAutostart(await host.invoke('set_autostart', { enabled })) ?? 'no answer';
  } catch (e) {
    return rejectionText(e);
  }
}
