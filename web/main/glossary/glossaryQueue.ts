// Edits of glossary entries that wait for the backend, one stored queue per player.
import { STORAGE_KEYS, type PageStorage } from '../../shared/storage';
import type { BackendClient } from '../core/backend';
import {
  createStoredQueue,
  forgetQueuedJobs,
  isRecord,
  readQueuedJobs,
  type QueuedJob,
  type StoredQueue,
} from '../core/storedQueue';
import { sendEdit } from './glossaryApi';

/** The whole of an entry's editable fields: the latest edit of a row holds all of them. */
export interface EntryFields {
  source_term: string;
  target_term: string;
  note: string | null;
}

export interface GlossaryEdit {
  kind: 'edit';
  key: string;
  id: string;
  fields: EntryFields;
}

export const GLOSSARY_QUEUE_KEY = STORAGE_KEYS.glossaryQueue;

export const editKey = (id: string) => `edit:${id}`;

export function isGlossaryEdit(v: unknown): v is GlossaryEdit {
  if (!isRecord(v) || v.kind !== 'edit' || typeof v.id !== 'string' || v.key !== editKey(v.id) || !isRecord(v.fields))
    return false;
  const f = v.fields;
  return (
    typeof f.source_term === 'string' &&
    typeof f.target_term === 'string' &&
    (f.note === null || typeof f.note === 'string')
  );
}

export const readGlossaryEdits = (storage?: PageStorage): QueuedJob<GlossaryEdit>[] =>
  readQueuedJobs(GLOSSARY_QUEUE_KEY, isGlossaryEdit, storage);

/** Forgets every queued edit (the player signed out). */
export const forgetGlossaryEdits = (storage?: PageStorage) => forgetQueuedJobs(GLOSSARY_QUEUE_KEY, storage);

export interface EditQueueOptions {
  client: BackendClient;
  userId: () => string | null;
  storage?: PageStorage;
  retryDelaysMs: readonly number[];
  /** A round sent some edit. */
  onSent(): void;
  onUnsaved(unsaved: boolean): void;
  /** The backend refused a waiting edit outright. */
  onRefused(): void;
}

/** The queue of the edits the backend could not take for a passing reason; they stay on screen meanwhile. */
export function createEditQueue({
  client,
  userId,
  storage,
  retryDelaysMs,
  onSent,
  onUnsaved,
  onRefused,
}: EditQueueOptions): StoredQueue<GlossaryEdit> {
  return createStoredQueue<GlossaryEdit>({
    storageKey: GLOSSARY_QUEUE_KEY,
    isWrite: isGlossaryEdit,
    label: 'glossary',
    delaysMs: retryDelaysMs,
    currentOwner: async () => userId(),
    run: (owner, w) => sendEdit(client, owner, w),
    storage,
    onDone: onSent,
    onUnsaved,
    onDropped: onRefused,
  });
}
