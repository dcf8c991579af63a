import { useEffect, useRef, useState } from 'react';
import { useController } from './context';

interface Point {
  x: number;
  y: number;
}

export function rectBetween(a: Point, b: Point) {
  return { left: Math.min(a.x, b.x), top: Math.min(a.y, b.y), width: Math.abs(a.x - b.x), height: Math.abs(a.y - b.y) };
}

/** The full-page layer on which the player drags the region of the game's text. */
export function SelectionLayer() {
  const ctl = useController();
  const [drag, setDragState] = useState<{ start: Point; current: Point } | null>(null);
  // The ref sees a press even when the release arrives before the next render.
  const dragRef = useRef<{ start: Point; current: Point } | null>(null);
  const setDrag = (d: { start: Point; current: Point } | null) => {
    dragRef.current = d;
    setDragState(d);
  };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        setDrag(null);
        ctl.cancelSelection();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [ctl]);

  const rect = drag ? rectBetween(drag.start, drag.current) : null;
  return (
    <div
      data-testid="selection-layer"
      className="ol-interactive pointer-events-auto fixed inset-0 z-[1000] cursor-crosshair bg-black/30"
      onMouseDown={(e) => {
        e.preventDefault();
        const p = { x: e.clientX, y: e.clientY };
        setDrag({ start: p, current: p });
      }}
      onMouseMove={(e) => {
        const d = dragRef.current;
        if (d) setDrag({ start: d.start, current: { x: e.clientX, y: e.clientY } });
      }}
      onMouseUp={(e) => {
        const d = dragRef.current;
        const finished = d ? rectBetween(d.start, { x: e.clientX, y: e.clientY }) : null;
        setDrag(null);
        ctl.finishSelection(finished, { width: window.innerWidth, height: window.innerHeight });
      }}
    >
      <div className="pointer-events-none absolute left-1/2 top-4 -translate-x-1/2 rounded-full bg-ol-panel/90 px-4 py-1.5 text-[13px] text-ol-tx shadow-lg">
        ลากเพื่อเลือกพื้นที่บทสนทนา · Esc เพื่อยกเลิก
      </div>
      {rect && (
        <div
          data-testid="selection-rect"
          className="pointer-events-none absolute"
          style={{
            left: rect.left,
            top: rect.top,
            width: rect.width,
            height: rect.height,
            border: '2px solid var(--color-ol-pink)',
            background: 'color-mix(in srgb, var(--color-ol-indigo) 10%, transparent)',
          }}
        />
      )}
    </div>
  );
}
