import { Check } from 'lucide-react';
import { useOverlay } from './context';

/** A chip on the region saying that every word of the last read is known. */
export function AllKnownChip() {
  const region = useOverlay((s) => s.region);
  const show = useOverlay((s) => s.allKnown && !s.selecting && s.displayMode !== 'pill');
  const mode = useOverlay((s) => s.displayMode);
  if (!region || !show) return null;
  const above = mode === 'subtitle' && region.fy * window.innerHeight > 34;
  return (
    <div
      data-testid="all-known-chip"
      data-place={above ? 'above' : 'inside'}
      className="pointer-events-none absolute flex items-center gap-1.5 whitespace-nowrap rounded-full px-3 py-1 text-[12px] text-emerald-300"
      style={{
        left: `${(region.fx + region.fw / 2) * 100}%`,
        top: above ? `calc(${region.fy * 100}% - 4px)` : `calc(${region.fy * 100}% + 4px)`,
        transform: above ? 'translate(-50%, -100%)' : 'translateX(-50%)',
        background: 'rgba(5,8,18,0.85)',
      }}
    >
      <Check size={14} className="text-ol-green" />
      อ่านได้ทุกคำแล้ว · F9 = แปล
    </div>
  );
}
