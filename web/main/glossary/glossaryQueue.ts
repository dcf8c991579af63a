// Edits of glossary entries that wait for the backend, one stored queue per player.
import { STORAGE_KEYS, type PageStorage } from '../../shared/storage';
import { forgetQueuedJobs, isRecord, readQueuedJobs, type QueuedJob } from '../stores/storedQueue';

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
  if (!isRecord(v) || v.kind !== 'edit' || typeof v.id !== 'string' || v.key !== editKey(v.id) || !isRecord(v.fields)) return false;
  const f = v.fields;
  return typeof f.source_term === 'string' && typeof f.target_term === 'string' && (f.note === null || typeof f.note === 'string');
}

export const readGlossaryEdits = (storage?: PageStorage): QueuedJob<GlossaryEdit>[] => readQueuedJobs(GLOSSARY_QUEUE_KEY, isGlossaryEdit, storage);

/** Forgets every queued edit (the player signed out). */
export const forgetGlossaryEdits = (storage?: PageStorage) => forgetQueuedJobs(GLOSSARY_QUEUE_KEY, storage);
