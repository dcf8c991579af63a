// The edits that wait for the backend while it cannot be reached: they stay on screen, are
// laid over every read until they are saved, and the editor says whether they are kept.
import type { PageStorage } from '../../shared/storage';
import type { BackendClient } from '../core/backend';
import type { StoredQueue } from '../core/storedQueue';
import type { GlossaryTerm } from './glossaryApi';
import { GLOSSARY_MESSAGES } from './glossaryMessages';
import { createEditQueue, type GlossaryEdit } from './glossaryQueue';
import type { GetGlossary, SetGlossary } from './glossaryReads';

export interface PendingEdits {
  queue: StoredQueue<GlossaryEdit>;
  /** `rows` with the waiting edits applied. */
  over(rows: GlossaryTerm[]): GlossaryTerm[];
}

export interface PendingOptions {
  client: BackendClient | null;
  userId: () => string | null;
  storage?: PageStorage;
  retryDelaysMs: readonly number[];
  get: GetGlossary;
  set: SetGlossary;
}

export function createPendingEdits({ client, userId, storage, retryDelaysMs, get, set }: PendingOptions): PendingEdits {
  const queue = createEditQueue({
    client: client!,
    userId,
    storage,
    retryDelaysMs,
    onSent: () => {
      if (get().notice === GLOSSARY_MESSAGES.savePending && queue.size === 0) set({ notice: '' });
    },
    onUnsaved: (unsaved) => {
      if (unsaved) set({ notice: GLOSSARY_MESSAGES.queueUnsaved });
      else if (get().notice === GLOSSARY_MESSAGES.queueUnsaved) set({ notice: '' });
    },
    // Refused once it could be sent: the backend's rows are the truth again.
    onRefused: () => {
      set({ notice: GLOSSARY_MESSAGES.saveRefused });
      void get().fetch();
    },
  });
  return {
    queue,
    over: (rows) => {
      const pending = new Map(queue.pending().map((e) => [e.id, e.fields]));
      return pending.size === 0 ? rows : rows.map((t) => (pending.has(t.id) ? { ...t, ...pending.get(t.id) } : t));
    },
  };
}
