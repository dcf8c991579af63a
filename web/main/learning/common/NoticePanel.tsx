import type { ComponentType, ReactNode } from 'react';
import { cn } from '../../../shared/cn';

export interface NoticePanelProps {
  icon: ComponentType<{ className?: string }>;
  title: ReactNode;
  text: ReactNode;
  children?: ReactNode;
  /** The icon on the accent gradient instead of a plain tint. */
  gradient?: boolean;
  testId?: string;
}

/** A centred panel standing in for a page's content: signed out, nothing to show, done. */
export function NoticePanel({ icon: Icon, title, text, children, gradient = false, testId }: NoticePanelProps) {
  return (
    <div
      data-testid={testId}
      className="flex flex-col items-center rounded-2xl border border-ol-line bg-ol-panel2 px-6 py-12 text-center"
    >
      <span
        className={cn(
          'mb-4 flex h-14 w-14 items-center justify-center rounded-full',
          gradient ? 'ol-grad text-white' : 'bg-ol-indigo/15 text-ol-indigo-l',
        )}
      >
        <Icon className="h-6 w-6" />
      </span>
      <h2 className="font-display text-lg font-semibold text-ol-tx">{title}</h2>
      <p className="mt-1.5 max-w-md text-sm text-ol-tx2">{text}</p>
      {children !== undefined && <div className="mt-5 flex flex-wrap justify-center gap-2">{children}</div>}
    </div>
  );
}
