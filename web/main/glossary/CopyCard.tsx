import { useEffect, useRef, useState } from 'react';
import { Check, Copy } from 'lucide-react';
import { cn } from '../../shared/cn';

export const COPIED_MS = 1600;

export interface CopyCardProps {
  title: string;
  body: string;
  highlight?: boolean;
}

/** A ready-made text with a button that puts it on the clipboard. */
export function CopyCard({ title, body, highlight = false }: CopyCardProps) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(body);
    } catch {
      return; // refused: nothing changes
    }
    setCopied(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };

  return (
    <div
      className={cn(
        'rounded-xl border p-4',
        highlight ? 'border-ol-indigo/45 bg-ol-indigo/[0.08]' : 'border-ol-line bg-ol-panel2',
      )}
    >
      <div className="mb-2 flex items-start justify-between gap-3">
        <h3 className="text-[13px] font-medium text-ol-tx">{title}</h3>
        <button
          type="button"
          onClick={() => void copy()}
          className={cn(
            'inline-flex h-7 shrink-0 items-center gap-1.5 rounded-lg border px-2.5 text-xs transition-colors',
            copied
              ? 'border-ol-green/40 text-ol-green'
              : 'border-ol-line2 text-ol-tx2 hover:bg-white/[0.06] hover:text-ol-tx',
          )}
        >
          {copied ? <Check className="h-3.5 w-3.5" aria-hidden /> : <Copy className="h-3.5 w-3.5" aria-hidden />}
          {copied ? 'คัดลอกแล้ว' : 'คัดลอก'}
        </button>
      </div>
      <pre className="ol-target-text whitespace-pre-wrap font-sans text-[12.5px] leading-relaxed text-ol-tx2">
        {body}
      </pre>
    </div>
  );
}
