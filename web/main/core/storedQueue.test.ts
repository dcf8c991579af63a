import { describe, expect, it } from 'vitest';
import { STORAGE_KEYS } from '../../shared/storage';
import { memoryStorage } from '../testing/memoryStorage';
import { readStudyJobs } from '../learning/vocabulary/studyQueue';

describe('queued writes read back from page storage', () => {
  const good = { id: '1', owner: 'u', write: { kind: 'grade', key: 'grade:c', cardId: 'c', changes: { reps: 1 } } };
  it.each([
    ['nothing stored', null, []],
    ['text that is no JSON', '{oops', []],
    ['JSON that is no list', '{"id":"1"}', []],
    ['a job without an owner', JSON.stringify([{ ...good, owner: 3 }]), []],
    [
      'a grade whose key names another card',
      JSON.stringify([{ ...good, write: { ...good.write, key: 'grade:x' } }]),
      [],
    ],
    ['an unknown kind beside a good job', JSON.stringify([{ ...good, write: { kind: 'drop-table' } }, good]), [good]],
  ])('%s gives the readable jobs only', (_what, text, jobs) => {
    const storage = memoryStorage();
    if (text !== null) storage.setItem(STORAGE_KEYS.studyQueue, text);
    expect(readStudyJobs(storage)).toEqual(jobs);
  });
});
