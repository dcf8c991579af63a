// The vocabulary store's reads and writes with the real client library against the local
// backend: whole decks, two players side by side, and what the player sees when a write fails.
import { describe, expect, it, vi } from 'vitest';
import { EVENT_NAMES } from '../../../shared/events';
import type { KnownWords } from '../../../shared/knownWords';
import { memoryStorage } from '../../testing/memoryStorage';
import type { StandinSuite } from '../testing/standinSuite';
import { levelWords } from '../common/gradedWordLists';
import { CARD_PAGE_SIZE } from '../vocabulary/cardRows';
import { ADD_MESSAGES, createVocabularyStore, type VocabularyStore } from '../vocabulary/vocabularyStore';
import { Rating } from '../review/scheduler';
import { signedInUser, type TestUser } from '../../testing/backendRig';
import type { WordCard } from '../common/types';

/** The store's reads and writes against the suite's backend. */
export function describeVocabularyStore(suite: StandinSuite): void {
  interface Rig {
    user: TestUser;
    store: VocabularyStore;
  }

  async function rig(): Promise<Rig> {
    const user = await signedInUser(suite.standin);
    return { user, store: createVocabularyStore({ client: user.client, host: suite.host, storage: memoryStorage() }) };
  }

  async function insertCards(user: TestUser, rows: Partial<WordCard>[]) {
    const { error } = await user.client.from('orlu_cards').insert(
      rows.map((r) => ({ user_id: user.userId, lang: 'ja', ...r })),
      { defaultToNull: false },
    );
    if (error) throw error;
  }

  async function storedCards(user: TestUser): Promise<WordCard[]> {
    const { data, error } = await user.client.from('orlu_cards').select('*').order('term');
    if (error) throw error;
    return data as WordCard[];
  }

  const lastKnown = () => suite.fake.emitted(EVENT_NAMES.knownWords).at(-1)?.payload as KnownWords | undefined;
  const cardOf = (s: VocabularyStore, term: string) => s.getState().cards.find((c) => c.term === term)!;

  describe('reading the deck', () => {
    it('reads a deck larger than one answer of the backend whole, most recently updated first', async () => {
      const r = await rig();
      const total = CARD_PAGE_SIZE + 234;
      const base = Date.UTC(2026, 0, 1);
      await insertCards(
        r.user,
        Array.from({ length: total }, (_, i) => ({
          term: `語${i}`,
          updated_at: new Date(base + Math.floor(i / 7) * 1000).toISOString(),
        })),
      );
      await r.store.getState().fetch();
      const cards = r.store.getState().cards;
      expect(cards).toHaveLength(total);
      expect(new Set(cards.map((c) => c.id)).size).toBe(total);
      const times = cards.map((c) => Date.parse(c.updated_at));
      expect(times.every((t, i) => i === 0 || times[i - 1] >= t)).toBe(true);
      expect(r.user.net.callsTo('/rest/v1/orlu_cards', 'GET')).toHaveLength(2);
      expect(r.store.getState().loading).toBe(false);

      // A deck cut short by a failed second page never replaces the whole one.
      await insertCards(r.user, [{ term: '竜' }]);
      r.user.net.failNext(`offset=${CARD_PAGE_SIZE}`, 400);
      await r.store.getState().fetch();
      expect(r.store.getState().cards).toHaveLength(total);
      await r.store.getState().fetch();
      expect(r.store.getState().cards).toHaveLength(total + 1);
    }, 120_000);

    it('brings no cards back once cleared, even from a read that was under way', async () => {
      const r = await rig();
      await insertCards(r.user, [{ term: '竜' }]);
      const pending = r.store.getState().fetch();
      r.store.getState().clear();
      await pending;
      expect(r.store.getState().cards).toEqual([]);
      expect(lastKnown()).toEqual({ byLang: {} });
    });
  });

  describe('two players', () => {
    it("never see, change or count each other's cards", async () => {
      const a = await rig();
      const b = await rig();
      await a.store.getState().capture('The dragon sleeps.', 'มังกรหลับ', 'en');
      await b.store.getState().capture('The knight wakes.', 'อัศวินตื่น', 'en');
      expect(
        a.store
          .getState()
          .cards.map((c) => c.term)
          .sort(),
      ).toEqual(['dragon', 'sleeps']);
      expect(
        b.store
          .getState()
          .cards.map((c) => c.term)
          .sort(),
      ).toEqual(['knight', 'wakes']);

      // A card of b's in a's list (as a stale or forged list would hold it): every write fails.
      const foreign = cardOf(b.store, 'knight');
      a.store.setState((s) => ({ cards: [foreign, ...s.cards] }));
      await a.store.getState().toggleKnown(foreign.id);
      await a.store.getState().toggleSuspended(foreign.id);
      await a.store.getState().remove(foreign.id);
      expect(cardOf(a.store, 'knight')).toMatchObject({ marked_known: false, suspended: false });
      await a.store.getState().grade(foreign.id, Rating.Easy);
      // The failed grade re-read a's own deck, which holds no card of b.
      expect(
        a.store
          .getState()
          .cards.map((c) => c.term)
          .sort(),
      ).toEqual(['dragon', 'sleeps']);
      expect(await storedCards(b.user)).toEqual([
        expect.objectContaining({ term: 'knight', marked_known: false, suspended: false, reps: 0 }),
        expect.objectContaining({ term: 'wakes' }),
      ]);

      await a.store.getState().toggleKnown(cardOf(a.store, 'dragon').id);
      expect(a.store.getState().knownCount()).toBe(1);
      expect(b.store.getState().knownCount()).toBe(0);
      expect(
        b.store
          .getState()
          .dueQueue()
          .map((c) => c.term)
          .sort(),
      ).toEqual(['knight', 'wakes']);

      for (const u of [a, b]) {
        // (the test's own reads order by term)
        const reads = u.user.net.callsTo('/rest/v1/orlu_cards').filter((c) => !c.path.includes('order=term'));
        expect(reads.length).toBeGreaterThan(0);
        expect(reads.filter((c) => !c.path.includes(`user_id=eq.${u.user.userId}`))).toEqual([]);
      }
    }, 90_000);
  });

  describe('cards the player changes', () => {
    it('adds a word by hand, counts it again when it exists, and tells what went wrong', async () => {
      const r = await rig();
      const add = (term: string, lang: string, meaning = '') => r.store.getState().add(term, lang, meaning);
      expect(await add('  冒険 ', 'ja', ' การผจญภัย ')).toEqual({ ok: true });
      expect(r.store.getState().cards[0]).toMatchObject({
        term: '冒険',
        lang: 'ja',
        meaning: 'การผจญภัย',
        meaning_lang: 'th',
        seen_count: 1,
        state: 0,
      });
      expect(await add('冒険', 'ja')).toEqual({ ok: true });
      expect(r.store.getState().cards).toHaveLength(1);
      expect(r.store.getState().cards[0].seen_count).toBe(2);
      expect(await add('冒険', 'zh-Hans')).toEqual({ ok: true });
      expect(r.store.getState().cards.map((c) => [c.term, c.lang, c.meaning])).toEqual([
        ['冒険', 'zh-Hans', null],
        ['冒険', 'ja', 'การผจญภัย'],
      ]);
      expect((await storedCards(r.user)).map((c) => c.seen_count).sort()).toEqual([1, 2]);

      expect(await add('  ', 'ja')).toEqual({ ok: false, message: ADD_MESSAGES.missingInput });
      r.user.net.failNext('/rest/v1/orlu_cards', 'network');
      expect(await add('勇者', 'ja')).toEqual({ ok: false, message: ADD_MESSAGES.insertFailed });
      r.user.net.failNext('/rest/v1/orlu_cards', 503);
      expect(await add('冒険', 'ja')).toEqual({ ok: false, message: ADD_MESSAGES.updateFailed });
      expect(r.store.getState().cards).toHaveLength(2);

      await r.user.client.auth.signOut();
      expect(await add('勇者', 'ja')).toEqual({ ok: false, message: ADD_MESSAGES.signedOut });
      const unconfigured = createVocabularyStore({ client: null, host: suite.host, storage: memoryStorage() });
      expect(await unconfigured.getState().add('勇者', 'ja', '')).toEqual({
        ok: false,
        message: ADD_MESSAGES.notConfigured,
      });
    });

    it('marks a word known for the overlay too, and takes a refused change back', async () => {
      const r = await rig();
      await insertCards(r.user, [{ term: '勇者' }, { term: 'Dragon', lang: 'en' }]);
      await r.store.getState().fetch();
      await r.store.getState().toggleKnown(cardOf(r.store, 'Dragon').id);
      expect(lastKnown()).toEqual({ byLang: { en: ['dragon'] } });
      expect((await storedCards(r.user)).find((c) => c.term === 'Dragon')!.marked_known).toBe(true);

      r.user.net.failNext('/rest/v1/orlu_cards', 503);
      await r.store.getState().toggleKnown(cardOf(r.store, '勇者').id);
      expect(cardOf(r.store, '勇者').marked_known).toBe(false);
      expect(lastKnown()).toEqual({ byLang: { en: ['dragon'] } });
    });

    it('lifts a suspension, and puts a card whose deletion was refused back in its place', async () => {
      const r = await rig();
      await insertCards(r.user, [
        { term: 'a', updated_at: '2026-01-03T00:00:00Z', suspended: true },
        { term: 'b', updated_at: '2026-01-02T00:00:00Z' },
        { term: 'c', updated_at: '2026-01-01T00:00:00Z' },
      ]);
      await r.store.getState().fetch();
      await r.store.getState().toggleSuspended(cardOf(r.store, 'a').id);
      expect(cardOf(r.store, 'a').suspended).toBe(false);

      r.user.net.failNext('/rest/v1/orlu_cards', 'network');
      const removing = r.store.getState().remove(cardOf(r.store, 'b').id);
      expect(r.store.getState().cards.map((c) => c.term)).toEqual(['a', 'c']);
      await removing;
      expect(r.store.getState().cards.map((c) => c.term)).toEqual(['a', 'b', 'c']);
      await r.store.getState().remove(cardOf(r.store, 'c').id);
      expect((await storedCards(r.user)).map((c) => c.term)).toEqual(['a', 'b']);
    });

    it('saves a grade; a new card graded Easy is known and leaves review', async () => {
      const r = await rig();
      await insertCards(r.user, [{ term: '勇者' }, { term: '冒険' }]);
      await r.store.getState().fetch();
      await r.store.getState().grade(cardOf(r.store, '勇者').id, Rating.Easy);
      await r.store.getState().grade(cardOf(r.store, '冒険').id, Rating.Good);
      const stored = await storedCards(r.user);
      expect(stored.find((c) => c.term === '勇者')).toMatchObject({ marked_known: true, reps: 1 });
      expect(stored.find((c) => c.term === '冒険')).toMatchObject({ marked_known: false, state: 1, reps: 1 });
      expect(
        r.store
          .getState()
          .dueQueue()
          .map((c) => c.term),
      ).toEqual([]);
      expect(lastKnown()).toEqual({ byLang: { ja: ['勇者'] } });

      // A row whose schedule the scheduler rejects is left as it is, and nothing throws.
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
      await insertCards(r.user, [{ term: '壊れ', state: 2, stability: 5, difficulty: 0, reps: 3 }]);
      await r.store.getState().fetch();
      await expect(r.store.getState().grade(cardOf(r.store, '壊れ').id, Rating.Good)).resolves.toBeUndefined();
      expect(cardOf(r.store, '壊れ')).toMatchObject({ state: 2, reps: 3 });
      expect(warn).toHaveBeenCalled();

      // A grade the backend refuses outright shows the stored state again.
      r.user.net.failNext('/rest/v1/orlu_cards?id=', 400);
      await r.store.getState().grade(cardOf(r.store, '冒険').id, Rating.Again);
      expect(cardOf(r.store, '冒険')).toMatchObject({ state: 1, reps: 1 });
    });
  });

  describe('levels and capture switches', () => {
    it('saves them for the player, reads them back and sends the level words to the overlay', async () => {
      const r = await rig();
      await r.store.getState().setLevel('ja', 'N4');
      await r.store.getState().setLevel('ko', 'A');
      await r.store.getState().clearLevel('ko');
      await r.store.getState().setCaptureEnabled('ko', false);
      expect(lastKnown()!.byLang.ja).toHaveLength(levelWords('ja', 'N4').size);

      const again = createVocabularyStore({ client: r.user.client, host: suite.host, storage: memoryStorage() });
      await again.getState().fetchLevels();
      expect(again.getState()).toMatchObject({ levels: { ja: 'N4' }, captureEnabled: { ja: true, ko: false } });
      expect(Object.keys(lastKnown()!.byLang)).toEqual(['ja']);
    });

    it('changes nothing without a signed-in player', async () => {
      const r = await rig();
      await r.user.client.auth.signOut();
      r.user.net.calls.length = 0;
      await r.store.getState().setLevel('ja', 'N5');
      await r.store.getState().setCaptureEnabled('ja', false);
      expect(r.store.getState()).toMatchObject({ levels: {}, captureEnabled: {} });
      expect(r.user.net.callsTo('/rest/v1/')).toEqual([]);
    });
  });
}
