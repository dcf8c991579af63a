import { useEffect, useState, type MouseEvent } from 'react';
import { Minus, Square, X } from 'lucide-react';
import { appVersion, getCurrentWindow } from '../../shared/host';

// Stands in for the system title bar: pressing on the bar (not on its buttons) moves the window.
export function TitleBar() {
  const [version, setVersion] = useState('');

  useEffect(() => {
    let live = true;
    appVersion().then(
      (v) => live && typeof v === 'string' && setVersion(v),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  const win = getCurrentWindow();
  const quiet = (op: () => Promise<void>) => () => {
    op().catch(() => {});
  };

  const onMouseDown = (e: MouseEvent<HTMLDivElement>) => {
    if (e.button !== 0 || (e.target as HTMLElement).closest('button')) return;
    win.startDragging().catch(() => {});
  };

  return (
    <div
      data-drag-region=""
      onMouseDown={onMouseDown}
      className="flex h-11 shrink-0 select-none items-center justify-between border-b border-ol-line bg-ol-bg"
    >
      <div className="flex items-center gap-2.5 pl-4">
        <img src="/orlu-logo-white-128.png" alt="ORLU" className="h-5 w-auto" draggable={false} />
        <span className="font-mono text-[11px] text-ol-tx3">{version ? `v${version}` : ''}</span>
      </div>
      <div className="flex h-full">
        <button
          type="button"
          aria-label="ย่อหน้าต่าง"
          onClick={quiet(win.minimize)}
          className="flex h-11 w-12 items-center justify-center text-ol-tx2 transition-colors hover:bg-white/[0.06] hover:text-ol-tx"
        >
          <Minus className="h-4 w-4" aria-hidden />
        </button>
        <button
          type="button"
          aria-label="ขยายหน้าต่าง"
          onClick={quiet(win.toggleMaximize)}
          className="flex h-11 w-12 items-center justify-center text-ol-tx2 transition-colors hover:bg-white/[0.06] hover:text-ol-tx"
        >
          <Square className="h-3.5 w-3.5" aria-hidden />
        </button>
        <button
          type="button"
          aria-label="ปิดหน้าต่าง"
          onClick={quiet(win.close)}
          className="flex h-11 w-12 items-center justify-center text-ol-tx2 transition-colors hover:bg-ol-pink hover:text-white"
        >
          <X className="h-4 w-4" aria-hidden />
        </button>
      </div>
    </div>
  );
}
