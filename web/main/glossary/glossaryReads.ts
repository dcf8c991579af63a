// Reading the player's glossary, and telling whether an answer still belongs on screen. An
// answer that arrives after sign-out, after another user signed in, or after a newer read is
// not applied; the changes that succeeded while a read was on its way are replayed over it.
import type { StoreApi } from 'zustand';
import type { BackendClient } from '../core/backend';
import { readAllTerms, type GlossaryTerm } from './glossaryApi';
import { replay, type Change } from './glossaryRows';
import type { GlossaryStoreState } from './glossaryState';

export type GetGlossary = StoreApi<GlossaryStoreState>['getState'];
export type SetGlossary = StoreApi<GlossaryStoreState>['setState'];

/** The session an operation starts in. */
export interface Session {
  uid: string;
  epoch: number;
}

export interface GlossaryReads {
  session(uid: string): Session;
  /** Whether the session is still the one on screen. */
  live(s: Session): boolean;
  /** A change the backend took, to replay over the reads on their way. */
  record(change: Change): void;
  fetch(): Promise<void>;
  /** Nothing from before lands on screen any more. */
  forget(): void;
}

export interface ReadsOptions {
  client: BackendClient | null;
  userId: () => string | null;
  get: GetGlossary;
  set: SetGlossary;
  /** Runs before every read of `uid`'s rows. */
  beforeRead(uid: string): void;
  /** The rows read, with what still waits to be saved laid over them. */
  withPending(rows: GlossaryTerm[]): GlossaryTerm[];
  /** A read replaced the rows on screen. */
  applied(): void;
}

export function createReads({
  client,
  userId,
  get,
  set,
  beforeRead,
  withPending,
  applied,
}: ReadsOptions): GlossaryReads {
  // Bumped by `forget` and whenever a read starts for another user than the rows on
  // screen belong to: an answer from before belongs to nobody on screen.
  let epoch = 0;
  let rowsOwner: string | null = null;
  // Reads overlap (a retry beside the first); only the newest one started is applied,
  // and the changes that succeeded meanwhile are replayed over it.
  let readsStarted = 0;
  let newestApplied = 0;
  let readsRunning = 0;
  let changeLog: Change[] = [];
  let changeBase = 0;

  const session = (uid: string) => ({ uid, epoch });
  const live = (s: Session) => s.epoch === epoch && userId() === s.uid;

  return {
    session,
    live,
    record: (change) => {
      if (readsRunning > 0) changeLog.push(change);
    },
    forget: () => {
      epoch += 1;
      rowsOwner = null;
    },
    fetch: async () => {
      const uid = userId();
      if (!client || !uid) return;
      if (rowsOwner !== uid) {
        // Another player's rows (or none): nothing from before may land in this list.
        if (rowsOwner !== null) epoch += 1;
        rowsOwner = uid;
        set({ terms: [], pendingCategory: null, load: 'idle', notice: '' });
      }
      beforeRead(uid);
      const s = session(uid);
      const seq = ++readsStarted;
      if (readsRunning === 0) {
        changeLog = [];
        changeBase = 0;
      }
      const logFrom = changeBase + changeLog.length;
      readsRunning += 1;
      if (get().load !== 'loaded') set({ load: 'loading' });
      const rows = await readAllTerms(client, uid);
      readsRunning -= 1;
      if (live(s)) {
        if (rows && seq > newestApplied) {
          newestApplied = seq;
          set({ terms: withPending(replay(rows, changeLog.slice(logFrom - changeBase))), load: 'loaded' });
          applied();
        } else if (!rows && readsRunning === 0 && get().load !== 'loaded') {
          set({ load: 'failed' });
        }
      }
      if (readsRunning === 0) {
        changeBase += changeLog.length;
        changeLog = [];
      }
    },
  };
}
