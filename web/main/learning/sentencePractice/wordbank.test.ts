import { describe, expect, it } from 'vitest';
import { memoryStorage } from '../../testing/memoryStorage';
import { createFakeHost } from '../../../shared/testing/fakeHost';
import { seededRandom, shuffled } from '../common/random';
import { DISTRACTOR_ID_BASE, isRightAnswer, sentenceTiles } from './tiles';
import { createVocabularyStore } from '../vocabulary/vocabularyStore';
import { createWordbankStore, priorityWords, type AdvanceOutcome } from './wordbankStore';
import { makeCard } from '../testing/cards';
import { CARD_STATE, type PracticeSentence } from '../common/types';

const sentence = (id: string, target: string, tokens: string[]): PracticeSentence => ({
  id,
  user_id: 'u',
  source_lang: 'en',
  target_lang: 'th',
  source_text: tokens.join(' '),
  translation: 'แปล',
  tokens,
  target_word: target,
  text_hash: '0'.repeat(64),
  game_context: null,
  times_practiced: 0,
  last_practiced_at: null,
});

function storeWith(batch: PracticeSentence[], knownTerms: string[] = [], seed = 1) {
  const vocabulary = createVocabularyStore({
    client: null,
    host: createFakeHost({ label: 'main' }).host,
    storage: memoryStorage(),
  });
  vocabulary.setState({ cards: knownTerms.map((term) => makeCard({ term, lang: 'en', marked_known: true })) });
  const store = createWordbankStore({ client: null, vocabulary, random: seededRandom(seed) });
  store.setState({
    status: 'playing',
    batch,
    queue: batch.map((s) => s.id),
    total: batch.length,
    attempted: new Set(),
  });
  return store;
}

describe('the advance rules', () => {
  const A = sentence('a', 'dragon', ['the', 'dragon', 'flies']);
  const B = sentence('b', 'sword', ['a', 'sword', 'breaks']);
  const C = sentence('c', 'gold', ['gold', 'is', 'here']);

  it.each<{
    name: string;
    outcomes: AdvanceOutcome[];
    queue: string[];
    first: number;
    combo: number;
    max: number;
    done: boolean;
  }>([
    {
      name: 'right at once counts at the first try',
      outcomes: ['correct', 'correct'],
      queue: ['c'],
      first: 2,
      combo: 2,
      max: 2,
      done: false,
    },
    {
      name: 'a wrong answer goes to the end of the queue',
      outcomes: ['wrong'],
      queue: ['b', 'c', 'a'],
      first: 0,
      combo: 0,
      max: 0,
      done: false,
    },
    {
      name: 'a sentence answered wrong never counts at the first try again',
      outcomes: ['wrong', 'correct', 'correct', 'correct'],
      queue: [],
      first: 2,
      combo: 3,
      max: 3,
      done: true,
    },
    {
      name: 'override ends the sentence, breaks the run, is no first-try',
      outcomes: ['correct', 'override', 'correct'],
      queue: [],
      first: 2,
      combo: 1,
      max: 1,
      done: true,
    },
  ])('$name', ({ outcomes, queue, first, combo, max, done }) => {
    const store = storeWith([A, B, C]);
    for (const o of outcomes) store.getState().advance(o);
    const s = store.getState();
    expect(s.queue).toEqual(queue);
    expect(s.firstTryCorrect).toBe(first);
    expect(s.combo).toBe(combo);
    expect(s.maxCombo).toBe(max);
    expect(s.status).toBe(done ? 'done' : 'playing');
  });

  it('ends only when every sentence was answered right or overridden', () => {
    const store = storeWith([A]);
    for (let i = 0; i < 5; i++) store.getState().advance('wrong');
    expect(store.getState()).toMatchObject({ status: 'playing', queue: ['a'] });
    store.getState().advance('correct');
    expect(store.getState()).toMatchObject({ status: 'done', firstTryCorrect: 0, maxCombo: 1 });
    // Nothing left to advance: the finished practice stays as it is.
    store.getState().advance('correct');
    expect(store.getState().firstTryCorrect).toBe(0);
  });

  it('reset keeps the counts of sentences and the language', () => {
    const store = storeWith([A]);
    store.setState({ count: 7, countByLang: { en: 7 }, lang: 'en' });
    store.getState().advance('correct');
    store.getState().reset();
    expect(store.getState()).toMatchObject({
      status: 'idle',
      batch: [],
      queue: [],
      total: 0,
      firstTryCorrect: 0,
      combo: 0,
      maxCombo: 0,
      count: 7,
      lang: 'en',
    });
    expect(store.getState().attempted.size).toBe(0);
  });
});

