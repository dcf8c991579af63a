// Captures and grades that the backend did not take: kept in page storage across a restart,
// sent at the next sign-in of the same player, dropped for another player.
import { afterEach, describe, expect, it } from 'vitest';
import { memoryStorage, quotaStorage } from '../../testing/memoryStorage';
import { until } from '../../testing/stubServer';
import { STORAGE_KEYS, type PageStorage } from '../../../shared/storage';
import type { StandinSuite } from '../testing/standinSuite';
import { signedInUser, standinAdmin, type TestUser } from '../../testing/backendRig';
import { createVocabularyStore, type VocabularyStore } from '../vocabulary/vocabularyStore';
import { forgetStudyJobs, readStudyJobs } from '../vocabulary/studyQueue';
import { Rating } from '../review/scheduler';
import type { WordCard } from '../common/types';

export function describeStudyQueue(suite: StandinSuite): void {
  afterEach(async () => {
    await admin('reset', {});
  });

  const admin = (route: string, body: unknown) => standinAdmin(suite.standin, route, body);
  const failCards = () => admin('fail', { table: 'orlu_cards', method: 'PATCH', status: 503, code: 'PGRST000' });

  /** One start of the program: a store over the player's client and the page's storage. */
  const start = (user: TestUser, storage: PageStorage): VocabularyStore =>
    createVocabularyStore({ client: user.client, host: suite.host, storage, retryDelaysMs: [50] });

  async function storedCards(user: TestUser): Promise<WordCard[]> {
    const { data, error } = await user.client.from('orlu_cards').select('*').order('term');
    if (error) throw error;
    return data as WordCard[];
  }
  const cardOf = (s: VocabularyStore, term: string) => s.getState().cards.find((c) => c.term === term)!;
  const patchesOf = (user: TestUser) => user.net.callsTo('/rest/v1/orlu_cards?', 'PATCH').length;

  // A player whose capture of one line met no connection and waits in the queue.
  async function captureThatWaits() {
    const user = await signedInUser(suite.standin);
    const storage = memoryStorage();
    const store = start(user, storage);
    await store.getState().fetch();
    user.net.failNext('/rest/v1/rpc/orlu_capture_words', 'network');
    await store.getState().capture('The dragon sleeps.', 'มังกรหลับ', 'en');
    return { user, storage, store };
  }

  describe('the stored queue of captures and grades', () => {
    it('grades given while the backend fails stay on screen, outlive a restart and are stored once, the latest per card', async () => {
      const user = await signedInUser(suite.standin);
      const storage = memoryStorage();
      await user.client.from('orlu_cards').insert([
        { user_id: user.userId, lang: 'ja', term: '勇者' },
        { user_id: user.userId, lang: 'ja', term: '冒険' },
      ]);
      const first = start(user, storage);
      await first.getState().fetch();
      await failCards();
      await first.getState().grade(cardOf(first, '勇者').id, Rating.Again);
      await first.getState().grade(cardOf(first, '勇者').id, Rating.Good);
      await first.getState().grade(cardOf(first, '冒険').id, Rating.Easy);
      const shown = { hero: cardOf(first, '勇者'), quest: cardOf(first, '冒険') };
      expect(shown.hero.reps).toBe(2);
      expect(readStudyJobs(storage).map((j) => j.write.kind)).toEqual(['grade', 'grade']);

      // The program is closed while the backend still fails, then started again.
      first.getState().clear();
      await admin('reset', {});
      const patchesBefore = patchesOf(user);
      const second = start(user, storage);
      await second.getState().fetch();
      await until(() => readStudyJobs(storage).length === 0, 5000);
      const stored = await storedCards(user);
      expect(stored.find((c) => c.term === '勇者')).toMatchObject({
        reps: 2,
        state: shown.hero.state,
        due: expect.any(String),
      });
      expect(Date.parse(stored.find((c) => c.term === '勇者')!.due)).toBe(Date.parse(shown.hero.due));
      expect(stored.find((c) => c.term === '冒険')).toMatchObject({ reps: 1, marked_known: shown.quest.marked_known });
      expect(patchesOf(user) - patchesBefore).toBe(2);
    });

    it('a session that cannot be read for a moment keeps the queued capture until the player is back', async () => {
      const { user, storage, store } = await captureThatWaits();
      // The stored session is gone (as after a refresh that failed offline); rounds find no owner.
      await user.client.auth.signOut({ scope: 'local' });
      await new Promise((r) => setTimeout(r, 300));
      expect(readStudyJobs(storage)).toHaveLength(1);

      const back = await user.client.auth.signInWithPassword({ email: user.email, password: 'learner-pass-1' });
      expect(back.error).toBeNull();
      await store.getState().fetch();
      await until(() => readStudyJobs(storage).length === 0, 5000);
      expect((await storedCards(user)).map((c) => c.term)).toEqual(['dragon', 'sleeps']);
    });

    it.each([
      ['another player signs in on the same page', 'other'],
      ['the player signed out', 'signOut'],
    ] as const)('what waits is dropped when %s', async (_what, how) => {
      const { user, storage, store } = await captureThatWaits();
      store.getState().clear();
      expect(readStudyJobs(storage)).toHaveLength(1);

      if (how === 'other') {
        const other = await signedInUser(suite.standin);
        await start(other, storage).getState().fetch();
        expect(readStudyJobs(storage)).toEqual([]);
        expect(await storedCards(other)).toEqual([]);
      } else {
        forgetStudyJobs(storage);
        await start(user, storage).getState().fetch();
        await new Promise((r) => setTimeout(r, 200));
      }
      expect(await storedCards(user)).toEqual([]);
    });
  });

  describe('writes that overlap, players that change and storage that is full', () => {
    it('a grade that fails after a newer one of its card was given never lands over it', async () => {
      const user = await signedInUser(suite.standin);
      const storage = memoryStorage();
      await user.client.from('orlu_cards').insert({ user_id: user.userId, lang: 'ja', term: '勇者' });
      const store = start(user, storage);
      await store.getState().fetch();
      const id = cardOf(store, '勇者').id;
      const held = user.net.holdNext('/rest/v1/orlu_cards?', 'PATCH');
      const first = store.getState().grade(id, Rating.Good);
      await held.arrived;
      await store.getState().grade(id, Rating.Good);
      expect(cardOf(store, '勇者').reps).toBe(2);
      held.release('network');
      await first;
      await until(() => readStudyJobs(storage).length === 0, 5000);
      await new Promise((r) => setTimeout(r, 200));
      expect((await storedCards(user))[0].reps).toBe(2);
      expect(cardOf(store, '勇者').reps).toBe(2);
    });

    it("a signed-out player's capture that fails late neither stays in storage nor touches the next player's queue", async () => {
      const a = await signedInUser(suite.standin);
      const b = await signedInUser(suite.standin);
      const storage = memoryStorage();
      // One page, so one store over one client, as the main window has.
      const store = start(a, storage);
      await store.getState().fetch();
      const held = a.net.holdNext('/rest/v1/rpc/orlu_capture_words');
      const late = store.getState().capture('The dragon sleeps.', 'มังกรหลับ', 'en');
      await held.arrived;

      // What signing out does: the waiting writes are forgotten, the stores emptied.
      forgetStudyJobs(storage);
      store.getState().clear();
      await a.client.auth.signOut({ scope: 'local' });
      expect((await a.client.auth.signInWithPassword({ email: b.email, password: 'learner-pass-1' })).error).toBeNull();
      await store.getState().fetch();
      a.net.failNext('/rest/v1/rpc/orlu_capture_words', 'network', 1000);
      await store.getState().capture('The knight waits.', 'อัศวินรอ', 'en');
      expect(readStudyJobs(storage).map((j) => j.owner)).toEqual([b.userId]);

      held.release('network');
      await late;
      expect(readStudyJobs(storage).map((j) => j.owner)).toEqual([b.userId]);
      expect(storage.getItem(STORAGE_KEYS.studyQueue)).not.toContain('dragon');

      a.net.heal();
      await until(() => readStudyJobs(storage).length === 0, 5000);
      expect((await storedCards(b)).map((c) => c.term)).toEqual(['knight', 'waits']);
      store.getState().clear();
      await a.client.auth.signOut({ scope: 'local' });
      expect((await a.client.auth.signInWithPassword({ email: a.email, password: 'learner-pass-1' })).error).toBeNull();
      expect(await storedCards(a)).toEqual([]);
    });

    it('a capture that page storage cannot hold is kept, said to the player and sent once the backend answers', async () => {
      const user = await signedInUser(suite.standin);
      const storage = quotaStorage(1_000_000);
      const store = start(user, storage);
      await store.getState().fetch();
      storage.limit = 0;
      user.net.failNext('/rest/v1/rpc/orlu_capture_words', 'network', 3);
      await store.getState().capture('The dragon sleeps.', 'มังกรหลับ', 'en');
      expect(readStudyJobs(storage)).toEqual([]);
      expect(store.getState().queueUnsaved).toBe(true);

      await until(() => store.getState().cards.length === 2, 5000);
      expect((await storedCards(user)).map((c) => c.term)).toEqual(['dragon', 'sleeps']);
      expect(store.getState().queueUnsaved).toBe(false);
    });

    it('a capture sent again after its answer was lost counts the line once', async () => {
      const user = await signedInUser(suite.standin);
      const storage = memoryStorage();
      const store = start(user, storage);
      await store.getState().fetch();
      user.net.failNext('/rest/v1/rpc/orlu_capture_words', 'lost');
      await store.getState().capture('The dragon sleeps.', 'มังกรหลับ', 'en');
      await until(() => readStudyJobs(storage).length === 0, 5000);
      expect(user.net.callsTo('/rest/v1/rpc/orlu_capture_words')).toHaveLength(2);
      expect((await storedCards(user)).map((c) => [c.term, c.seen_count])).toEqual([
        ['dragon', 1],
        ['sleeps', 1],
      ]);
    });
  });
}
