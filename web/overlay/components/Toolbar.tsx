import { Crosshair, Eye, EyeOff, GripVertical, Minus, Radio, Settings2, Sparkles, X } from 'lucide-react';
import type { MouseEvent as ReactMouseEvent, ReactNode } from 'react';
import { useRef } from 'react';
import { cn } from '../../shared/cn';
import { LANGUAGE_SHORT_LABELS, SOURCE_LANGUAGES, TARGET_LANGUAGES } from '../../shared/languages';
import { Slider } from '../../shared/components/Slider';
import { Switch } from '../../shared/components/Switch';
import { clampToolbar } from '../engine/controller';
import { BUBBLE_SIZE, TOOLBAR_WIDTH } from '../engine/constants';
import { realtimeStatsLine } from '../engine/realtime';
import { hasNoLocalPack } from '../engine/state';
import type { SubtitleSize } from '../engine/types';
import { useController, useOverlay } from './context';
import { DISPLAY_MODES } from './displayModes';
import { startPointerDrag } from './drag';
import { ResultArea } from './ResultArea';

const REALTIME_TIP = 'เรียลไทม์: ตรวจจับข้อความเปลี่ยนเอง (B1 ยังไม่แปล) · F9 = พัก/ทำต่อ';
const REALTIME_TIP_NO_REGION = 'เลือกพื้นที่ก่อนเปิดเรียลไทม์';
const VISION_TIP = 'อ่านด้วย AI (Vision) แม่นกับฟอนต์ศิลป์/เนื้อหายาก/หลายภาษา · ใช้กับ F9 (ภาพนิ่ง)';

/** A press on the toolbar header or the bubble starts a drag; answers whether the pointer moved. */
function useToolbarDrag() {
  const ctl = useController();
  const moved = useRef(false);
  const begin = (e: ReactMouseEvent) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const start = ctl.state.toolbarPos;
    const offX = e.clientX - start.x;
    const offY = e.clientY - start.y;
    moved.current = false;
    ctl.setToolbarDragging(true);
    startPointerDrag({
      move: (x, y) => {
        const p = clampToolbar(x - offX, y - offY, { width: window.innerWidth, height: window.innerHeight }, ctl.state.collapsed);
        ctl.setToolbarPos(p.x, p.y);
        moved.current = true;
      },
      end: () => ctl.setToolbarDragging(false),
    });
  };
  return { begin, moved };
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex items-center gap-1.5">
      <span className="w-8 shrink-0 text-[11px] text-ol-tx3">{label}</span>
      <div className="flex flex-1 flex-wrap items-center gap-1">{children}</div>
    </div>
  );
}

function Chip({ active, onClick, title, children, className }: { active?: boolean; onClick(): void; title?: string; children: ReactNode; className?: string }) {
  return (
    <button
      type="button"
      title={title}
      aria-pressed={active}
      onClick={onClick}
      className={cn(
        'flex h-7 items-center gap-1 rounded-md border px-2 text-[12px] transition-colors',
        active ? 'ol-grad border-transparent text-white' : 'border-ol-line2 bg-white/[0.04] text-ol-tx2 hover:text-ol-tx',
        className,
      )}
    >
      {children}
    </button>
  );
}