describe('distractor tiles', () => {
  const S = sentence('a', 'dragon', ['The', 'dragon', 'flies']);

  it('are none without known words', () => {
    expect(storeWith([S]).getState().pickDistractors(S)).toEqual([]);
  });

  it('are 2 to 4 known words that the sentence does not hold', () => {
    const known = ['the', 'flies', 'sword', 'gold', 'castle', 'king', 'river', 'tower'];
    const sizes = new Set<number>();
    for (let seed = 1; seed <= 40; seed++) {
      const picked = storeWith([S], known, seed).getState().pickDistractors(S);
      sizes.add(picked.length);
      expect(new Set(picked).size).toBe(picked.length);
      // "The" and "flies" are in the sentence, whatever their case there.
      for (const w of picked) expect(['sword', 'gold', 'castle', 'king', 'river', 'tower']).toContain(w);
    }
    expect([...sizes].sort()).toEqual([2, 3, 4]);
  });

  it('are fewer when the pool is smaller', () => {
    const store = storeWith([S], ['the', 'sword']);
    for (let i = 0; i < 10; i++) expect(store.getState().pickDistractors(S)).toEqual(['sword']);
  });
});

describe('tiles and the check', () => {
  it('numbers sentence tiles in order, distractors from 1000, and marks only sentence tiles as the target', () => {
    const tiles = sentenceTiles({ tokens: ['雨', 'が', '雨'], target_word: '雨' }, ['雨', '風']);
    expect(tiles).toEqual([
      { id: 0, text: '雨', isTarget: true },
      { id: 1, text: 'が', isTarget: false },
      { id: 2, text: '雨', isTarget: true },
      { id: DISTRACTOR_ID_BASE, text: '雨', isTarget: false },
      { id: DISTRACTOR_ID_BASE + 1, text: '風', isTarget: false },
    ]);
  });

  it.each([
    { placed: ['雨', 'が', '雨'], right: true },
    { placed: ['が', '雨', '雨'], right: false },
    { placed: ['雨', 'が'], right: false },
  ])('"$placed" against 雨/が/雨 is right: $right', ({ placed, right }) => {
    expect(
      isRightAnswer(
        placed.map((text) => ({ text })),
        ['雨', 'が', '雨'],
      ),
    ).toBe(right);
  });

  it('never takes two tiles for one', () => {
    expect(isRightAnswer([{ text: 'ab' }, { text: 'c' }], ['a', 'bc'])).toBe(false);
  });

  it('shuffles without losing or adding a tile, the same way for the same seed', () => {
    const list = Array.from({ length: 20 }, (_, i) => i);
    const once = shuffled(list, seededRandom(5));
    expect([...once].sort((a, b) => a - b)).toEqual(list);
    expect(once).not.toEqual(list);
    expect(shuffled(list, seededRandom(5))).toEqual(once);
    expect(list).toEqual(Array.from({ length: 20 }, (_, i) => i));
  });
});

describe('priority of a batch', () => {
  it('takes terms in normal form and passes over a card due later that is not being learnt', () => {
    const now = new Date('2026-03-10T12:00:00Z');
    const words = priorityWords(
      [
        makeCard({ term: 'Dragon', lang: 'en', state: CARD_STATE.New, due: '2026-03-10T11:00:00Z' }),
        makeCard({ term: 'sword', lang: 'en', state: CARD_STATE.Review, due: '2026-03-11T00:00:00Z' }),
      ],
      now,
    );
    expect([...words]).toEqual(['dragon']);
  });
});
