// A dialog above the whole window: a dimmed, blurred backdrop that closes it on click,
// Escape while it is the topmost one open, and a box whose clicks stay inside.
import { useEffect, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { cn } from '../../shared/cn';

// Open dialogs, the last opened on top: Escape closes only that one.
const openStack: object[] = [];

export interface ModalProps {
  open: boolean;
  onClose(): void;
  children: ReactNode;
  /** The accessible name of the dialog. */
  label: string;
  /** Stacking layer: the confirmation lies above the help dialogs. */
  layer?: 'help' | 'confirm';
  className?: string;
}

export function Modal({ open, onClose, children, label, layer = 'help', className }: ModalProps) {
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const boxRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const token = {};
    openStack.push(token);
    const before = document.activeElement as HTMLElement | null;
    boxRef.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || openStack[openStack.length - 1] !== token) return;
      e.preventDefault();
      closeRef.current();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      openStack.splice(openStack.indexOf(token), 1);
      before?.focus?.();
    };
  }, [open]);

  if (!open) return null;
  return createPortal(
    <div
      className={cn('fixed inset-0 flex items-center justify-center p-6', layer === 'confirm' ? 'z-[70]' : 'z-[60]')}
    >
      <div
        data-testid="modal-backdrop"
        className="absolute inset-0 bg-black/60 backdrop-blur-sm"
        onClick={() => closeRef.current()}
      />
      <div
        ref={boxRef}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        tabIndex={-1}
        className={cn(
          'relative flex flex-col rounded-2xl border border-ol-line2 bg-ol-panel shadow-2xl outline-none',
          className,
        )}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}
