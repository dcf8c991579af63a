// Rows of the learning tables as the pages read and write them.

/** FSRS card states, in the scheduler's own numbering. */
export const CARD_STATE = { New: 0, Learning: 1, Review: 2, Relearning: 3 } as const;
export type CardState = (typeof CARD_STATE)[keyof typeof CARD_STATE];

/** The scheduling fields of a card row. */
export interface CardSchedule {
  due: string;
  stability: number;
  difficulty: number;
  elapsed_days: number;
  scheduled_days: number;
  learning_steps: number;
  reps: number;
  lapses: number;
  state: number;
  last_review: string | null;
}

/** One word card of `orlu_cards`. */
export interface WordCard extends CardSchedule {
  id: string;
  user_id: string;
  term: string;
  lang: string;
  meaning: string | null;
  meaning_lang: string | null;
  reading: string | null;
  context: string | null;
  context_translation: string | null;
  seen_count: number;
  marked_known: boolean;
  suspended: boolean;
  enriched_at: string | null;
  updated_at: string;
}

/** One row of `orlu_learner_settings`. */
export interface LearnerSettings {
  user_id: string;
  lang: string;
  level: string | null;
  capture_enabled: boolean | null;
  updated_at: string;
}

/** One element of the capture procedure's `p_words`. */
export interface CaptureItem {
  term: string;
  lang: string;
  context: string;
  context_translation: string;
}

/** One row of `orlu_sentences`. */
export interface PracticeSentence {
  id: string;
  user_id: string;
  source_lang: string;
  target_lang: string;
  source_text: string;
  translation: string;
  tokens: string[];
  target_word: string;
  text_hash: string;
  game_context: string | null;
  times_practiced: number;
  last_practiced_at: string | null;
}

/** What sentence capture writes; the backend fills in the rest. */
export type NewPracticeSentence = Omit<PracticeSentence, 'id' | 'times_practiced' | 'last_practiced_at'>;

/** The scheduling fields of a card never reviewed: due now, nothing learnt. */
export function emptySchedule(now: Date): CardSchedule {
  return {
    due: now.toISOString(),
    stability: 0,
    difficulty: 0,
    elapsed_days: 0,
    scheduled_days: 0,
    learning_steps: 0,
    reps: 0,
    lapses: 0,
    state: CARD_STATE.New,
    last_review: null,
  };
}

/** The outcome of an action whose result the player sees. */
export type ActionResult = { ok: true } | { ok: false; message: string };
