// The OCR engine and its installable language packs. The host keeps a running install and
// its last result, so a reopened page picks both up again from the status.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useInFlight } from '../core/useInFlight';
import { cn } from '../../shared/cn';
import { Badge, Button, SettingRow } from '../components';
import { useAppStore } from '../core/appStore';
import type { OcrPacksStatus } from '../../shared/commands';
import { fetchPacksStatus, installPack } from './hostCalls';
import { PACK_READY_TEXT, formatElapsed, installNote, ocrEngineTexts, packName, packStatusText } from './texts';
import { SettingsCard } from './SettingsCard';

export const PACK_POLL_MS = 1000;

export function OcrSection() {
  const ocrLangs = useAppStore((s) => s.ocrLangs);
  const refreshOcrLangs = useAppStore((s) => s.refreshOcrLangs);
  const [status, setStatus] = useState<OcrPacksStatus | null>(null);
  const [ownKey, setOwnKey] = useState<string | null>(null);
  const [message, setMessage] = useState('');
  const [seen, setSeen] = useState<ReadonlySet<string>>(new Set());
  // Only the newest answer counts: a slow one must not overwrite a later status.
  const asked = useRef(0);

  const refresh = useCallback(async () => {
    const n = ++asked.current;
    const s = await fetchPacksStatus();
    if (s && n === asked.current) setStatus(s);
  }, []);

  useEffect(() => {
    void refreshOcrLangs();
    void refresh();
  }, [refresh, refreshOcrLangs]);

  const installingKey = status?.installing_key ?? ownKey;
  const elapsed = status?.installing_secs ?? 0;

  useEffect(() => {
    if (!installingKey) return;
    const t = setInterval(() => void refresh(), PACK_POLL_MS);
    return () => clearInterval(t);
  }, [installingKey, refresh]);

  const installed = (key: string) =>
    seen.has(key) || (status?.packs.some((p) => p.key === key && p.installed) ?? false);

  const [install] = useInFlight(async (key: string) => {
    if (installingKey) return;
    setOwnKey(key);
    setMessage('');
    const result = (await installPack(key)) ?? 'failed';
    setMessage(packStatusText(result));
    if (result === 'installed' || result === 'already_installed') {
      setSeen((s) => new Set(s).add(key));
      void refreshOcrLangs();
    }
    setOwnKey(null);
    void refresh();
  });

  let packMessage = message;
  if (status?.last_key)
    packMessage = installed(status.last_key) ? PACK_READY_TEXT : message || packStatusText(status.last_status);

  const packKeys = new Set(status?.packs.map((p) => p.key.toLowerCase()) ?? []);
  const others = ocrLangs.filter((l) => !packKeys.has(l.toLowerCase()));
  const installedCount = status ? status.packs.filter((p) => installed(p.key)).length : 0;
  const texts = ocrEngineTexts();

  return (
    <SettingsCard>
      <SettingRow label="เอนจิน" hint={texts.engineHint}>
        <Badge variant="success">{texts.engine}</Badge>
      </SettingRow>
      <SettingRow label="ภาษาที่อ่านได้" hint={packMessage || texts.packsHint}>
        <span data-testid="pack-count" className="text-sm tabular-nums text-ol-tx">
          {status ? `${installedCount}/${status.packs.length}` : 'กำลังตรวจสอบ…'}
        </span>
      </SettingRow>
      {status && (
        <div className="pb-4">
          <ul className="flex flex-col gap-1.5">
            {status.packs.map((p) => {
              const done = installed(p.key);
              return (
                <li
                  key={p.key}
                  data-testid="pack-row"
                  className="flex h-12 items-center justify-between gap-3 rounded-xl border border-ol-line bg-black/20 px-3"
                >
                  <div className="flex min-w-0 items-center gap-2.5">
                    <Badge variant="muted" size="sm" className={cn('font-mono', !done && 'opacity-50')}>
                      {p.key}
                    </Badge>
                    <span className="text-[13px] text-ol-tx">{packName(p.key)}</span>
                  </div>
                  {done ? (
                    <span className="text-xs text-ol-green">ติดตั้งแล้ว</span>
                  ) : (
                    status.supported && (
                      <Button
                        variant="secondary"
                        size="sm"
                        disabled={installingKey !== null}
                        onClick={() => void install(p.key)}
                      >
                        {installingKey === p.key ? 'กำลังติดตั้ง' : 'ติดตั้ง'}
                      </Button>
                    )
                  )}
                </li>
              );
            })}
          </ul>
          {installingKey && (
            <div
              data-testid="pack-installing"
              className="mt-3 rounded-xl border border-ol-indigo/25 bg-ol-indigo/[0.06] px-3 py-2.5"
            >
              <div className="flex items-center justify-between gap-3 text-[13px]">
                <span className="text-ol-tx">กำลังติดตั้ง {packName(installingKey)}</span>
                <span className="text-xs tabular-nums text-ol-tx2">{formatElapsed(elapsed)}</span>
              </div>
              <div className="mt-2 h-1.5 overflow-hidden rounded-full bg-white/[0.06]">
                <div className="ol-grad h-full w-1/3 animate-pulse rounded-full" />
              </div>
              <p className="mt-2 text-xs text-ol-tx2">{installNote(status.timeout_secs)}</p>
            </div>
          )}
          {others.length > 0 && (
            <div className="mt-3 flex flex-wrap items-center gap-1.5">
              <span className="text-xs text-ol-tx2">อื่นๆ ในเครื่อง</span>
              {others.map((l) => (
                <Badge key={l} variant="muted" size="sm" className="font-mono">
                  {l}
                </Badge>
              ))}
            </div>
          )}
          <p className="mt-3 text-xs text-ol-tx3">{texts.packsNote}</p>
        </div>
      )}
    </SettingsCard>
  );
}
