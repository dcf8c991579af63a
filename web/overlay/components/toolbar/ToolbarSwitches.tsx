import { Eye, EyeOff, Radio, Sparkles } from 'lucide-react';
import { Fragment } from 'react';
import { cn } from '../../../shared/cn';
import { Chip } from '../../../shared/components/Chip';
import { realtimeStatsParts } from '../../engine/realtime';
import { useController, useOverlay } from '../context';

const REALTIME_TIP = 'เรียลไทม์: ตรวจจับข้อความเปลี่ยนเอง (B1 ยังไม่แปล) · F9 = พัก/ทำต่อ';
const REALTIME_TIP_NO_REGION = 'เลือกพื้นที่ก่อนเปิดเรียลไทม์';
const VISION_TIP = 'อ่านด้วย AI (Vision) แม่นกับฟอนต์ศิลป์/เนื้อหายาก/หลายภาษา · ใช้กับ F9 (ภาพนิ่ง)';

/** The toolbar's on/off modes: realtime, cloud reading, the caption box, skipping known lines. */
export function ToolbarSwitches() {
  const ctl = useController();
  const region = useOverlay((s) => s.region);
  const mode = useOverlay((s) => s.displayMode);
  const realtime = useOverlay((s) => s.realtime);
  const vision = useOverlay((s) => s.visionMode);
  const visionRunning = useOverlay((s) => s.visionRunning);
  const subHidden = useOverlay((s) => s.subHidden);
  const suppress = useOverlay((s) => s.suppress);
  const knownCount = useOverlay((s) =>
    Object.prototype.hasOwnProperty.call(s.knownWords, s.sourceLang) ? s.knownWords[s.sourceLang].size : 0,
  );

  const rtRunning = realtime.on && !realtime.paused && !realtime.idle;
  const stats = realtimeStatsParts(realtime);
  return (
    <>
      <div className="flex items-center gap-2">
        <button
          type="button"
          disabled={!region}
          title={region ? REALTIME_TIP : REALTIME_TIP_NO_REGION}
          data-testid="realtime-toggle"
          onClick={() => ctl.toggleRealtime()}
          className={cn(
            // Never squeezed by the stats beside it: Thai breaks "เรียลไทม์" between its syllables.
            'flex h-7 shrink-0 items-center gap-1.5 whitespace-nowrap rounded-md border px-2 text-[12px] disabled:opacity-40',
            realtime.on && realtime.paused
              ? 'border-amber-400/50 bg-amber-400/10 text-amber-300'
              : realtime.on
                ? 'border-ol-pink/50 bg-ol-pink/10 text-ol-pink'
                : 'border-ol-line2 bg-white/[0.04] text-ol-tx2',
          )}
        >
          <Radio size={13} className={cn(rtRunning && 'animate-pulse')} />
          {realtime.on && realtime.paused ? 'พัก' : 'เรียลไทม์'}
        </button>
        {stats && (
          // Every count stays readable: too long for one line, the line wraps between its
          // parts rather than cutting any of them off.
          <span data-testid="realtime-stats" className="min-w-0 text-[10px] leading-tight tabular-nums text-ol-tx2">
            {stats.map((part, i) => (
              <Fragment key={i}>
                {i > 0 && ' · '}
                <span className="whitespace-nowrap">{part}</span>
              </Fragment>
            ))}
          </span>
        )}
      </div>

      <div className="flex items-center gap-2">
        <button
          type="button"
          title={VISION_TIP}
          aria-pressed={vision}
          onClick={() => ctl.toggleVision()}
          className={cn(
            'flex h-7 items-center gap-1.5 rounded-md border px-2 text-[12px]',
            vision
              ? 'border-ol-indigo/60 bg-ol-indigo/15 text-ol-indigo-l'
              : 'border-ol-line2 bg-white/[0.04] text-ol-tx2',
          )}
        >
          <Sparkles size={13} className={cn(visionRunning && 'animate-pulse')} /> เนื้อหายาก (Vision)
        </button>
        {vision && (
          <span className="text-[11px] text-ol-tx2">
            {visionRunning ? 'กำลังอ่าน…' : 'กด F9 แปลทีละภาพ · เรียลไทม์ใช้ OCR ปกติ'}
          </span>
        )}
      </div>

      {mode === 'subtitle' && (
        <div className="flex items-center gap-2">
          <Chip onClick={() => ctl.toggleSubHidden()} title={subHidden ? 'แสดงกล่องคำบรรยาย' : 'ซ่อนกล่องคำบรรยายชั่วคราว'}>
            {subHidden ? <EyeOff size={13} /> : <Eye size={13} />}
            {subHidden ? 'แสดงกล่อง' : 'ซ่อนกล่อง'}
          </Chip>
          <span className="text-[11px] text-ol-tx2">ลากกล่องที่แถบจับด้านบน</span>
        </div>
      )}

      <div className="flex items-center gap-2">
        <button
          type="button"
          aria-pressed={suppress}
          title={suppress ? 'ปิดการข้ามบรรทัดที่รู้ครบทุกคำ' : 'เปิดการข้ามบรรทัดที่รู้ครบทุกคำ'}
          onClick={() => ctl.toggleSuppress()}
          className={cn(
            'flex h-7 items-center gap-1.5 rounded-md border px-2 text-[12px]',
            suppress
              ? 'border-ol-green/50 bg-ol-green/10 text-ol-green'
              : 'border-ol-line2 bg-white/[0.04] text-ol-tx2',
          )}
        >
          {suppress ? <Eye size={13} /> : <EyeOff size={13} />} ซ่อนคำที่รู้แล้ว
        </button>
        {knownCount > 0 && <span className="text-[11px] text-ol-tx2">{`รู้แล้ว ${knownCount} คำ`}</span>}
      </div>
    </>
  );
}
