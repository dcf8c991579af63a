// The enrichment of cards, with the real client library against the local backend.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { StandinSuite } from '../testing/standinSuite';
import { vocabularyRig, type VocabularyRig as Rig } from '../testing/vocabularyRig';
import { ENRICH_PAUSE_MS } from '../vocabulary/enrichment';

// Real waits while the test fakes setTimeout.
const realSetTimeout = globalThis.setTimeout;
const realPause = (ms: number) => new Promise((resolve) => realSetTimeout(resolve, ms));
// (vi.waitFor would move the fake clock on while it polls.)
async function realUntil(cond: () => boolean, ms = 10_000) {
  const end = performance.now() + ms;
  while (!cond()) {
    if (performance.now() > end) throw new Error('condition not met in time');
    await realPause(10);
  }
}

/** Enrichment of cards against the suite's backend. */
export function describeEnrichment(suite: StandinSuite): void {
  const { admin, answerNextEnrichment, rig } = vocabularyRig(suite);
  afterEach(async () => {
    vi.useRealTimers();
    await admin('reset', {});
  });

  describe('enrichment', () => {
    async function cardsOf(r: Rig, list: { term: string; lang: string }[]) {
      const rows = list.map((c) => ({ user_id: r.user.userId, ...c, context: `ctx ${c.term}` }));
      const { error } = await r.user.client.from('orlu_cards').insert(rows);
      if (error) throw error;
      await r.store.getState().fetch();
      const byTerm = new Map(r.store.getState().cards.map((c) => [c.term, c]));
      return list.map((c) => byTerm.get(c.term)!);
    }

    const translateBodies = (r: Rig) =>
      r.user.net
        .callsTo('/functions/v1/translate')
        .map((c) => c.body as { source_lang: string; items: { word: string }[] });

    it('asks ten words at a time, by language, with a pause between calls, and maps reordered answers to their words', async () => {
      const r = await rig();
      const list = [
        ...Array.from({ length: 8 }, (_, i) => ({ term: `語${i}`, lang: 'ja' })),
        { term: 'quest', lang: 'en' },
        { term: 'guild', lang: 'en' },
        ...Array.from({ length: 13 }, (_, i) => ({ term: `言${i}`, lang: 'ja' })),
      ];
      const cards = await cardsOf(r, list);
      // The first answer lists its words backwards, forgets one and adds one nobody asked for.
      const first = list
        .slice(0, 8)
        .reverse()
        .filter((c) => c.term !== '語3');
      await answerNextEnrichment([
        ...first.map((c) => ({ word: c.term, meaning: `ความหมาย ${c.term}`, reading: `よみ ${c.term}` })),
        { word: '余計', meaning: 'x' },
      ]);

      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
      const progress: [number, number][] = [];
      const run = r.store.getState().enrichCards(cards, (done, total) => progress.push([done, total]));
      await realUntil(() => progress.length === 2);
      expect(translateBodies(r).map((b) => [b.source_lang, b.items.length])).toEqual([
        ['ja', 8],
        ['en', 2],
      ]);
      await vi.advanceTimersByTimeAsync(ENRICH_PAUSE_MS - 1);
      await realPause(150);
      expect(translateBodies(r)).toHaveLength(2);
      await vi.advanceTimersByTimeAsync(1);
      await realUntil(() => progress.length === 3);
      expect(
        translateBodies(r)
          .at(-1)!
          .items.map((i) => i.word),
      ).toEqual(list.slice(10, 20).map((c) => c.term));
      await vi.advanceTimersByTimeAsync(ENRICH_PAUSE_MS);
      await run;
      expect(progress).toEqual([
        [8, 23],
        [10, 23],
        [20, 23],
        [23, 23],
      ]);

      const byTerm = (s: { term: string }[]) => new Map(s.map((c) => [c.term, c as Record<string, unknown>]));
      const mem = byTerm(r.store.getState().cards);
      expect(mem.get('語5')).toMatchObject({ meaning: 'ความหมาย 語5', reading: 'よみ 語5' });
      expect(mem.get('語0')).toMatchObject({ meaning: 'ความหมาย 語0', reading: 'よみ 語0' });
      expect(mem.get('語3')).toMatchObject({ meaning: null, reading: null });
      expect(mem.get('語3')!.enriched_at).toEqual(expect.any(String));
      expect(mem.get('guild')).toMatchObject({ meaning: '[dev th] guild' });
      const { data } = await r.user.client.from('orlu_cards').select('term, meaning, enriched_at');
      const stored = byTerm(data as { term: string }[]);
      expect(stored.get('語5')).toMatchObject({ meaning: 'ความหมาย 語5' });
      expect(stored.get('語3')).toMatchObject({ meaning: null, enriched_at: expect.any(String) });
      expect([...stored.values()].every((c) => c.enriched_at !== null)).toBe(true);
    }, 90_000);

    it('stops before the next chunk when asked, and a failed call leaves its cards to a later run', async () => {
      const r = await rig();
      const cards = await cardsOf(
        r,
        Array.from({ length: 15 }, (_, i) => ({ term: `字${i}`, lang: 'ja' })),
      );
      await admin('fail', { function: 'translate', status: 503, code: 'upstream_busy', times: 1 });
      let stop = false;
      await r.store.getState().enrichCards(
        cards,
        () => (stop = true),
        () => stop,
      );
      expect(translateBodies(r)).toHaveLength(1);
      expect(r.store.getState().cards.every((c) => c.meaning === null && c.enriched_at === null)).toBe(true);

      const done: [number, number][] = [];
      await r.store.getState().enrichCards([], (d, t) => done.push([d, t]));
      expect(done).toEqual([[0, 0]]);
    });
  });
}
