// Reading practice sentences: each row checked, so that a malformed one is passed over
// instead of taking the practice down.
import { finiteOr, stringOrNull } from '../../../shared/json';
import type { PracticeSentence } from './types';

const text = stringOrNull;

/** A sentence row as practice uses it, or null when it lacks what practice needs. */
export function asPracticeSentence(raw: unknown): PracticeSentence | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  const id = text(r.id);
  const sourceLang = text(r.source_lang);
  const sourceText = text(r.source_text);
  const targetWord = text(r.target_word);
  const tokens =
    Array.isArray(r.tokens) && r.tokens.every((t) => typeof t === 'string') ? (r.tokens as string[]) : null;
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
