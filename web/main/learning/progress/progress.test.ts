// The figures of the progress page. The forecast counts days from local midnight, so this
// file runs in one fixed zone, far from UTC, where a day boundary in the wrong zone shows.
process.env.TZ = 'Asia/Bangkok';

import { describe, expect, it } from 'vitest';
import { bucketOf, progressFigures, startOfLocalDay, type Bucket } from './progress';
import { makeCard } from '../testing/cards';
import { CARD_STATE, type WordCard } from '../common/types';

// 10:00 in Bangkok (UTC+7); local midnight is 17:00 UTC of the day before.
const NOW = new Date('2026-03-10T03:00:00Z');
const MIDNIGHT = Date.parse('2026-03-09T17:00:00Z');
const HOUR = 3_600_000;
const dueAt = (ms: number) => new Date(ms).toISOString();

describe('buckets', () => {
  it.each<{ name: string; card: Partial<WordCard>; bucket: Bucket }>([
    { name: 'a marked card', card: { marked_known: true, state: CARD_STATE.Learning }, bucket: 'known' },
    {
      name: 'a suspended card marked known',
      card: { marked_known: true, suspended: true, state: CARD_STATE.Relearning },
      bucket: 'known',
    },
    {
      name: 'a suspended card stable enough to be known',
      card: { suspended: true, state: CARD_STATE.Review, stability: 21 },
      bucket: 'known',
    },
    {
      name: 'a suspended card',
      card: { suspended: true, state: CARD_STATE.Review, stability: 20.9 },
      bucket: 'suspended',
    },
    { name: 'a review card', card: { state: CARD_STATE.Review, stability: 20.9 }, bucket: 'review' },
    { name: 'a learning card', card: { state: CARD_STATE.Learning }, bucket: 'learning' },
    { name: 'a relearning card', card: { state: CARD_STATE.Relearning }, bucket: 'learning' },
    { name: 'a new card', card: {}, bucket: 'new' },
  ])('$name is $bucket', ({ card, bucket }) => {
    expect(bucketOf(makeCard(card))).toBe(bucket);
  });

  it('are counted over all cards, and per language with its known and learning cards', () => {
    const f = progressFigures(
      [
        makeCard({ lang: 'ko', marked_known: true }),
        makeCard({ lang: 'ja', state: CARD_STATE.Learning }),
        makeCard({ lang: 'ja', suspended: true }),
        makeCard({ lang: 'en' }),
        makeCard({ lang: 'ja', marked_known: true, suspended: true }),
      ],
      NOW,
    );
    expect(f.buckets).toEqual({ new: 1, learning: 1, review: 0, known: 2, suspended: 1 });
    expect(f.byLang).toEqual({
      ja: { total: 3, known: 1, learning: 1 },
      ko: { total: 1, known: 1, learning: 0 },
      en: { total: 1, known: 0, learning: 0 },
    });
    // In the program's order of source languages, not the order met.
    expect(f.languages).toEqual(['ja', 'ko', 'en']);
  });
});

describe('the seven-day forecast', () => {
  it('runs from local midnight', () => {
    expect(new Date(2026, 0, 1).getTimezoneOffset()).toBe(-420);
    expect(startOfLocalDay(NOW).getTime()).toBe(MIDNIGHT);
  });

  it('counts each open card on the day of its due time', () => {
    const cards = [
      makeCard({ due: dueAt(MIDNIGHT - 20 * HOUR) }), // yesterday: today
      makeCard({ due: dueAt(MIDNIGHT + 23 * HOUR + 59 * 60_000) }), // 23:59 tonight: today
      makeCard({ due: dueAt(MIDNIGHT + 24 * HOUR) }), // midnight: tomorrow
      makeCard({ state: CARD_STATE.Review, due: dueAt(MIDNIGHT + 6 * 24 * HOUR + 5 * HOUR) }), // +6
      makeCard({ due: dueAt(MIDNIGHT + 7 * 24 * HOUR) }), // exactly seven days on: not counted
      makeCard({ due: dueAt(MIDNIGHT + 2 * HOUR), marked_known: true }),
      makeCard({ due: dueAt(MIDNIGHT + 2 * HOUR), suspended: true }),
      // Known by stability but not marked: still on the schedule.
      makeCard({ state: CARD_STATE.Review, stability: 40, due: dueAt(MIDNIGHT + 3 * 24 * HOUR) }),
      makeCard({ due: 'not a time' }),
    ];
    expect(progressFigures(cards, NOW).forecast).toEqual([2, 1, 0, 1, 0, 0, 1]);
  });
});

describe('saved translations and what the launchers offer', () => {
  it('add every meeting after the first of each known word', () => {
    const f = progressFigures(
      [
        makeCard({ marked_known: true, seen_count: 5 }),
        makeCard({ marked_known: true, seen_count: 1 }),
        makeCard({ marked_known: true, seen_count: 0 }),
        makeCard({ seen_count: 9 }),
      ],
      NOW,
    );
    expect(f.saved).toBe(4);
  });

  it('count the cards with a meaning in every language', () => {
    const f = progressFigures(
      [
        makeCard({ meaning: 'มังกร' }),
        makeCard({ meaning: '  ' }),
        makeCard({ meaning: null }),
        makeCard({ lang: 'en', meaning: 'ดาบ', marked_known: true }),
      ],
      NOW,
    );
    expect(f.exerciseReady).toBe(2);
  });
});
