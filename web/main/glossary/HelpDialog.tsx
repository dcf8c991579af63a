import { useState, type ReactNode } from 'react';
import { BookOpen } from 'lucide-react';
import { CloseButton } from '../components';
import { Modal } from './Modal';

export interface HelpDialogProps {
  open: boolean;
  onClose(): void;
  title: string;
  subtitle: string;
  children: ReactNode;
}

export function HelpDialog({ open, onClose, title, subtitle, children }: HelpDialogProps) {
  return (
    <Modal open={open} onClose={onClose} label={title} className="max-h-[85vh] w-full max-w-2xl">
      <div className="flex items-start justify-between gap-4 border-b border-ol-line px-6 py-4">
        <div className="min-w-0">
          <h2 className="font-display text-lg font-semibold text-ol-tx">{title}</h2>
          <p className="mt-1 text-[13px] text-ol-tx2">{subtitle}</p>
        </div>
        <CloseButton onClick={onClose} />
      </div>
      <div className="flex min-h-0 flex-col gap-3 overflow-y-auto px-6 py-5">{children}</div>
    </Modal>
  );
}

/** The small book button that opens a help dialog. */
export function HelpButton({
  label,
  dialog,
}: {
  label: string;
  dialog: (open: boolean, close: () => void) => ReactNode;
}) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        type="button"
        onClick={() => setOpen(true)}
        className="inline-flex h-7 shrink-0 items-center gap-1.5 rounded-lg px-2 text-xs text-ol-indigo-l hover:bg-ol-indigo/10"
      >
        <BookOpen className="h-3.5 w-3.5" aria-hidden />
        {label}
      </button>
      {dialog(open, () => setOpen(false))}
    </>
  );
}
