// Writes that the backend did not take for a passing reason (no network, a backend error,
// a limit, a session that cannot be read for a moment) wait here and are tried again
// later, so that a capture, a grade or an edit is never lost to a short outage. The queue
// lives in page storage: closing the program while offline keeps it, and it is sent at
// the next sign-in of the same player. It belongs to the player who made it and is
// dropped at sign-out or when another player signs in: it must never land in someone
// else's data.
import { readStored, writeStored, type PageStorage, type StorageKey } from '../../shared/storage';

export type AttemptOutcome = 'done' | 'retry' | 'drop';

/** A write as stored; writes with the same `key` stand for one another, the latest wins. */
export interface QueuedWrite {
  kind: string;
  key?: string;
}

export interface QueuedJob<W extends QueuedWrite> {
  id: string;
  owner: string;
  write: W;
}

export interface StoredQueue<W extends QueuedWrite> {
  /** The signed-in player, as far as the store knows: another player's jobs are dropped. */
  activate(owner: string): void;
  /** Queues a write that has just failed once; it replaces a queued write with its key. */
  add(owner: string, write: W): void;
  /** Whether a write with this key is waiting or on its way (a newer one must queue behind it). */
  has(key: string): boolean;
  /** The signed-in player's queued writes, oldest first. */
  pending(): W[];
  /** Tries every queued write of the signed-in player now. */
  flush(): Promise<void>;
  /** Stops trying until the next `activate` (the session ended); the stored jobs stay. */
  suspend(): void;
  readonly size: number;
  /** The player the queue works for, null while suspended. */
  readonly owner: string | null;
}

export interface StoredQueueOptions<W extends QueuedWrite> {
  storageKey: StorageKey;
  /** Whether a stored value is a write of this queue (storage may hold anything). */
  isWrite(value: unknown): value is W;
  /** Waits before the first, second, … retry round; the last one repeats. */
  delaysMs: readonly number[];
  currentOwner(): Promise<string | null>;
  run(owner: string, write: W): Promise<AttemptOutcome>;
  /** Called after a round in which some write went through. */
  onDone?(): void;
  /** Called when the backend refused a queued write outright. */
  onDropped?(write: W): void;
  storage?: PageStorage;
  /** Most writes kept; the oldest goes first. */
  capacity?: number;
  /** Names the queue in warnings. */
  label: string;
}

/** How a failed backend answer is treated: passing failures are retried, refusals are not. */
export function outcomeOf(error: unknown, status: number): AttemptOutcome {
  if (!error) return 'done';
  return status === 0 || status === 401 || status === 408 || status === 429 || status >= 500 ? 'retry' : 'drop';
}

export const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The stored jobs; anything unreadable in storage counts as none rather than breaking the page. */
export function readQueuedJobs<W extends QueuedWrite>(
  storageKey: StorageKey,
  isWrite: (v: unknown) => v is W,
  storage?: PageStorage,
): QueuedJob<W>[] {
  const text = readStored(storageKey, storage);
  if (!text) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    if (!Array.isArray(parsed)) return [];
    return parsed.filter(
      (j): j is QueuedJob<W> => isRecord(j) && typeof j.id === 'string' && typeof j.owner === 'string' && isWrite(j.write),
    );
  } catch {
    return [];
  }
}

/** Forgets every queued write under the key (the player signed out). */
export function forgetQueuedJobs(storageKey: StorageKey, storage?: PageStorage): void {
  writeStored(storageKey, '[]', storage);
}

let nextId = 0;

export function createStoredQueue<W extends QueuedWrite>({
  storageKey,
  isWrite,
  delaysMs,
  currentOwner,
  run,
  onDone,
  onDropped,
  storage,
  capacity = 500,
  label,
}: StoredQueueOptions<W>): StoredQueue<W> {
  let owner: string | null = null;
  let round = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let running: Promise<void> | null = null;
  let inFlight: QueuedJob<W> | null = null;
  let epoch = 0;

  // Storage is the one copy: every change reads it afresh, so a round that outlives a
  // sign-out still takes its finished job out rather than writing back an old list.
  const load = () => readQueuedJobs(storageKey, isWrite, storage);
  const save = (jobs: QueuedJob<W>[]) => writeStored(storageKey, JSON.stringify(jobs), storage);
  const remove = (id: string) => save(load().filter((j) => j.id !== id));
  const mine = () => (owner === null ? [] : load().filter((j) => j.owner === owner));

  const schedule = (wait?: number) => {
    if (timer !== null || owner === null || mine().length === 0) return;
    timer = setTimeout(
      () => {
        timer = null;
        void flush();
      },
      wait ?? delaysMs[Math.min(round, delaysMs.length - 1)] ?? 0,
    );
  };

  const runRound = async () => {
    const startedIn = epoch;
    // A session that cannot be read now (a token that expired during the outage) is no
    // sign-out: the jobs wait for the next round.
    const signedIn = await currentOwner().catch(() => null);
    if (epoch !== startedIn) return;
    if (signedIn === null || signedIn !== owner) {
      round += 1;
      return;
    }
    let wentThrough = false;
    let failed = false;
    for (const job of mine()) {
      if (epoch !== startedIn) return;
      // Taken out meanwhile (a newer write with its key replaced it).
      if (!load().some((j) => j.id === job.id)) continue;
      inFlight = job;
      let outcome: AttemptOutcome;
      try {
        outcome = await run(job.owner, job.write);
      } catch {
        outcome = 'retry';
      } finally {
        inFlight = null;
      }
      if (outcome === 'retry') {
        failed = true;
        continue;
      }
      remove(job.id);
      if (outcome === 'done') wentThrough = true;
      else {
        console.warn(`[${label}] the backend refused a queued ${job.write.kind} write; not retried`);
        onDropped?.(job.write);
      }
    }
    if (epoch !== startedIn) return;
    round = failed && !wentThrough ? round + 1 : 0;
    if (wentThrough) onDone?.();
  };

  const flush = async () => {
    if (running) return running;
    if (timer !== null) {
      clearTimeout(timer);
      timer = null;
    }
    if (owner === null || mine().length === 0) return;
    running = runRound().finally(() => {
      running = null;
      // Writes queued while this round ran go at once when the backend was answering.
      schedule(round === 0 ? 0 : undefined);
    });
    return running;
  };

  return {
    activate(next) {
      if (owner === next) return;
      owner = next;
      round = 0;
      save(load().filter((j) => j.owner === next));
      void flush();
    },
    add(who, write) {
      this.activate(who);
      // A write with a key holds the whole of what it changes: an older one waiting is void.
      const key = write.key;
      let jobs = load().filter((j) => !(key !== undefined && j.owner === who && j.write.key === key));
      jobs.push({ id: `${Date.now().toString(36)}-${(nextId++).toString(36)}`, owner: who, write });
      if (jobs.length > capacity) {
        jobs = jobs.slice(jobs.length - capacity);
        console.warn(`[${label}] too many writes waiting for the backend; the oldest was dropped`);
      }
      save(jobs);
      schedule();
    },
    has(key) {
      return inFlight?.write.key === key || mine().some((j) => j.write.key === key);
    },
    pending() {
      return mine().map((j) => j.write);
    },
    flush,
    suspend() {
      epoch += 1;
      owner = null;
      round = 0;
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
    get size() {
      return mine().length;
    },
    get owner() {
      return owner;
    },
  };
}
