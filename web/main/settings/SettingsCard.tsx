import type { ReactNode } from 'react';
import { cn } from '../../shared/cn';

/** The panel that holds a block of setting rows. */
export function SettingsCard({ children, className }: { children: ReactNode; className?: string }) {
  return <div className={cn('rounded-2xl border border-ol-line bg-ol-panel2 px-4', className)}>{children}</div>;
}
