import type { ReactNode } from 'react';
import { cn } from '../cn';

export interface ChipProps {
  active?: boolean;
  onClick(): void;
  title?: string;
  children: ReactNode;
  className?: string;
}

/** A small choice button; the chosen one of a row carries the gradient. */
export function Chip({ active, onClick, title, children, className }: ChipProps) {
  return (
    <button
      type="button"
      title={title}
      aria-pressed={active}
      onClick={onClick}
      className={cn(
        'flex h-7 items-center gap-1 rounded-md border px-2 text-[12px] transition-colors',
        active
          ? 'ol-grad border-transparent text-white'
          : 'border-ol-line2 bg-white/[0.04] text-ol-tx2 hover:text-ol-tx',
        className,
      )}
    >
      {children}
    </button>
  );
}
