// Starting with the session. On Linux that is an XDG autostart entry the host writes and
// removes; elsewhere the option is not offered yet.
import { useEffect, useState } from 'react';
import { Switch } from '../../shared/components/Switch';
import { onWindows } from '../../shared/desktop';
import type { AutostartStatus } from '../../shared/commands';
import { Badge, SettingRow } from '../components';
import { fetchAutostart, setAutostart } from './hostCalls';
import { SettingsCard } from './SettingsCard';

export const AUTOSTART_ENTRY = '~/.config/autostart/orlu.desktop';

function SessionEntry() {
  const [status, setStatus] = useState<AutostartStatus | null>(null);
  const [error, setError] = useState('');

  useEffect(() => {
    void fetchAutostart().then(setStatus);
  }, []);

  const change = async (enabled: boolean) => {
    const r = await setAutostart(enabled);
    if (typeof r === 'string') setError(`ตั้งค่าไม่สำเร็จ: ${r}`);
    else {
      setError('');
      setStatus(r);
    }
  };

  return (
    <>
      <SettingRow label="เปิดโปรแกรมเมื่อเข้าสู่ระบบ" hint={`เริ่ม ORLU อัตโนมัติเมื่อเข้าสู่เดสก์ท็อป (${AUTOSTART_ENTRY})`}>
        {status?.supported ? (
          <Switch aria-label="เปิดโปรแกรมเมื่อเข้าสู่ระบบ" checked={status.enabled} onChange={(on) => void change(on)} />
        ) : (
          <Badge variant="muted">{status ? 'ใช้ไม่ได้บนเครื่องนี้' : 'กำลังตรวจ'}</Badge>
        )}
      </SettingRow>
      {error && (
        <p role="alert" className="pb-3 text-xs text-amber-300">
          {error}
        </p>
      )}
    </>
  );
}

export function StartupSection() {
  return (
    <SettingsCard>
      {onWindows() ? (
        <SettingRow label="เปิดโปรแกรมเมื่อเข้าระบบ Windows" hint="เริ่ม ORLU อัตโนมัติพร้อมเครื่อง (เร็วๆ นี้)">
          <Badge variant="muted">เร็วๆ นี้</Badge>
        </SettingRow>
      ) : (
        <SessionEntry />
      )}
    </SettingsCard>
  );
}
