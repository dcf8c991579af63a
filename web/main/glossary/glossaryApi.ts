// The glossary's rows in the backend: the table, the row as the pages use it, and the
// requests the store sends more than once. Every request names the player beside the
// backend's row rules.
import type { BackendClient } from '../core/backend';
import { outcomeOf, type AttemptOutcome } from '../core/storedQueue';
import type { GlossaryEdit } from './glossaryQueue';

export const GLOSSARY_TABLE = 'orlu_glossary_terms';

/** The backend's answers come in pages of at most this many rows. */
export const FETCH_PAGE_ROWS = 1000;

export interface GlossaryTerm {
  id: string;
  user_id: string;
  title_key: string;
  source_term: string;
  target_term: string;
  note: string | null;
  category: string | null;
  created_at: string;
}

export type TermChanges = Partial<Pick<GlossaryTerm, 'source_term' | 'target_term' | 'note'>>;

// What a unique key answers when the row is already there.
const UNIQUE_VIOLATION = '23505';
export const isUniqueViolation = (error: unknown) =>
  typeof error === 'object' && error !== null && (error as { code?: unknown }).code === UNIQUE_VIOLATION;

/**
 * Every row of the player, oldest first. Paged, so a glossary larger than the backend's
 * answer limit is never cut short; `id` breaks the ties of rows written by one bulk
 * import. Null when any page fails.
 */
export async function readAllTerms(client: BackendClient, uid: string): Promise<GlossaryTerm[] | null> {
  const rows: GlossaryTerm[] = [];
  try {
    for (let from = 0; ; from += FETCH_PAGE_ROWS) {
      const { data, error } = await client
        .from(GLOSSARY_TABLE)
        .select('*')
        .eq('user_id', uid)
        .order('created_at', { ascending: true })
        .order('id', { ascending: true })
        .range(from, from + FETCH_PAGE_ROWS - 1);
      if (error) return null;
      const page = (data ?? []) as GlossaryTerm[];
      rows.push(...page);
      if (page.length < FETCH_PAGE_ROWS) return rows;
    }
  } catch {
    return null;
  }
}

/** Sends one edit of an entry; how its failure is treated decides whether it waits. */
export async function sendEdit(client: BackendClient, owner: string, w: GlossaryEdit): Promise<AttemptOutcome> {
  try {
    const { error, status } = await client.from(GLOSSARY_TABLE).update(w.fields).eq('id', w.id).eq('user_id', owner);
    return outcomeOf(error, status);
  } catch {
    return 'retry';
  }
}

/** Rewrites a title or a category in every row of the player that has it; false when it failed. */
export async function renameInColumn(
  client: BackendClient,
  uid: string,
  column: 'title_key' | 'category',
  from: string,
  to: string,
): Promise<boolean> {
  try {
    const { error } = await client
      .from(GLOSSARY_TABLE)
      .update({ [column]: to })
      .eq('user_id', uid)
      .eq(column, from);
    return !error;
  } catch {
    return false;
  }
}
