import { Play, Square } from 'lucide-react';
import { APPEARANCE_LIMITS } from '../../shared/appearance';
import { Slider } from '../../shared/components/Slider';
import { Switch } from '../../shared/components/Switch';
import { Badge, Button, InfoNote, PageHeader, Section, SettingRow } from '../components';
import { useAppStore } from '../core/appStore';

export function OverlayPage() {
  const overlayRunning = useAppStore((s) => s.overlayRunning);
  const toggleOverlay = useAppStore((s) => s.toggleOverlay);
  const cfg = useAppStore((s) => s.cfg);
  const setCfg = useAppStore((s) => s.setCfg);

  return (
    <div>
      <PageHeader
        title="โอเวอร์เลย์"
        subtitle="ปรับหน้าตาแผ่นแปลที่ลอยอยู่บนหน้าจอ และเลือกพื้นที่ที่จะแปล"
        action={overlayRunning ? <Badge variant="live">กำลังแสดง</Badge> : <Badge variant="muted">ซ่อนอยู่</Badge>}
      />
      <InfoNote>
        เลือกพื้นที่ที่จะแปลและสั่งแปล ทำได้จากแถบควบคุมที่ลอยอยู่บนโอเวอร์เลย์โดยตรง (กด F10 เพื่อแสดง) หน้านี้ไว้ตั้งค่าเริ่มต้นของหน้าตาแผ่นแปล
      </InfoNote>
      <Button onClick={() => void toggleOverlay()} className="mb-6">
        {overlayRunning ? (
          <>
            <Square className="h-4 w-4" aria-hidden />
            ซ่อนโอเวอร์เลย์ (F10)
          </>
        ) : (
          <>
            <Play className="h-4 w-4" aria-hidden />
            แสดงโอเวอร์เลย์ (F10)
          </>
        )}
      </Button>

      <Section title="หน้าตาแผ่นแปล">
        <div className="rounded-2xl border border-ol-line bg-ol-panel2 px-5">
          <SettingRow label="ความทึบพื้นหลัง" hint={`${Math.round(cfg.opacity * 100)}% พื้นหลังทึบขึ้นช่วยให้อ่านง่ายบนพื้นหลังสว่าง`}>
            <Slider
              value={cfg.opacity}
              {...APPEARANCE_LIMITS.opacity}
              onChange={(opacity: number) => setCfg({ opacity })}
              className="w-48"
              aria-label="ความทึบพื้นหลัง"
            />
          </SettingRow>
          <SettingRow label="ขนาดตัวอักษร" hint={`${cfg.fontScale.toFixed(2)}× ของขนาดมาตรฐาน`}>
            <Slider
              value={cfg.fontScale}
              {...APPEARANCE_LIMITS.fontScale}
              onChange={(fontScale: number) => setCfg({ fontScale })}
              className="w-48"
              aria-label="ขนาดตัวอักษร"
            />
          </SettingRow>
          <SettingRow label="แสดงข้อความต้นฉบับ" hint="โชว์ข้อความเดิมเหนือคำแปล">
            <Switch
              checked={cfg.showSource}
              onChange={(showSource: boolean) => setCfg({ showSource })}
              aria-label="แสดงข้อความต้นฉบับ"
            />
          </SettingRow>
        </div>
      </Section>

      <Section title="ตำแหน่งและโหมด">
        <div className="rounded-2xl border border-ol-line bg-ol-panel2 px-5">
          <SettingRow label="ตำแหน่งแผ่นแปล" hint="ลากแถบควบคุมบนโอเวอร์เลย์เพื่อย้ายตำแหน่งได้โดยตรง">
            <Badge variant="success">รองรับแล้ว</Badge>
          </SettingRow>
          <SettingRow
            label="โหมดเต็มจอแบบ Exclusive"
            hint="ถ้าเล่นเกม แนะนำโหมด Borderless / Windowed เพื่อให้โอเวอร์เลย์แสดงผล"
          >
            <Badge variant="muted">ยังไม่รองรับ</Badge>
          </SettingRow>
        </div>
      </Section>
    </div>
  );
}