function QuickPanel() {
  const ctl = useController();
  const appearance = useOverlay((s) => s.appearance);
  const mode = useOverlay((s) => s.displayMode);
  const subOpacity = useOverlay((s) => s.subOpacity);
  const subFont = useOverlay((s) => s.subFont);
  const hideRegionSub = useOverlay((s) => s.hideRegionSub);
  return (
    <div data-testid="quick-panel" className="mx-3.5 mb-2 flex flex-col gap-2 rounded-lg border border-ol-line bg-white/[0.03] p-2.5 text-[12px] text-ol-tx2">
      <label className="flex flex-col gap-1">
        <span className="flex justify-between">
          ความทึบพื้นหลัง <span className="font-mono">{`${Math.round(appearance.opacity * 100)}%`}</span>
        </span>
        <Slider value={appearance.opacity} min={0.2} max={0.95} onChange={(v) => ctl.setAppearance({ opacity: v })} />
      </label>
      <label className="flex flex-col gap-1">
        <span className="flex justify-between">
          ขนาดตัวอักษร <span className="font-mono">{`${appearance.fontScale.toFixed(2)}×`}</span>
        </span>
        <Slider value={appearance.fontScale} min={0.8} max={1.6} step={0.05} onChange={(v) => ctl.setAppearance({ fontScale: v })} />
      </label>
      <div className="flex items-center justify-between">
        แสดงข้อความต้นฉบับ
        <Switch checked={appearance.showSource} onChange={(v) => ctl.setAppearance({ showSource: v })} />
      </div>
      {mode === 'subtitle' && (
        <div className="mt-1 flex flex-col gap-2 border-t border-ol-line pt-2">
          <div className="text-[11px] text-ol-tx3">กล่องคำบรรยาย</div>
          <label className="flex flex-col gap-1">
            <span className="flex justify-between">
              ความทึบกล่อง <span className="font-mono">{`${Math.round(subOpacity * 100)}%`}</span>
            </span>
            <Slider value={subOpacity} min={0.4} max={1} onChange={(v) => ctl.setSubOpacity(v)} />
          </label>
          <div className="flex items-center justify-between">
            ขนาดตัวอักษร
            <div className="flex gap-1">
              {(['S', 'M', 'L'] as SubtitleSize[]).map((s) => (
                <Chip key={s} active={subFont === s} onClick={() => ctl.setSubFont(s)}>
                  {s}
                </Chip>
              ))}
            </div>
          </div>
          <div className="flex items-center justify-between">
            ซ่อนกรอบพื้นที่ตอนแปล
            <Switch checked={hideRegionSub} onChange={() => ctl.toggleHideRegionSub()} />
          </div>
          <button type="button" className="self-start rounded-md border border-ol-line2 px-2 py-1 text-ol-tx2" onClick={() => ctl.resetSubPos()}>
            รีเซ็ตตำแหน่งกล่อง
          </button>
        </div>
      )}
    </div>
  );
}

function NoPackNotice() {
  const ctl = useController();
  const signedIn = useOverlay((s) => s.token !== null);
  const win11 = useOverlay((s) => s.isWindows11);
  return (
    <div data-testid="no-pack-notice" className="mx-3.5 mb-2 rounded-lg border border-amber-400/30 bg-amber-400/5 p-2 text-[12px] text-amber-100">
      <p>
        {signedIn
          ? 'ภาษานี้ยังไม่มีชุดอ่านข้อความในเครื่อง แอปจึงใช้โหมดสำรอง (AI Vision) ให้อัตโนมัติเมื่อกด F9 อ่านได้ตามปกติ แต่ช้ากว่าเล็กน้อย'
          : 'ภาษานี้ยังไม่มีชุดอ่านข้อความในเครื่อง แอปจะอ่านให้ด้วยโหมดสำรอง (AI Vision) ซึ่งต้องเข้าสู่ระบบก่อน'}
      </p>
      <div className="mt-1.5 flex flex-wrap gap-1.5">
        {!signedIn && (
          <button type="button" className="ol-grad rounded-md px-2 py-0.5 text-white" onClick={() => ctl.openMainWindow()}>
            เปิดหน้าเข้าสู่ระบบ
          </button>
        )}
        {win11 && (
          <button type="button" className="rounded-md border border-ol-line2 px-2 py-0.5" onClick={() => ctl.openLanguageSettings()}>
            เพิ่มภาษาในการตั้งค่า
          </button>
        )}
        <button type="button" className="rounded-md border border-ol-line2 px-2 py-0.5" onClick={() => void ctl.recheckOcrLangs()}>
          ตรวจอีกครั้ง
        </button>
      </div>
    </div>
  );
}

function CollapsedBubble() {
  const ctl = useController();
  const pos = useOverlay((s) => s.toolbarPos);
  const { begin, moved } = useToolbarDrag();
  return (
    <button
      type="button"
      data-testid="toolbar-bubble"
      title="กางแถบควบคุม ORLU"
      className="ol-interactive pointer-events-auto absolute flex items-center justify-center rounded-full border border-ol-indigo/40 backdrop-blur-[20px]"
      style={{ left: pos.x, top: pos.y, width: BUBBLE_SIZE, height: BUBBLE_SIZE, background: 'rgba(8,13,28,0.82)' }}
      onMouseDown={begin}
      onClick={() => {
        if (!moved.current) ctl.setCollapsed(false);
        moved.current = false;
      }}
    >
      <img src="/icon-192.png" alt="ORLU" width={28} height={28} draggable={false} />
    </button>
  );
}

