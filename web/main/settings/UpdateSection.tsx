// The update check and the download's progress, only on builds that update themselves.
import { useEffect, useState } from 'react';
import { useInFlight } from '../core/useInFlight';
import { host } from '../../shared/host';
import { Button, Section, SettingRow } from '../components';
import type { UpdateSupport } from '../../shared/commands';
import { UPDATE_EVENTS, type UpdateProgress } from '../../shared/events';
import { checkForUpdate, fetchUpdateSupport, readProgress } from './hostCalls';
import { UPDATE_DONE_TEXT, UPDATE_FAILED_TEXT, progressText, updateCheckText } from './texts';
import { SettingsCard } from './SettingsCard';

type UpdateState = 'idle' | 'checking' | 'downloading';

// The version stays in view: a check's outcome, a failure above all, is read beside it.
export const versionHint = (version: string, message: string) =>
  message ? `ORLU ${version} · ${message}` : `ORLU ${version}`;

const BUTTON_TEXT: Readonly<Record<UpdateState, string>> = {
  idle: 'ตรวจหาอัปเดต',
  checking: 'กำลังตรวจสอบ',
  downloading: 'กำลังดาวน์โหลด',
};

export function UpdateSection() {
  const [support, setSupport] = useState<UpdateSupport | null>(null);
  const [state, setState] = useState<UpdateState>('idle');
  const [message, setMessage] = useState('');
  const [progress, setProgress] = useState<UpdateProgress | null>(null);
  const supported = support?.supported === true;

  useEffect(() => {
    void fetchUpdateSupport().then(setSupport);
  }, []);

  useEffect(() => {
    if (!supported) return;
    const offs = [
      host.listen(UPDATE_EVENTS.progress, (p) => {
        setState('downloading');
        setProgress(readProgress(p));
      }),
      host.listen(UPDATE_EVENTS.downloadDone, () => {
        setProgress(null);
        setMessage(UPDATE_DONE_TEXT);
      }),
      host.listen(UPDATE_EVENTS.error, () => {
        setState('idle');
        setProgress(null);
        setMessage(UPDATE_FAILED_TEXT);
      }),
    ];
    return () => offs.forEach((off) => off());
  }, [supported]);

  const [check] = useInFlight(async () => {
    if (state !== 'idle') return;
    setState('checking');
    setMessage('');
    const answer = await checkForUpdate();
    setMessage(updateCheckText(answer));
    // A download that began meanwhile keeps its state.
    setState((s) => (s === 'downloading' ? s : 'idle'));
  });

  if (!support || !supported) return null;
  return (
    <Section title="อัปเดต">
      <SettingsCard>
        <SettingRow label="เวอร์ชันปัจจุบัน" hint={versionHint(support.version, message)}>
          <Button variant="secondary" size="sm" disabled={state !== 'idle'} onClick={() => void check()}>
            {BUTTON_TEXT[state]}
          </Button>
        </SettingRow>
        {progress && (
          <div data-testid="update-progress" className="pb-4">
            <div className="flex items-center justify-between text-[13px]">
              <span className="text-ol-tx">กำลังดาวน์โหลด</span>
              <span className="text-xs tabular-nums text-ol-tx2">{progressText(progress)}</span>
            </div>
            <div className="mt-2 h-1.5 overflow-hidden rounded-full bg-white/[0.06]">
              {progress.percent !== null ? (
                <div
                  data-testid="update-bar"
                  className="ol-grad h-full rounded-full transition-[width] duration-200"
                  style={{ width: `${progress.percent}%` }}
                />
              ) : (
                <div data-testid="update-bar" className="ol-grad h-full w-1/3 animate-pulse rounded-full" />
              )}
            </div>
          </div>
        )}
      </SettingsCard>
    </Section>
  );
}
