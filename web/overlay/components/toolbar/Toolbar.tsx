import { Crosshair, Settings2, Sparkles } from 'lucide-react';
import { Chip } from '../../../shared/components/Chip';
import { Row } from '../../../shared/components/Row';
import { LANGUAGE_SHORT_LABELS, SOURCE_LANGUAGES, TARGET_LANGUAGES } from '../../../shared/languages';
import { TOOLBAR_WIDTH } from '../../engine/constants';
import { hasNoLocalPack } from '../../engine/state';
import { useController, useOverlay } from '../context';
import { DISPLAY_MODES } from '../displayModes';
import { ResultArea } from '../ResultArea';
import { CollapsedBubble } from './CollapsedBubble';
import { NoPackNotice } from './NoPackNotice';
import { QuickPanel } from './QuickPanel';
import { ToolbarHeader } from './ToolbarHeader';
import { ToolbarSwitches } from './ToolbarSwitches';

/** The floating control panel of the overlay, or its bubble while collapsed. */
export function Toolbar() {
  const ctl = useController();
  const collapsed = useOverlay((s) => s.collapsed);
  const pos = useOverlay((s) => s.toolbarPos);
  const opacity = useOverlay((s) => s.appearance.opacity);
  const region = useOverlay((s) => s.region);
  const busy = useOverlay((s) => s.busy);
  const sourceLang = useOverlay((s) => s.sourceLang);
  const targetLang = useOverlay((s) => s.targetLang);
  const quickOpen = useOverlay((s) => s.quickOpen);
  const mode = useOverlay((s) => s.displayMode);
  const noPack = useOverlay((s) => hasNoLocalPack(s.ocrLangs, s.sourceLang));
  const notice = useOverlay((s) => s.notice);

  if (collapsed) return <CollapsedBubble />;

  return (
    <div
      data-testid="toolbar"
      className="ol-interactive ol-card-text pointer-events-auto absolute flex flex-col overflow-hidden rounded-[15px] border border-ol-indigo/30 shadow-[0_24px_60px_rgba(0,0,0,0.55)] backdrop-blur-[20px]"
      style={{ left: pos.x, top: pos.y, width: TOOLBAR_WIDTH, background: `rgba(8,13,28,${opacity})` }}
    >
      <ToolbarHeader />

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

        <ToolbarSwitches />
      </div>

      {noPack && <NoPackNotice />}
      {notice !== '' && (
        <div
          data-testid="notice"
          className="mx-3.5 mb-2 rounded-md border border-ol-line2 px-2 py-1 text-[11px] text-ol-tx2"
        >
          {notice}
        </div>
      )}
      {quickOpen && <QuickPanel />}
      <ResultArea />
    </div>
  );
}
