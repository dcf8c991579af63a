// Reading the card table: every row of the user, past the backend's row limit per answer,
// each row checked so that a malformed one cannot take the pages down.
import type { BackendClient } from '../../core/backend';
import { finiteOr, stringOrNull } from '../../../shared/json';
import { ROW_PAGE_SIZE, readAllPages } from '../common/rowPages';
import { CARDS_TABLE } from '../common/tables';
import type { WordCard } from '../common/types';

/** Rows per answer of the card table. */
export const CARD_PAGE_SIZE = ROW_PAGE_SIZE;

const text = stringOrNull;
const num = (v: unknown): number => finiteOr(v, 0);

/** A card row as the pages use it, or null when the row lacks what a card needs. */
export function asWordCard(raw: unknown): WordCard | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  const id = text(r.id);
  const term = text(r.term);
  const lang = text(r.lang);
  const due = text(r.due);
  if (!id || !term || !lang || !due) return null;
  return {
    id,
    user_id: text(r.user_id) ?? '',
    term,
    lang,
    meaning: text(r.meaning),
    meaning_lang: text(r.meaning_lang),
    reading: text(r.reading),
    context: text(r.context),
    context_translation: text(r.context_translation),
    seen_count: num(r.seen_count),
    marked_known: r.marked_known === true,
    suspended: r.suspended === true,
    enriched_at: text(r.enriched_at),
    updated_at: text(r.updated_at) ?? due,
    due,
    stability: num(r.stability),
    difficulty: num(r.difficulty),
    elapsed_days: num(r.elapsed_days),
    scheduled_days: num(r.scheduled_days),
    learning_steps: num(r.learning_steps),
    reps: num(r.reps),
    lapses: num(r.lapses),
    state: num(r.state),
    last_review: text(r.last_review),
  };
}

/**
 * All of the user's cards, most recently updated first; null when any page fails (a deck
 * cut short must never pass for the whole deck). The id breaks ties of `updated_at`, which
 * one capture gives many cards at once, so that pages neither overlap nor skip rows.
 */
export async function readAllCards(client: BackendClient, userId: string): Promise<WordCard[] | null> {
  const rows = await readAllPages((from, to) =>
    client
      .from(CARDS_TABLE)
      .select('*')
      .eq('user_id', userId)
      .order('updated_at', { ascending: false })
      .order('id', { ascending: true })
      .range(from, to),
  );
  if (!rows) return null;
  const cards: WordCard[] = [];
  const seen = new Set<string>();
  for (const raw of rows) {
    const card = asWordCard(raw);
    if (card && !seen.has(card.id)) {
      seen.add(card.id);
      cards.push(card);
    }
  }
  return cards;
}
