import { useEffect, useState, type CSSProperties } from 'react';
import { cn } from '../../shared/cn';
import { FADE_MS } from '../engine/constants';

interface Props {
  text: string;
  className?: string;
  style?: CSSProperties;
}

/** A text block that fades the old text out over the new one when it changes. */
export function CrossfadeText({ text, className, style }: Props) {
  const [shown, setShown] = useState(text);
  const [outgoing, setOutgoing] = useState<string | null>(null);
  const [changes, setChanges] = useState(0);

  if (text !== shown) {
    setOutgoing(shown);
    setShown(text);
    setChanges(changes + 1);
  }

  useEffect(() => {
    if (changes === 0) return;
    const timer = setTimeout(() => setOutgoing(null), FADE_MS);
    return () => clearTimeout(timer);
  }, [changes]);

  return (
    <span className={cn('relative block', className)} style={style}>
      {outgoing !== null && (
        <span
          key={`out-${changes}`}
          aria-hidden="true"
          data-testid="crossfade-out"
          className="absolute inset-0"
          style={{ animation: `olFadeOut ${FADE_MS}ms ease forwards` }}
        >
          {outgoing}
        </span>
      )}
      <span key={`in-${changes}`} className="block" style={{ animation: `olFadeIn ${FADE_MS}ms ease` }}>
        {shown}
      </span>
    </span>
  );
}
