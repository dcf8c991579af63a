// Reading practice sentences: each row checked, so that a malformed one is passed over
// instead of taking the practice down, and whole tables read past the row limit per answer.
import { finiteOr } from '../../shared/json';
import type { PracticeSentence } from './types';

const text = (v: unknown): string | null => (typeof v === 'string' ? v : null);

/** A sentence row as practice uses it, or null when it lacks what practice needs. */
export function asPracticeSentence(raw: unknown): PracticeSentence | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  const id = text(r.id);
  const sourceLang = text(r.source_lang);
  const sourceText = text(r.source_text);
  const targetWord = text(r.target_word);
  const tokens = Array.isArray(r.tokens) && r.tokens.every((t) => typeof t === 'string') ? (r.tokens as string[]) : null;
  if (!id || !sourceLang || !sourceText || targetWord === null || !tokens || tokens.length === 0) return null;
  return {
    id,
    user_id: text(r.user_id) ?? '',
    source_lang: sourceLang,
    target_lang: text(r.target_lang) ?? '',
    source_text: sourceText,
    translation: text(r.translation) ?? '',
    tokens,
    target_word: targetWord,
    text_hash: text(r.text_hash) ?? '',
    game_context: text(r.game_context),
    times_practiced: Math.max(0, Math.trunc(finiteOr(r.times_practiced, 0))),
    last_practiced_at: text(r.last_practiced_at),
  };
}

/** Rows per answer: the hosted project's limit, so a full answer means "ask for more". */
export const ROW_PAGE_SIZE = 1000;

type Page = PromiseLike<{ data: unknown; error: unknown }>;

/**
 * Every row a paged query gives, or null when any page fails: a count cut short at the
 * backend's limit must never pass for the whole. The query must have a stable order.
 */
export async function readAllPages(page: (from: number, to: number) => Page): Promise<unknown[] | null> {
  const rows: unknown[] = [];
  for (let from = 0; ; from += ROW_PAGE_SIZE) {
    const { data, error } = await page(from, from + ROW_PAGE_SIZE - 1);
    if (error || !Array.isArray(data)) return null;
    rows.push(...data);
    if (data.length < ROW_PAGE_SIZE) return rows;
  }
}
