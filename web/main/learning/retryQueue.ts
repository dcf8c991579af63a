// Background writes that failed for a passing reason (no network, a backend error, a limit)
// wait here and are tried again later, so that a capture is never lost to a short outage.
// A write belongs to the user who made it and is dropped once another user, or nobody, is
// signed in: it must never land in someone else's deck.

export type AttemptOutcome = 'done' | 'retry' | 'drop';
export type Attempt = () => Promise<AttemptOutcome>;

export interface RetryQueue {
  /** Queues a write that has just failed once. */
  add(owner: string, label: string, attempt: Attempt): void;
  /** Tries every queued write now (the backend answered again). */
  flush(): Promise<void>;
  /** Forgets every queued write (sign-out). */
  clear(): void;
  readonly size: number;
}

export interface RetryQueueOptions {
  /** Waits before the first, second, … retry round; the last one repeats. */
  delaysMs: readonly number[];
  currentOwner(): Promise<string | null>;
  /** Called after a round in which some write went through. */
  onDone?(): void;
  /** Most writes kept; the oldest goes first. */
  capacity?: number;
}

/** How a failed backend answer is treated: passing failures are retried, refusals are not. */
export function outcomeOf(error: unknown, status: number): AttemptOutcome {
  if (!error) return 'done';
  return status === 0 || status === 401 || status === 408 || status === 429 || status >= 500 ? 'retry' : 'drop';
}

interface Job {
  owner: string;
  label: string;
  attempt: Attempt;
}

export function createRetryQueue({ delaysMs, currentOwner, onDone, capacity = 200 }: RetryQueueOptions): RetryQueue {
  let jobs: Job[] = [];
  let round = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let running: Promise<void> | null = null;
  let epoch = 0;

  const schedule = () => {
    if (timer !== null || jobs.length === 0) return;
    const wait = delaysMs[Math.min(round, delaysMs.length - 1)] ?? 0;
    timer = setTimeout(() => {
      timer = null;
      void flush();
    }, wait);
  };

  const runRound = async () => {
    const startedIn = epoch;
    const owner = await currentOwner().catch(() => null);
    let wentThrough = false;
    const kept: Job[] = [];
    for (const job of jobs.splice(0)) {
      if (epoch !== startedIn) return;
      if (job.owner !== owner) continue;
      let outcome: AttemptOutcome;
      try {
        outcome = await job.attempt();
      } catch {
        outcome = 'retry';
      }
      if (outcome === 'retry') kept.push(job);
      else if (outcome === 'done') wentThrough = true;
      else console.warn(`[vocabulary] the backend refused a queued ${job.label}; not retried`);
    }
    if (epoch !== startedIn) return;
    // Writes queued while this round ran come after the ones carried over.
    jobs = [...kept, ...jobs];
    round = jobs.length === 0 ? 0 : wentThrough ? 0 : round + 1;
    if (wentThrough) onDone?.();
  };

  const flush = async () => {
    if (running) return running;
    if (timer !== null) {
      clearTimeout(timer);
      timer = null;
    }
    if (jobs.length === 0) return;
    running = runRound().finally(() => {
      running = null;
      schedule();
    });
    return running;
  };

  return {
    add(owner, label, attempt) {
      jobs.push({ owner, label, attempt });
      if (jobs.length > capacity) {
        jobs.shift();
        console.warn(`[vocabulary] too many writes waiting for the backend; the oldest was dropped`);
      }
      schedule();
    },
    flush,
    clear() {
      epoch += 1;
      jobs = [];
      round = 0;
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
    get size() {
      return jobs.length;
    },
  };
}
