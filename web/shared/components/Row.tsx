import type { ReactNode } from 'react';

export interface RowProps {
  label: string;
  children: ReactNode;
}

/** A short label before a wrapping line of controls (chips, mostly). */
export function Row({ label, children }: RowProps) {
  return (
    <div className="flex items-center gap-1.5">
      <span className="w-8 shrink-0 text-[11px] text-ol-tx2">{label}</span>
      <div className="flex flex-1 flex-wrap items-center gap-1">{children}</div>
    </div>
  );
}
