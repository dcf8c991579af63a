import { APPEARANCE_LIMITS } from '../../../shared/appearance';
import { Chip } from '../../../shared/components/Chip';
import { Slider } from '../../../shared/components/Slider';
import { Switch } from '../../../shared/components/Switch';
import type { SubtitleSize } from '../../engine/types';
import { useController, useOverlay } from '../context';

const SUBTITLE_SIZES: readonly SubtitleSize[] = ['S', 'M', 'L'];

/** Quick appearance settings under the toolbar; the caption box part only in subtitle mode. */
export function QuickPanel() {
  const ctl = useController();
  const appearance = useOverlay((s) => s.appearance);
  const mode = useOverlay((s) => s.displayMode);
  const subOpacity = useOverlay((s) => s.subOpacity);
  const subFont = useOverlay((s) => s.subFont);
  const hideRegionSub = useOverlay((s) => s.hideRegionSub);
  return (
    <div
      data-testid="quick-panel"
      className="mx-3.5 mb-2 flex flex-col gap-2 rounded-lg border border-ol-line bg-white/[0.03] p-2.5 text-[12px] text-ol-tx2"
    >
      <label className="flex flex-col gap-1">
        <span className="flex justify-between">
          ความทึบพื้นหลัง <span className="font-mono">{`${Math.round(appearance.opacity * 100)}%`}</span>
        </span>
        <Slider
          value={appearance.opacity}
          {...APPEARANCE_LIMITS.opacity}
          onChange={(v) => ctl.setAppearance({ opacity: v })}
        />
      </label>
      <label className="flex flex-col gap-1">
        <span className="flex justify-between">
          ขนาดตัวอักษร <span className="font-mono">{`${appearance.fontScale.toFixed(2)}×`}</span>
        </span>
        <Slider
          value={appearance.fontScale}
          {...APPEARANCE_LIMITS.fontScale}
          onChange={(v) => ctl.setAppearance({ fontScale: v })}
        />
      </label>
      <div className="flex items-center justify-between">
        แสดงข้อความต้นฉบับ
        <Switch checked={appearance.showSource} onChange={(v) => ctl.setAppearance({ showSource: v })} />
      </div>
      {mode === 'subtitle' && (
        <div className="mt-1 flex flex-col gap-2 border-t border-ol-line pt-2">
          <div className="text-[11px] text-ol-tx2">กล่องคำบรรยาย</div>
          <label className="flex flex-col gap-1">
            <span className="flex justify-between">
              ความทึบกล่อง <span className="font-mono">{`${Math.round(subOpacity * 100)}%`}</span>
            </span>
            <Slider value={subOpacity} min={0.4} max={1} onChange={(v) => ctl.setSubOpacity(v)} />
          </label>
          <div className="flex items-center justify-between">
            ขนาดตัวอักษร
            <div className="flex gap-1">
              {SUBTITLE_SIZES.map((s) => (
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
          <button
            type="button"
            className="self-start rounded-md border border-ol-line2 px-2 py-1 text-ol-tx2"
            onClick={() => ctl.resetSubPos()}
          >
            รีเซ็ตตำแหน่งกล่อง
          </button>
        </div>
      )}
    </div>
  );
}
