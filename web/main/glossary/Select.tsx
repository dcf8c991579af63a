import type { SelectHTMLAttributes } from 'react';
import { ChevronDown } from 'lucide-react';
import { cn } from '../../shared/cn';

/** A select drawn by the page, not by the toolkit's theme (which paints it light). */
export function Select({ className, children, ...rest }: SelectHTMLAttributes<HTMLSelectElement>) {
  return (
    <span className={cn('relative inline-flex min-w-0 max-w-[18rem] flex-1', className)}>
      <select
        {...rest}
        className="h-9 w-full min-w-0 cursor-pointer appearance-none truncate rounded-xl border border-ol-line bg-black/40 pl-3 pr-8 text-[13px] text-ol-tx focus:border-ol-indigo/60 focus:outline-none focus:ring-1 focus:ring-ol-indigo/40 [&>option]:bg-ol-panel [&>option]:text-ol-tx"
      >
        {children}
      </select>
      <ChevronDown
        className="pointer-events-none absolute right-2.5 top-1/2 h-4 w-4 -translate-y-1/2 text-ol-tx2"
        aria-hidden
      />
    </span>
  );
}
