// Study data that the backend did not take for a passing reason (no network, a backend
// error, a limit, a session that cannot be read for a moment) waits here and is tried
// again later, so that a capture or a grade is never lost to a short outage. The queue
// lives in page storage: closing the program while offline keeps it, and it is sent at
// the next sign-in of the same player. It belongs to the player who made it and is
// dropped at sign-out or when another player signs in: it must never land in someone
// else's deck.
import { readStored, STORAGE_KEYS, writeStored, type PageStorage } from '../../shared/storage';
import type { CaptureItem, NewPracticeSentence, WordCard } from './types';

export type AttemptOutcome = 'done' | 'retry' | 'drop';

/** The schedule fields a grade writes; every value is absolute, so the latest grade holds all of them. */
export type GradeChanges = Partial<WordCard>;

export type StudyWrite =
  | { kind: 'words'; items: CaptureItem[] }
  | { kind: 'sentences'; rows: NewPracticeSentence[] }
  | { kind: 'grade'; cardId: string; changes: GradeChanges };

export interface StudyJob {
  id: string;
  owner: string;
  write: StudyWrite;
}

export interface StudyQueue {
  /** The signed-in player, as far as the store knows: another player's jobs are dropped. */
  activate(owner: string): void;
  /** Queues a write that has just failed once; a grade replaces the queued grade of its card. */
  add(owner: string, write: StudyWrite): void;
  /** Whether a grade of this card is waiting or on its way (a newer one must queue behind it). */
  hasGrade(cardId: string): boolean;
  /** Tries every queued write of the signed-in player now. */
  flush(): Promise<void>;
  /** Stops trying until the next `activate` (the session ended); the stored jobs stay. */
  suspend(): void;
  readonly size: number;
  /** The player the queue works for, null while suspended. */
  readonly owner: string | null;
}

export interface StudyQueueOptions {
  /** Waits before the first, second, … retry round; the last one repeats. */
  delaysMs: readonly number[];
  currentOwner(): Promise<string | null>;
  run(owner: string, write: StudyWrite): Promise<AttemptOutcome>;
  /** Called after a round in which some write went through. */
  onDone?(): void;
  storage?: PageStorage;
  /** Most writes kept; the oldest goes first. */
  capacity?: number;
}

/** How a failed backend answer is treated: passing failures are retried, refusals are not. */
export function outcomeOf(error: unknown, status: number): AttemptOutcome {
  if (!error) return 'done';
  return status === 0 || status === 401 || status === 408 || status === 429 || status >= 500 ? 'retry' : 'drop';
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

function isWrite(v: unknown): v is StudyWrite {
  if (!isRecord(v)) return false;
  if (v.kind === 'words') return Array.isArray(v.items);
  if (v.kind === 'sentences') return Array.isArray(v.rows);
  return v.kind === 'grade' && typeof v.cardId === 'string' && isRecord(v.changes);
}

/** The stored jobs; anything unreadable in storage counts as none rather than breaking the page. */
export function readStudyJobs(storage?: PageStorage): StudyJob[] {
  const text = readStored(STORAGE_KEYS.studyQueue, storage);
  if (!text) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    if (!Array.isArray(parsed)) return [];
    return parsed.filter(
      (j): j is StudyJob => isRecord(j) && typeof j.id === 'string' && typeof j.owner === 'string' && isWrite(j.write),
    );
  } catch {
    return [];
  }
}

/** Forgets every queued write (the player signed out). */
export function forgetStudyJobs(storage?: PageStorage): void {
  writeStored(STORAGE_KEYS.studyQueue, '[]', storage);
}

const gradeOf = (job: StudyJob) => (job.write.kind === 'grade' ? job.write.cardId : null);

export function createStudyQueue({ delaysMs, currentOwner, run, onDone, storage, capacity = 500 }: StudyQueueOptions): StudyQueue {
  let owner: string | null = null;
  let round = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let running: Promise<void> | null = null;
  let inFlight: StudyJob | null = null;
  let epoch = 0;
  let nextId = 0;

  // Storage is the one copy: every change reads it afresh, so a round that outlives a
  // sign-out still takes its finished job out rather than writing back an old list.
  const load = () => readStudyJobs(storage);
  const save = (jobs: StudyJob[]) => writeStored(STORAGE_KEYS.studyQueue, JSON.stringify(jobs), storage);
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
      // Taken out meanwhile (a newer grade of the same card replaced it).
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
      else console.warn(`[vocabulary] the backend refused a queued ${job.write.kind} write; not retried`);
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
      const card = write.kind === 'grade' ? write.cardId : null;
      // The latest grade of a card holds its whole schedule: an older one waiting is void.
      let jobs = load().filter((j) => !(card !== null && j.owner === who && gradeOf(j) === card));
      jobs.push({ id: `${Date.now().toString(36)}-${(nextId++).toString(36)}`, owner: who, write });
      if (jobs.length > capacity) {
        jobs = jobs.slice(jobs.length - capacity);
        console.warn(`[vocabulary] too many writes waiting for the backend; the oldest was dropped`);
      }
      save(jobs);
      schedule();
    },
    hasGrade(cardId) {
      return (inFlight !== null && gradeOf(inFlight) === cardId) || mine().some((j) => gradeOf(j) === cardId);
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
