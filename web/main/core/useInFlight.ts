import { useRef, useState } from 'react';

/**
 * Runs `task` once at a time: a call while one is in flight does nothing. The flag is a
 * ref as well as state, so a second click in the same frame is already refused.
 */
export function useInFlight<A extends unknown[]>(
  task: (...args: A) => Promise<void>,
): [(...args: A) => Promise<void>, boolean] {
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const run = async (...args: A) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      await task(...args);
    } finally {
      running.current = false;
      setBusy(false);
    }
  };
  return [run, busy];
}
