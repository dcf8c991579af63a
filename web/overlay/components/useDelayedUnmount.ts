import { useEffect, useState } from 'react';
import { FADE_MS } from '../engine/constants';

/** Keeps an element mounted for the length of its fade-out, and fades it in after mounting. */
export function useDelayedUnmount(flag: boolean): { mounted: boolean; shown: boolean } {
  const [mounted, setMounted] = useState(false);
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (flag) {
      setMounted(true);
      const frame = requestAnimationFrame(() => setShown(true));
      return () => cancelAnimationFrame(frame);
    }
    setShown(false);
    const timer = setTimeout(() => setMounted(false), FADE_MS);
    return () => clearTimeout(timer);
  }, [flag]);
  return { mounted, shown };
}
