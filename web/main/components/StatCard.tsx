import type { ReactNode } from 'react';
import { cn } from '../../shared/cn';

export interface StatCardProps {
  label: ReactNode;
  value: ReactNode;
  hint?: ReactNode;
  accent?: boolean;
}

export function StatCard({ label, value, hint, accent = false }: StatCardProps) {
  return (
    <div className="rounded-2xl border border-ol-line bg-ol-panel2 p-4">
      <div className="text-[11px] uppercase tracking-wider text-ol-tx3">{label}</div>
      <div className={cn('mt-1 font-display text-2xl font-semibold text-ol-tx', accent && 'ol-text-grad')}>{value}</div>
      {hint !== undefined && <div className="mt-0.5 text-[11px] text-ol-tx2">{hint}</div>}
    </div>
  );
}
