import { describe, expect, it } from 'vitest';
import {
  dueQueue,
  gradeChanges,
  LEECH_LAPSES,
  Rating,
  reviewQueue,
  rowToCard,
  scheduler,
  type ReviewRating,
} from './scheduler';
import { makeCard } from '../testing/cards';
import { CARD_STATE, type WordCard } from '../common/types';

const NOW = new Date('2026-03-01T09:00:00.000Z');
const minutes = (n: number) => new Date(NOW.getTime() + n * 60_000);
const days = (n: number) => new Date(NOW.getTime() + n * 86_400_000);

describe('the scheduler', () => {
  const review = (stability: number, overrides: Partial<WordCard> = {}) =>
    makeCard({
      state: CARD_STATE.Review,
      stability,
      difficulty: 5,
      reps: 5,
      due: NOW.toISOString(),
      last_review: days(-Math.round(stability)).toISOString(),
      scheduled_days: Math.round(stability),
      ...overrides,
    });

  it.each<[string, ReviewRating, Date, Date]>([
    ['Again', Rating.Again, minutes(1), minutes(1)],
    ['Hard', Rating.Hard, minutes(2), minutes(9)],
    ['Good', Rating.Good, minutes(10), minutes(10)],
  ])(
    'steps a new card graded %s through the short-term learning steps of one and ten minutes',
    (_name, rating, earliest, latest) => {
      const next = gradeChanges(makeCard(), rating, NOW);
      expect(next.state).toBe(CARD_STATE.Learning);
      expect(Date.parse(next.due)).toBeGreaterThanOrEqual(earliest.getTime());
      expect(Date.parse(next.due)).toBeLessThanOrEqual(latest.getTime());
    },
  );

  it('sends a forgotten review card back for one ten-minute relearning step', () => {
    const next = gradeChanges(review(20), Rating.Again, NOW);
    expect(next.state).toBe(CARD_STATE.Relearning);
    expect(next.due).toBe(minutes(10).toISOString());
  });

  it('aims at 90% recall without fuzz: a review card comes back when its recall falls to 0.9', () => {
    for (const stability of [3, 12, 40]) {
      const card = gradeChanges(review(stability), Rating.Good, NOW);
      const interval = card.scheduled_days;
      expect(interval).toBeGreaterThan(stability);
      expect(card.due).toBe(days(interval).toISOString());
      // Due when the forgetting curve of the new stability reaches the aimed-at retention.
      const recall = scheduler.get_retrievability(rowToCard(card as WordCard), days(interval), false);
      expect(recall).toBeCloseTo(0.9, 1);
      // The same grade at the same moment gives the same day every time.
      expect(gradeChanges(review(stability), Rating.Good, NOW).due).toBe(card.due);
    }
  });

  it('schedules no review further away than a hundred years, the better grades a day later each', () => {
    const grade = (rating: ReviewRating) => gradeChanges(review(100_000), rating, NOW).scheduled_days;
    expect([Rating.Hard, Rating.Good, Rating.Easy].map((r) => grade(r as ReviewRating))).toEqual([36500, 36501, 36502]);
  });

  it('reads a row as a scheduler card, without a last review when the row has none', () => {
    const row = makeCard({
      due: NOW.toISOString(),
      stability: 3.5,
      difficulty: 6,
      reps: 2,
      lapses: 1,
      state: 2,
      last_review: days(-3).toISOString(),
    });
    expect(rowToCard(row)).toEqual({
      due: NOW,
      stability: 3.5,
      difficulty: 6,
      elapsed_days: 0,
      scheduled_days: 0,
      learning_steps: 0,
      reps: 2,
      lapses: 1,
      state: 2,
      last_review: days(-3),
    });
    expect(rowToCard(makeCard()).last_review).toBeUndefined();
  });
});

