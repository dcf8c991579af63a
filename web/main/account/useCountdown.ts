import { useEffect, useState } from 'react';

export const RESEND_SECONDS = 60;

/** Seconds left before a code may be asked for again, counted down once a second. */
export function useCountdown(initial: number): [number, (seconds: number) => void] {
  const [left, setLeft] = useState(initial);
  useEffect(() => {
    if (left <= 0) return;
    const t = setTimeout(() => setLeft((s) => Math.max(0, s - 1)), 1000);
    return () => clearTimeout(t);
  }, [left]);
  return [left, setLeft];
}

export const resendLabel = (left: number) => (left > 0 ? `ขอรหัสใหม่ (${left}s)` : 'ขอรหัสใหม่');
