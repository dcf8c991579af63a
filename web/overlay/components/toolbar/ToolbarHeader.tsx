import { GripVertical, Minus, X } from 'lucide-react';
import type { MouseEvent as ReactMouseEvent } from 'react';
import { useController, useOverlay } from '../context';
import { useToolbarDrag } from './useToolbarDrag';

const stopPress = (e: ReactMouseEvent) => e.stopPropagation();

/** The grip of the toolbar: drag it to move, with the click-through light and the collapse and close buttons. */
export function ToolbarHeader() {
  const ctl = useController();
  const clickThrough = useOverlay((s) => s.clickThrough);
  const { begin } = useToolbarDrag();
  return (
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
  );
}
