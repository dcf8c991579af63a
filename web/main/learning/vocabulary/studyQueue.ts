// The learner's captures and grades that wait for the backend, one stored queue per player.
import { STORAGE_KEYS, type PageStorage } from '../../../shared/storage';
import { forgetQueuedJobs, isRecord, readQueuedJobs, type QueuedJob } from '../../core/storedQueue';
import type { CaptureItem, NewPracticeSentence, WordCard } from '../common/types';

/** The schedule fields a grade writes; every value is absolute, so the latest grade holds all of them. */
export type GradeChanges = Partial<WordCard>;

export type StudyWrite =
  | { kind: 'words'; items: CaptureItem[]; captureId?: string }
  | { kind: 'sentences'; rows: NewPracticeSentence[] }
  | { kind: 'grade'; key: string; cardId: string; changes: GradeChanges };

export const STUDY_QUEUE_KEY = STORAGE_KEYS.studyQueue;

export const gradeKey = (cardId: string) => `grade:${cardId}`;

/** A new random key for one capture (a version 4 UUID, as the backend's key column takes). */
export function newCaptureId(): string {
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const hex = [...b].map((x) => x.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export function isStudyWrite(v: unknown): v is StudyWrite {
  if (!isRecord(v)) return false;
  if (v.kind === 'words')
    return Array.isArray(v.items) && (v.captureId === undefined || typeof v.captureId === 'string');
  if (v.kind === 'sentences') return Array.isArray(v.rows);
  return v.kind === 'grade' && typeof v.cardId === 'string' && v.key === gradeKey(v.cardId) && isRecord(v.changes);
}

export const readStudyJobs = (storage?: PageStorage): QueuedJob<StudyWrite>[] =>
  readQueuedJobs(STUDY_QUEUE_KEY, isStudyWrite, storage);

/** Forgets every queued capture and grade (the player signed out). */
export const forgetStudyJobs = (storage?: PageStorage) => forgetQueuedJobs(STUDY_QUEUE_KEY, storage);
