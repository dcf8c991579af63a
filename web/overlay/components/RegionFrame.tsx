import { useOverlay } from './context';

const FRAME_GRADIENT = 'linear-gradient(115deg,#6366F1,#818CF8,#EC4899)';

/** The frame around the marked region, 3 px outside it. */
export function RegionFrame() {
  const region = useOverlay((s) => s.region);
  const selecting = useOverlay((s) => s.selecting);
  const hidden = useOverlay(
    (s) =>
      s.displayMode === 'subtitle' &&
      s.hideRegionSub &&
      (s.translation !== null || s.allKnown || (s.realtime.on && !s.realtime.paused)),
  );
  if (!region || selecting || hidden) return null;
  return (
    <div
      data-testid="region-frame"
      className="pointer-events-none absolute rounded-[4px]"
      style={{
        left: `calc(${region.fx * 100}% - 3px)`,
        top: `calc(${region.fy * 100}% - 3px)`,
        width: `calc(${region.fw * 100}% + 6px)`,
        height: `calc(${region.fh * 100}% + 6px)`,
      }}
    >
      <div
        className="absolute inset-0 rounded-[4px]"
        style={{
          padding: 2,
          background: FRAME_GRADIENT,
          WebkitMask: 'linear-gradient(#000 0 0) content-box, linear-gradient(#000 0 0)',
          WebkitMaskComposite: 'xor',
          mask: 'linear-gradient(#000 0 0) content-box, linear-gradient(#000 0 0)',
          maskComposite: 'exclude',
        }}
      />
      <span className="ol-grad absolute -top-5 left-0 whitespace-nowrap rounded-[3px] px-1.5 py-[1px] font-mono text-[10px] leading-[14px] text-white">
        พื้นที่ที่เลือก
      </span>
    </div>
  );
}
