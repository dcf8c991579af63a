import type { ReactNode } from 'react';
import { cn } from '../../shared/cn';

export interface SectionProps {
  title?: ReactNode;
  action?: ReactNode;
  children?: ReactNode;
  className?: string;
}

export function Section({ title, action, children, className }: SectionProps) {
  const hasHead = title !== undefined || action !== undefined;
  return (
    <section className={cn('mb-6', className)}>
      {hasHead && (
        <div className="mb-3 flex items-center justify-between gap-3">
          {title !== undefined ? (
            <h2 className="font-display text-[15px] font-semibold text-ol-tx">{title}</h2>
          ) : (
            <span />
          )}
          {action}
        </div>
      )}
      {children}
    </section>
  );
}