describe('gradeChanges', () => {
  it('writes the next state as a row: ISO times, the review time and the change time', () => {
    const changes = gradeChanges(makeCard({ due: NOW.toISOString() }), Rating.Good, NOW);
    expect(changes).toMatchObject({
      state: CARD_STATE.Learning,
      reps: 1,
      lapses: 0,
      due: minutes(10).toISOString(),
      last_review: NOW.toISOString(),
      updated_at: NOW.toISOString(),
    });
    expect(changes.stability).toBeGreaterThan(0);
    expect('marked_known' in changes || 'suspended' in changes).toBe(false);
  });

  it.each<[ReviewRating, boolean]>([
    [Rating.Again, false],
    [Rating.Hard, false],
    [Rating.Good, false],
    [Rating.Easy, true],
  ])('a new card graded %i is marked known: %s', (rating, known) => {
    expect(gradeChanges(makeCard(), rating, NOW).marked_known === true).toBe(known);
  });

  it('does not mark a card known for Easy once it has been seen', () => {
    const learning = makeCard({ ...gradeChanges(makeCard(), Rating.Good, NOW) });
    expect(gradeChanges(learning, Rating.Easy, minutes(10)).marked_known).toBeUndefined();
  });

  it('a Learning card graded Again is due a minute later', () => {
    const learning = makeCard({ ...gradeChanges(makeCard(), Rating.Good, NOW) });
    const again = gradeChanges(learning, Rating.Again, minutes(10));
    expect(again.state).toBe(CARD_STATE.Learning);
    expect(again.due).toBe(new Date(minutes(10).getTime() + 60_000).toISOString());
  });

  it('suspends a card at its eighth lapse, and again after the suspension is lifted', () => {
    const review = (lapses: number) =>
      makeCard({
        state: CARD_STATE.Review,
        stability: 12,
        difficulty: 5,
        reps: 20,
        lapses,
        due: NOW.toISOString(),
        last_review: days(-12).toISOString(),
        scheduled_days: 12,
      });
    const seventh = gradeChanges(review(LEECH_LAPSES - 2), Rating.Again, NOW);
    expect([seventh.lapses, seventh.suspended]).toEqual([7, undefined]);
    const eighth = gradeChanges(review(LEECH_LAPSES - 1), Rating.Again, NOW);
    expect([eighth.lapses, eighth.suspended]).toEqual([8, true]);
    for (const rating of [Rating.Again, Rating.Hard, Rating.Good, Rating.Easy] as ReviewRating[]) {
      const lifted = makeCard({ ...review(LEECH_LAPSES), suspended: false });
      expect(gradeChanges(lifted, rating, NOW).suspended).toBe(true);
    }
  });
});

describe('reviewQueue', () => {
  it('puts due cards first, earliest due first, then at most 20 new cards in list order', () => {
    const fresh = Array.from({ length: 30 }, (_, i) => makeCard({ term: `new${i}` }));
    const later = makeCard({ term: 'due-later', state: CARD_STATE.Review, due: days(-1).toISOString() });
    const earlier = makeCard({ term: 'due-earlier', state: CARD_STATE.Relearning, due: days(-3).toISOString() });
    const cards = [fresh[0], later, ...fresh.slice(1, 15), earlier, ...fresh.slice(15)];
    const run = reviewQueue(cards, null, NOW);
    expect(run).toHaveLength(22);
    expect(run.map((c) => c.term)).toEqual(['due-earlier', 'due-later', ...fresh.slice(0, 20).map((c) => c.term)]);
  });

  it('leaves out known, suspended and not yet due cards, and other languages when filtered', () => {
    const cards = [
      makeCard({ term: 'known', marked_known: true }),
      makeCard({ term: 'suspended', suspended: true }),
      makeCard({ term: 'tomorrow', state: CARD_STATE.Review, due: days(1).toISOString() }),
      makeCard({ term: 'now', state: CARD_STATE.Review, due: NOW.toISOString() }),
      makeCard({ term: 'korean', lang: 'ko' }),
      makeCard({ term: 'english', lang: 'en', state: CARD_STATE.Learning, due: minutes(-1).toISOString() }),
    ];
    expect(reviewQueue(cards, null, NOW).map((c) => c.term)).toEqual(['english', 'now', 'korean']);
    expect(reviewQueue(cards, 'ko', NOW).map((c) => c.term)).toEqual(['korean']);
    expect(reviewQueue(cards, 'zh-Hans', NOW)).toEqual([]);
  });
});

describe('dueQueue', () => {
  it('counts every due card, new ones without a limit, earliest first', () => {
    const fresh = Array.from({ length: 25 }, (_, i) => makeCard({ term: `new${i}`, due: minutes(-i).toISOString() }));
    const cards = [
      ...fresh,
      makeCard({ term: 'future', due: minutes(5).toISOString() }),
      makeCard({ term: 'known', marked_known: true }),
    ];
    const due = dueQueue(cards, NOW);
    expect(due).toHaveLength(25);
    expect(due[0].term).toBe('new24');
  });
});
