// Review scheduling: one FSRS-6 scheduler for the page, the conversion between a card row
// and the scheduler's card, and the queues built from the cards.
import { default_w, fsrs, Rating, type Card, type FSRSParameters, type Grade } from 'ts-fsrs';
import { CARD_STATE, type CardSchedule, type WordCard } from '../common/types';

/** FSRS-6 with its published defaults; nothing tuned. */
export const SCHEDULER_PARAMETERS: FSRSParameters = {
  request_retention: 0.9,
  maximum_interval: 36500,
  enable_fuzz: false,
  enable_short_term: true,
  learning_steps: ['1m', '10m'],
  relearning_steps: ['10m'],
  w: [...default_w],
};

export const scheduler = fsrs(SCHEDULER_PARAMETERS);

export { Rating };
export type ReviewRating = Grade;

/** A card forgotten this often is taken out of review as a leech. */
export const LEECH_LAPSES = 8;
/** New cards per review run. */
export const NEW_CARDS_PER_RUN = 20;

export function rowToCard(row: CardSchedule): Card {
  return {
    due: new Date(row.due),
    stability: row.stability,
    difficulty: row.difficulty,
    elapsed_days: row.elapsed_days,
    scheduled_days: row.scheduled_days,
    learning_steps: row.learning_steps,
    reps: row.reps,
    lapses: row.lapses,
    state: row.state,
    last_review: row.last_review ? new Date(row.last_review) : undefined,
  };
}

export type GradeChanges = CardSchedule & { updated_at: string; marked_known?: true; suspended?: true };

/** The row changes of grading `row` with `rating` at `now`. */
export function gradeChanges(row: CardSchedule, rating: ReviewRating, now: Date): GradeChanges {
  const wasNew = row.state === CARD_STATE.New;
  const next = scheduler.next(rowToCard(row), now, rating).card;
  const changes: GradeChanges = {
    due: next.due.toISOString(),
    stability: next.stability,
    difficulty: next.difficulty,
    elapsed_days: next.elapsed_days,
    scheduled_days: next.scheduled_days,
    learning_steps: next.learning_steps,
    reps: next.reps,
    lapses: next.lapses,
    state: next.state,
    last_review: (next.last_review ?? now).toISOString(),
    updated_at: now.toISOString(),
  };
  // A word the player calls easy the first time it is shown needs no schedule.
  if (wasNew && rating === Rating.Easy) changes.marked_known = true;
  if (next.lapses >= LEECH_LAPSES) changes.suspended = true;
  return changes;
}

const dueTime = (card: Pick<WordCard, 'due'>) => Date.parse(card.due);
const inReview = (card: WordCard, lang: string | null) =>
  !card.marked_known && !card.suspended && (lang === null || card.lang === lang);

/**
 * A review run: the due cards that are not new, earliest first, then at most 20 new cards
 * in list order (most recently updated first).
 */
export function reviewQueue(cards: readonly WordCard[], lang: string | null, now: Date): WordCard[] {
  const at = now.getTime();
  const due: WordCard[] = [];
  const fresh: WordCard[] = [];
  for (const card of cards) {
    if (!inReview(card, lang)) continue;
    if (card.state === CARD_STATE.New) {
      if (fresh.length < NEW_CARDS_PER_RUN) fresh.push(card);
    } else if (dueTime(card) <= at) {
      due.push(card);
    }
  }
  due.sort((a, b) => dueTime(a) - dueTime(b));
  return [...due, ...fresh];
}

/** Every card waiting for review now, new ones included, earliest first. */
export function dueQueue(cards: readonly WordCard[], now: Date): WordCard[] {
  const at = now.getTime();
  return cards
    .filter((c) => !c.marked_known && !c.suspended && dueTime(c) <= at)
    .sort((a, b) => dueTime(a) - dueTime(b));
}
