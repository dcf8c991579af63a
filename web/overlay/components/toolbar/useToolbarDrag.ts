import type { MouseEvent as ReactMouseEvent } from 'react';
import { useRef } from 'react';
import { clampToolbar } from '../../engine/controller';
import { useController } from '../context';
import { startPointerDrag } from '../drag';

/** A press on the toolbar header or the bubble starts a drag; `moved` tells a drag from a click. */
export function useToolbarDrag() {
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
        const p = clampToolbar(
          x - offX,
          y - offY,
          { width: window.innerWidth, height: window.innerHeight },
          ctl.state.collapsed,
        );
        ctl.setToolbarPos(p.x, p.y);
        moved.current = true;
      },
      end: () => ctl.setToolbarDragging(false),
    });
  };
  return { begin, moved };
}
