// Sentence practice and the first-sign-in questions with the real client library against
// the local backend.
import { describe, expect, it, vi } from 'vitest';
import { memoryStorage } from '../../testing/memoryStorage';
import type { StandinSuite } from '../testing/standinSuite';
import { signedInUser, type TestUser } from '../../testing/backendRig';
import { makeCard } from '../testing/cards';
import { seededRandom } from '../common/random';
import { ROW_PAGE_SIZE } from '../common/rowPages';
import { createVocabularyStore } from '../vocabulary/vocabularyStore';
import { createWordbankStore, type WordbankStore } from '../sentencePractice/wordbankStore';
import { createOnboardingStore } from '../onboarding/onboardingStore';
import { CARD_STATE, type PracticeSentence } from '../common/types';

const NOW = new Date('2026-03-10T12:00:00Z');
const hash = (n: number) => n.toString(16).padStart(64, '0');
const daysAgo = (d: number) => new Date(NOW.getTime() - d * 86_400_000).toISOString();

type SentenceSeed = Partial<PracticeSentence> & { target_word: string };

async function insertSentences(user: TestUser, rows: SentenceSeed[], from = 0): Promise<void> {
  const { error } = await user.client.from('orlu_sentences').insert(
    rows.map((r, i) => ({
      user_id: user.userId,
      source_lang: 'ja',
      target_lang: 'th',
      source_text: `${r.target_word}を見た。`,
      translation: 'เห็นแล้ว',
      tokens: [r.target_word, 'を', '見た'],
      text_hash: hash(from + i + 1),
      ...r,
    })),
    { defaultToNull: false },
  );
  if (error) throw error;
}

async function storedSentences(user: TestUser): Promise<PracticeSentence[]> {
  const { data, error } = await user.client.from('orlu_sentences').select('*').order('target_word');
  if (error) throw error;
  return data as PracticeSentence[];
}

