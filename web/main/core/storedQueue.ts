// Writes that the backend did not take for a passing reason (no network, a backend error,
// a limit, a session that cannot be read for a moment) wait here and are tried again
// later, so that a capture, a grade or an edit is never lost to a short outage. The queue
// lives in page storage: closing the program while offline keeps it, and it is sent at
// the next sign-in of the same player. It belongs to the player who made it and is
// dropped at sign-out or when another player signs in: it must never land in someone
// else's data.
import { readStored, writeStored, type PageStorage, type StorageKey } from '../../shared/storage';

export type AttemptOutcome = 'done' | 'retry' | 'drop';

/** Told to the player while page storage refuses a queue: what waits lasts only while the program runs. */
export const UNSAVED_QUEUE_MESSAGE = 'พื้นที่เก็บข้อมูลของโปรแกรมเต็ม สิ่งที่ยังรอส่งจะหายไปถ้าปิดโปรแกรมก่อนเชื่อมต่อได้';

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
  /**
   * Sends a write now, or queues it behind an earlier write with its key that is still
   * waiting or on its way; a failure for a passing reason queues it. A write that fails
   * after its player's session ended is dropped, never queued for whoever came next.
   */
  send(owner: string, write: W): Promise<AttemptOutcome>;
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
  /** Page storage refused the queue: its jobs are held by this page alone until it takes them. */
  readonly unsaved: boolean;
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
  /** Called when page storage stops or starts taking the queue again (`unsaved`). */
  onUnsaved?(unsaved: boolean): void;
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

export const isRecord = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);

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
      (j): j is QueuedJob<W> =>
        isRecord(j) && typeof j.id === 'string' && typeof j.owner === 'string' && isWrite(j.write),
    );
  } catch {
    return [];
  }
}

// The queues alive on this page, by storage key, so that forgetting a player's jobs also
// stops the queue that holds them: a write of theirs that fails later has nowhere to go.
const liveQueues = new Map<StorageKey, Set<{ storage: PageStorage | undefined; forget(): void }>>();

/** Forgets every queued write under the key (the player signed out). */
export function forgetQueuedJobs(storageKey: StorageKey, storage?: PageStorage): void {
  for (const q of liveQueues.get(storageKey) ?? []) if (q.storage === storage) q.forget();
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
  onUnsaved,
  storage,
  capacity = 500,
  label,
}: StoredQueueOptions<W>): StoredQueue<W> {
  let owner: string | null = null;
  // Set when a session ended: until the next `activate` no write may start a queue.
  let ended = false;
  let round = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let running: Promise<void> | null = null;
  let inFlight: QueuedJob<W> | null = null;
  // Keys of writes sent outside the queue and not answered yet.
  const sending = new Map<string, number>();
  let sends = 0;
  let epoch = 0;
  let forgotten = 0;
  // The jobs when page storage refused them; storage is tried again with every change.
  let unsaved: QueuedJob<W>[] | null = null;

  // Storage is the one copy while it takes the jobs: every change reads it afresh, so a
  // round that outlives a sign-out still takes its finished job out rather than writing
  // back an old list.
  const load = () => unsaved ?? readQueuedJobs(storageKey, isWrite, storage);
  // Whether jobs are held here alone; an empty list storage refused leaves nothing to lose.
  const holding = () => unsaved !== null && unsaved.length > 0;
  const save = (jobs: QueuedJob<W>[]) => {
    const held = holding();
    unsaved = writeStored(storageKey, JSON.stringify(jobs), storage) ? null : jobs;
    if (holding() !== held) {
      if (!held) console.warn(`[${label}] page storage refused the queue; it is kept until the program closes`);
      onUnsaved?.(!held);
    }
  };
  const remove = (id: string) => save(load().filter((j) => j.id !== id));
  const mine = () => (owner === null ? [] : load().filter((j) => j.owner === owner));
  const queuedWithKey = (key: string) => mine().some((j) => j.write.key === key);

  // A job behind a write of its row that is on its way waits for that answer, which flushes.
  const ready = () => mine().some((j) => j.write.key === undefined || !sending.has(j.write.key));

  const schedule = (wait?: number) => {
    if (timer !== null || owner === null || !ready()) return;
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
      // An earlier write of the same row is still on its way: this one goes after it.
      if (job.write.key !== undefined && sending.has(job.write.key)) continue;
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

  const stop = () => {
    epoch += 1;
    owner = null;
    ended = true;
    round = 0;
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  const has = (key: string) => sending.has(key) || inFlight?.write.key === key || queuedWithKey(key);

  const activate = (next: string) => {
    if (owner === next) return;
    // Whatever the previous player still has on its way belongs to nobody here now.
    if (owner !== null) epoch += 1;
    owner = next;
    ended = false;
    round = 0;
    save(load().filter((j) => j.owner === next));
    void flush();
  };

  const add = (who: string, write: W) => {
    if (owner === null && !ended) activate(who);
    if (owner !== who) {
      console.warn(`[${label}] a ${write.kind} write of a session that ended was not kept`);
      return;
    }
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
  };

  const queue: StoredQueue<W> = {
    activate,
    add,
    async send(who, write) {
      const key = write.key;
      if (key !== undefined && has(key)) {
        add(who, write);
        void flush();
        return 'retry';
      }
      const startedIn = { epoch, forgotten };
      const ticket = ++sends;
      if (key !== undefined) sending.set(key, ticket);
      let outcome: AttemptOutcome;
      try {
        outcome = await run(who, write);
      } catch {
        outcome = 'retry';
      } finally {
        if (key !== undefined && sending.get(key) === ticket) sending.delete(key);
      }
      // The player signed out, or someone else's session began, while it was on its way.
      const stillTheirs =
        forgotten === startedIn.forgotten &&
        (epoch === startedIn.epoch ? owner === null || owner === who : owner === who);
      if (outcome === 'retry' && stillTheirs) {
        // A newer write of this row queued meanwhile holds all of it; this one is void.
        if (key === undefined || !queuedWithKey(key)) add(who, write);
      } else if (outcome === 'retry') {
        console.warn(`[${label}] a ${write.kind} write failed after its session ended; not kept`);
      }
      if (outcome === 'done' || key !== undefined) void flush();
      return outcome;
    },
    has,
    pending() {
      return mine().map((j) => j.write);
    },
    flush,
    suspend: stop,
    get size() {
      return mine().length;
    },
    get owner() {
      return owner;
    },
    get unsaved() {
      return holding();
    },
  };

  const entry = {
    storage,
    forget() {
      stop();
      forgotten += 1;
      const held = holding();
      unsaved = null;
      if (held) onUnsaved?.(false);
    },
  };
  let live = liveQueues.get(storageKey);
  if (!live) liveQueues.set(storageKey, (live = new Set()));
  live.add(entry);
  return queue;
}
