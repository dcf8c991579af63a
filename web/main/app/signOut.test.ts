import { describe, expect, it, vi } from 'vitest';
import { STORAGE_KEYS } from '../../shared/storage';
import { onSignOut, runSignOutHooks } from '../core/signOut';

describe('sign-out hooks', () => {
  it('the study and glossary features forget their waiting writes when the player signs out', async () => {
    await import('../learning/vocabulary/vocabularyStore');
    await import('../glossary/glossaryStore');
    localStorage.setItem(
      STORAGE_KEYS.studyQueue,
      JSON.stringify([{ id: '1', owner: 'u', write: { kind: 'words', items: [] } }]),
    );
    localStorage.setItem(STORAGE_KEYS.glossaryQueue, '[{"id":"2"}]');
    runSignOutHooks();
    expect([localStorage.getItem(STORAGE_KEYS.studyQueue), localStorage.getItem(STORAGE_KEYS.glossaryQueue)]).toEqual([
      '[]',
      '[]',
    ]);
  });

  it('a hook that throws leaves the others to run, and one taken back runs no more', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const ran: string[] = [];
    const offBroken = onSignOut(() => {
      throw new Error('broken');
    });
    const offLate = onSignOut(() => ran.push('late'));
    runSignOutHooks();
    offLate();
    runSignOutHooks();
    offBroken();
    warn.mockRestore();
    expect(ran).toEqual(['late']);
  });
});