/** The practice store and the onboarding store against the suite's backend. */
export function describePractice(suite: StandinSuite): void {
  async function rig(now = () => NOW) {
    const user = await signedInUser(suite.standin);
    const vocabulary = createVocabularyStore({ client: user.client, host: suite.host, storage: memoryStorage(), now });
    const store = createWordbankStore({ client: user.client, vocabulary, now, random: seededRandom(7) });
    return { user, vocabulary, store };
  }

  const targets = (s: WordbankStore) => s.getState().batch.map((b) => b.target_word);

  describe('choosing a practice batch', () => {
    it('puts sentences of words due or in learning first, then the least recently practised', async () => {
      const r = await rig();
      // Twelve sentences practised one day apart; the three priority words sit among them.
      await insertSentences(
        r.user,
        Array.from({ length: 12 }, (_, i) => ({
          target_word: `語${String(i).padStart(2, '0')}`,
          last_practiced_at: daysAgo(12 - i),
        })),
      );
      r.vocabulary.setState({
        cards: [
          makeCard({ term: '語03', state: CARD_STATE.Learning, due: daysAgo(-3) }),
          makeCard({ term: '語07', state: CARD_STATE.Review, due: daysAgo(1) }),
          makeCard({ term: '語10', state: CARD_STATE.Relearning, due: daysAgo(-1) }),
          // not priority: known, suspended, or in review and not yet due
          makeCard({ term: '語01', state: CARD_STATE.Learning, marked_known: true }),
          makeCard({ term: '語02', state: CARD_STATE.Learning, suspended: true }),
          makeCard({ term: '語04', state: CARD_STATE.Review, due: daysAgo(-5) }),
        ],
      });
      await r.store.getState().start();
      const s = r.store.getState();
      expect(s.status).toBe('playing');
      expect(targets(r.store)).toEqual([
        '語03',
        '語07',
        '語10',
        '語00',
        '語01',
        '語02',
        '語04',
        '語05',
        '語06',
        '語08',
      ]);
      expect(s.queue).toEqual(s.batch.map((b) => b.id));
      expect(s.total).toBe(10);
      const read = r.user.net.callsTo('/rest/v1/orlu_sentences', 'GET')[0].path;
      expect(read).toContain(`user_id=eq.${r.user.userId}`);
      expect(read).toContain('last_practiced_at.asc.nullsfirst');
      expect(read).toContain('limit=60');
    });

    it('reads never-practised sentences first and keeps to the chosen language', async () => {
      const r = await rig();
      await insertSentences(r.user, [
        { target_word: '古い', last_practiced_at: daysAgo(30) },
        { target_word: '新しい', last_practiced_at: null },
        { target_word: '사람', source_lang: 'ko', source_text: '사람이 왔다', tokens: ['사람이', '왔다', '어제'] },
      ]);
      await r.store.getState().start('ja');
      expect(targets(r.store)).toEqual(['新しい', '古い']);
      expect(r.store.getState().lang).toBe('ja');
    });

    it('shows the empty view when there is nothing to practise or the read fails', async () => {
      const r = await rig();
      await r.store.getState().start();
      expect(r.store.getState().status).toBe('empty');
      await insertSentences(r.user, [{ target_word: '竜' }]);
      r.user.net.failNext('/rest/v1/orlu_sentences', 400);
      await r.store.getState().start();
      expect(r.store.getState().status).toBe('empty');
    });

    it("sees only its own player's sentences", async () => {
      const a = await rig();
      const b = await rig();
      await insertSentences(a.user, [{ target_word: '竜' }]);
      await b.store.getState().start();
      expect(b.store.getState().status).toBe('empty');
      await b.store.getState().fetchCount();
      expect(b.store.getState().count).toBe(0);
    });
  });

  describe('finishing a practice', () => {
    it('counts each sentence of the batch once more and reads the counts again', async () => {
      const r = await rig();
      await insertSentences(r.user, [
        { target_word: '竜', times_practiced: 2, last_practiced_at: daysAgo(3) },
        { target_word: '剣' },
      ]);
      await r.store.getState().start();
      const first = r.store.getState().queue[0];
      r.store.getState().advance('wrong');
      r.store.getState().advance('correct');
      expect(r.store.getState().status).toBe('playing');
      expect(r.store.getState().queue).toEqual([first]);
      r.store.getState().advance('override');
      expect(r.store.getState().status).toBe('done');
      await vi.waitFor(() => expect(r.store.getState().count).toBe(2));
      const rows = await storedSentences(r.user);
      expect(
        rows.map((s) => [s.target_word, s.times_practiced, s.last_practiced_at && Date.parse(s.last_practiced_at)]),
      ).toEqual([
        ['剣', 1, NOW.getTime()],
        ['竜', 3, NOW.getTime()],
      ]);
      const updates = r.user.net.callsTo('/rest/v1/orlu_sentences', 'PATCH');
      expect(updates).toHaveLength(2);
      expect(updates.every((u) => u.path.includes(`user_id=eq.${r.user.userId}`))).toBe(true);
    });

    it('ends the practice even when the counts cannot be saved', async () => {
      const r = await rig();
      await insertSentences(r.user, [{ target_word: '竜' }]);
      await r.store.getState().start();
      r.user.net.failNext('/rest/v1/orlu_sentences', 500, 1);
      r.store.getState().advance('correct');
      expect(r.store.getState().status).toBe('done');
      expect(r.store.getState().firstTryCorrect).toBe(1);
      await vi.waitFor(() => expect(r.store.getState().count).toBe(1));
      expect((await storedSentences(r.user))[0].times_practiced).toBe(0);
    });

    it('counts sentences per language past one answer of the backend', async () => {
      const r = await rig();
      const many = ROW_PAGE_SIZE + 5;
      await insertSentences(
        r.user,
        Array.from({ length: many }, (_, i) => ({ target_word: `語${i}` })),
      );
      await insertSentences(r.user, [{ target_word: '사람', source_lang: 'ko' }], many);
      await r.store.getState().fetchCount();
      expect(r.store.getState().count).toBe(many + 1);
      expect(r.store.getState().countByLang).toEqual({ ja: many, ko: 1 });
    }, 30_000);
  });

  describe('the first-sign-in questions', () => {
    const onboardingRow = async (user: TestUser) => {
      const { data, error } = await user.client
        .from('orlu_onboarding')
        .select('learn_reason,daily_goal,onboarded_at')
        .maybeSingle();
      if (error) throw error;
      return data as { learn_reason: string | null; daily_goal: string | null; onboarded_at: string | null } | null;
    };

    it('are shown to a new player and stored in the order chosen, not shown again after', async () => {
      const user = await signedInUser(suite.standin);
      const store = createOnboardingStore({ client: user.client, now: () => NOW });
      await store.getState().check(user.userId);
      expect(store.getState().show).toBe(true);
      expect(user.net.callsTo('/rest/v1/orlu_onboarding', 'GET')[0].path).toContain(`user_id=eq.${user.userId}`);

      await store.getState().finish(user.userId, ['drama', 'games'], null);
      expect(store.getState()).toMatchObject({ show: false, saving: false });
      expect(await onboardingRow(user)).toEqual({
        learn_reason: 'drama,games',
        daily_goal: null,
        onboarded_at: expect.any(String),
      });
      expect(Date.parse((await onboardingRow(user))!.onboarded_at!)).toBe(NOW.getTime());

      store.getState().reset();
      await store.getState().check(user.userId);
      expect(store.getState().show).toBe(false);
    });

    it('keep only the time when skipped', async () => {
      const user = await signedInUser(suite.standin);
      const store = createOnboardingStore({ client: user.client, now: () => NOW });
      await store.getState().skip(user.userId);
      const row = await onboardingRow(user);
      expect(row).toMatchObject({ learn_reason: null, daily_goal: null });
      expect(Date.parse(row!.onboarded_at!)).toBe(NOW.getTime());
      const body = user.net.callsTo('/rest/v1/orlu_onboarding', 'POST')[0].body;
      expect(body).toEqual({ user_id: user.userId, onboarded_at: NOW.toISOString() });
    });

    it('close after a failed save and come back at the next sign-in', async () => {
      const user = await signedInUser(suite.standin);
      const store = createOnboardingStore({ client: user.client, now: () => NOW });
      await store.getState().check(user.userId);
      expect(store.getState().show).toBe(true);
      user.net.failNext('/rest/v1/orlu_onboarding', 500);
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
      await store.getState().finish(user.userId, ['study'], 'serious');
      warn.mockRestore();
      expect(store.getState()).toMatchObject({ show: false, saving: false });
      expect(await onboardingRow(user)).toBeNull();

      store.getState().reset();
      await store.getState().check(user.userId);
      expect(store.getState().show).toBe(true);
    });

    it('stay hidden when the record cannot be read', async () => {
      const user = await signedInUser(suite.standin);
      const store = createOnboardingStore({ client: user.client });
      user.net.failNext('/rest/v1/orlu_onboarding', 400);
      await store.getState().check(user.userId);
      expect(store.getState().show).toBe(false);
    });
  });
}
