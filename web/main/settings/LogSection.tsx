import { useEffect, useState } from 'react';
import { Button, SettingRow } from '../components';
import { fetchLogInfo, openLogDir } from './hostCalls';
import type { LogInfo } from '../../shared/commands';
import { logHint } from './texts';
import { SettingsCard } from './SettingsCard';

export function LogSection() {
  const [info, setInfo] = useState<LogInfo | null>(null);
  const [openError, setOpenError] = useState('');

  useEffect(() => {
    void fetchLogInfo().then(setInfo);
  }, []);

  const open = async () => {
    const error = await openLogDir();
    setOpenError(error === null ? '' : `เปิดโฟลเดอร์ไม่สำเร็จ: ${error}`);
    const next = await fetchLogInfo();
    if (next) setInfo(next);
  };

  return (
    <SettingsCard>
      <SettingRow label="ไฟล์บันทึกการทำงาน" hint={<span className="break-all">{logHint(info)}</span>}>
        <Button variant="secondary" size="sm" onClick={() => void open()}>
          เปิดโฟลเดอร์
        </Button>
      </SettingRow>
      {openError && (
        <div role="alert" className="pb-3 text-xs text-amber-300">
          <p>{openError}</p>
          {info?.dir && (
            // Selectable, unlike the rest of the page, so it can be copied into a file manager or terminal.
            <p className="mt-1 text-ol-tx2">
              เปิดเองได้ที่{' '}
              <span data-testid="log-dir" className="select-text break-all font-mono text-ol-tx">
                {info.dir}
              </span>
            </p>
          )}
        </div>
      )}
    </SettingsCard>
  );
}
