import { BUBBLE_SIZE } from '../../engine/constants';
import { useController, useOverlay } from '../context';
import { useToolbarDrag } from './useToolbarDrag';

/** The collapsed toolbar: a click opens it again, a drag moves it. */
export function CollapsedBubble() {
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