export function Toolbar() {
  const ctl = useController();
  const collapsed = useOverlay((s) => s.collapsed);
  const pos = useOverlay((s) => s.toolbarPos);
  const opacity = useOverlay((s) => s.appearance.opacity);
  const clickThrough = useOverlay((s) => s.clickThrough);
  const region = useOverlay((s) => s.region);
  const busy = useOverlay((s) => s.busy);
  const sourceLang = useOverlay((s) => s.sourceLang);
  const targetLang = useOverlay((s) => s.targetLang);
  const quickOpen = useOverlay((s) => s.quickOpen);
  const mode = useOverlay((s) => s.displayMode);
  const realtime = useOverlay((s) => s.realtime);
  const vision = useOverlay((s) => s.visionMode);
  const visionRunning = useOverlay((s) => s.visionRunning);
  const subHidden = useOverlay((s) => s.subHidden);
  const suppress = useOverlay((s) => s.suppress);
  const knownCount = useOverlay((s) => (Object.prototype.hasOwnProperty.call(s.knownWords, s.sourceLang) ? s.knownWords[s.sourceLang].size : 0));
  const noPack = useOverlay((s) => hasNoLocalPack(s.ocrLangs, s.sourceLang));
  const notice = useOverlay((s) => s.notice);
  const { begin } = useToolbarDrag();

  if (collapsed) return <CollapsedBubble />;

  const rtRunning = realtime.on && !realtime.paused && !realtime.idle;
  const stats = realtimeStatsLine(realtime);
  const stopPress = (e: ReactMouseEvent) => e.stopPropagation();
  return (
    <div
      data-testid="toolbar"
      className="ol-interactive pointer-events-auto absolute flex flex-col overflow-hidden rounded-[15px] border border-ol-indigo/30 shadow-[0_24px_60px_rgba(0,0,0,0.55)] backdrop-blur-[20px]"
      style={{ left: pos.x, top: pos.y, width: TOOLBAR_WIDTH, background: `rgba(8,13,28,${opacity})` }}
    >
      <div data-testid="toolbar-header" className="flex h-10 cursor-grab items-center gap-2 px-3" onMouseDown={begin}>
        <GripVertical size={14} className="text-ol-tx3" />
        <img src="/orlu-logo-white-128.png" alt="ORLU" style={{ height: 16 }} draggable={false} />
        <span
          data-testid="click-through-dot"
          title={clickThrough ? 'คลิกทะลุไปหน้าต่างด้านหลัง' : 'แถบกำลังรับคลิก'}
          className="h-2 w-2 rounded-full"
          style={{
            background: clickThrough ? '#34D399' : '#EC4899',
            boxShadow: clickThrough ? '0 0 8px #34D399' : '0 0 8px #EC4899',
          }}
        />
        <div className="ml-auto flex items-center gap-1">
          <button
            type="button"
            title="ยุบแถบ"
            className="rounded-md p-1 text-ol-tx2 hover:bg-white/10"
            onMouseDown={stopPress}
            onClick={() => ctl.setCollapsed(true)}
          >
            <Minus size={14} />
          </button>
          <button
            type="button"
            title="ปิดโอเวอร์เลย์ (F10)"
            className="rounded-md p-1 text-ol-tx2 hover:bg-ol-pink/20 hover:text-ol-pink"
            onMouseDown={stopPress}
            onClick={() => ctl.hideOverlay()}
          >
            <X size={14} />
          </button>
        </div>
      </div>

      <div className="flex flex-col gap-2 px-3.5 pb-2.5">
        <div className="flex gap-2">
          <button
            type="button"
            className="ol-grad flex h-9 flex-1 items-center justify-center gap-1.5 rounded-lg text-[13px] font-medium text-white"
            onClick={() => ctl.enterSelection()}
          >
            <Crosshair size={15} /> เลือกพื้นที่
          </button>
          <button
            type="button"
            disabled={!region || busy}
            className="flex h-9 flex-1 items-center justify-center gap-1.5 rounded-lg border border-ol-line2 bg-white/[0.05] text-[13px] font-medium text-ol-tx disabled:opacity-40"
            onClick={() => void ctl.translateSelection()}
          >
            <Sparkles size={15} /> แปล (F9)
          </button>
        </div>

        <Row label="จาก">
          {SOURCE_LANGUAGES.map((l) => (
            <Chip key={l} active={l === sourceLang} onClick={() => ctl.setSourceLang(l)}>
              {LANGUAGE_SHORT_LABELS[l]}
            </Chip>
          ))}
        </Row>
        <Row label="เป็น">
          {TARGET_LANGUAGES.map((l) => (
            <Chip key={l} active={l === targetLang} onClick={() => ctl.setTargetLang(l)}>
              {LANGUAGE_SHORT_LABELS[l]}
            </Chip>
          ))}
          <Chip active={quickOpen} title="ปรับหน้าตาด่วน" onClick={() => ctl.toggleQuick()} className="ml-auto">
            <Settings2 size={14} />
          </Chip>
        </Row>
        <Row label="โหมด">
          {DISPLAY_MODES.map((m) => (
            <Chip key={m.id} active={m.id === mode} title={m.label} onClick={() => ctl.setDisplayMode(m.id)}>
              <m.icon size={13} /> {m.short}
            </Chip>
          ))}
        </Row>

        <div className="flex items-center gap-2">
          <button
            type="button"
            disabled={!region}
            title={region ? REALTIME_TIP : REALTIME_TIP_NO_REGION}
            data-testid="realtime-toggle"
            onClick={() => ctl.toggleRealtime()}
            className={cn(
              'flex h-7 items-center gap-1.5 rounded-md border px-2 text-[12px] disabled:opacity-40',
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
            <span data-testid="realtime-stats" className="truncate font-mono text-[10px] text-ol-tx3">
              {stats}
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
              vision ? 'border-ol-indigo/60 bg-ol-indigo/15 text-ol-indigo-l' : 'border-ol-line2 bg-white/[0.04] text-ol-tx2',
            )}
          >
            <Sparkles size={13} className={cn(visionRunning && 'animate-pulse')} /> เนื้อหายาก (Vision)
          </button>
          {vision && (
            <span className="text-[11px] text-ol-tx3">{visionRunning ? 'กำลังอ่าน…' : 'กด F9 แปลทีละภาพ · เรียลไทม์ใช้ OCR ปกติ'}</span>
          )}
        </div>

        {mode === 'subtitle' && (
          <div className="flex items-center gap-2">
            <Chip onClick={() => ctl.toggleSubHidden()} title={subHidden ? 'แสดงกล่องคำบรรยาย' : 'ซ่อนกล่องคำบรรยายชั่วคราว'}>
              {subHidden ? <EyeOff size={13} /> : <Eye size={13} />}
              {subHidden ? 'แสดงกล่อง' : 'ซ่อนกล่อง'}
            </Chip>
            <span className="text-[11px] text-ol-tx3">ลากกล่องที่แถบจับด้านบน</span>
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
              suppress ? 'border-ol-green/50 bg-ol-green/10 text-ol-green' : 'border-ol-line2 bg-white/[0.04] text-ol-tx2',
            )}
          >
            {suppress ? <Eye size={13} /> : <EyeOff size={13} />} ซ่อนคำที่รู้แล้ว
          </button>
          {knownCount > 0 && <span className="text-[11px] text-ol-tx3">{`รู้แล้ว ${knownCount} คำ`}</span>}
        </div>
      </div>

      {noPack && <NoPackNotice />}
      {notice !== '' && (
        <div data-testid="notice" className="mx-3.5 mb-2 rounded-md border border-ol-line2 px-2 py-1 text-[11px] text-ol-tx2">
          {notice}
        </div>
      )}
      {quickOpen && <QuickPanel />}
      <ResultArea />
    </div>
  );
}
