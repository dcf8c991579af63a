// Card rows for tests: an empty card of the given term, with whatever the test changes.
import { emptySchedule, type WordCard } from '../common/types';

let next = 0;

export function makeCard(fields: Partial<WordCard> = {}): WordCard {
  next += 1;
  const at = new Date(Date.UTC(2026, 0, 1, 12, 0, next % 60));
  return {
    id: `00000000-0000-4000-8000-${String(next).padStart(12, '0')}`,
    user_id: '00000000-0000-4000-8000-000000000001',
    term: `word${next}`,
    lang: 'ja',
    meaning: null,
    meaning_lang: null,
    reading: null,
    context: null,
    context_translation: null,
    seen_count: 1,
    marked_known: false,
    suspended: false,
    enriched_at: null,
    updated_at: at.toISOString(),
    ...emptySchedule(at),
    ...fields,
  };
}
