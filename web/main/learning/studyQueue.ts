// The learner's captures and grades that wait for the backend, one stored queue per player.
import { STORAGE_KEYS, type PageStorage } from '../../shared/storage';
import { forgetQueuedJobs, isRecord, readQueuedJobs, type QueuedJob } from '../stores/storedQueue';
import type { CaptureItem, NewPracticeSentence, WordCard } from './types';

/** The schedule fields a grade writes; every value is absolute, so the latest grade holds all of them. */
export type GradeChanges = Partial<WordCard>;

export type StudyWrite =
  | { kind: 'words'; items: CaptureItem[] }
  | { kind: 'sentences'; rows: NewPracticeSentence[] }
  | { kind: 'grade'; key: string; cardId: string; changes: GradeChanges };

export const STUDY_QUEUE_KEY = STORAGE_KEYS.studyQueue;

export const gradeKey = (cardId: string) => `grade:${cardId}`;

export function isStudyWrite(v: unknown): v is StudyWrite {
  if (!isRecord(v)) return false;
  if (v.kind === 'words') return Array.isArray(v.items);
  if (v.kind === 'sentences') return Array.isArray(v.rows);
  return v.kind === 'grade' && typeof v.cardId === 'string' && v.key === gradeKey(v.cardId) && isRecord(v.changes);
}

export const readStudyJobs = (storage?: PageStorage): QueuedJob<StudyWrite>[] => readQueuedJobs(STUDY_QUEUE_KEY, isStudyWrite, storage);

/** Forgets every queued capture and grade (the player signed out). */
export const forgetStudyJobs = (storage?: PageStorage) => forgetQueuedJobs(STUDY_QUEUE_KEY, storage);
