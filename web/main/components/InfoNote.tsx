import type { ReactNode } from 'react';
import { Info } from 'lucide-react';

export function InfoNote({ children }: { children?: ReactNode }) {
  return (
    <div className="mb-6 flex items-start gap-2.5 rounded-xl border border-ol-indigo/25 bg-ol-indigo/[0.07] px-4 py-3 text-[13px] text-ol-indigo-l">
      <Info className="mt-0.5 h-4 w-4 shrink-0" aria-hidden />
      <div className="min-w-0">{children}</div>
    </div>
  );
}
