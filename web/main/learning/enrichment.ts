// Meanings and readings of cards from the translate function, ten words at a time with a
// pause between calls, so that a large backlog is spread over time.
import type { BackendClient } from '../backend';
import type { WordCard } from './types';

export const ENRICH_CHUNK = 10;
export const ENRICH_PAUSE_MS = 2500;
export const ENRICH_TARGET_LANG = 'th';

export interface EnrichedWord {
  meaning: string | null;
  reading: string | null;
}

export const needsEnrichment = (card: Pick<WordCard, 'meaning' | 'enriched_at'>): boolean => !card.meaning && !card.enriched_at;

interface AnswerItem {
  word?: unknown;
  meaning?: unknown;
  reading?: unknown;
}

const textOrNull = (v: unknown): string | null => (typeof v === 'string' && v.trim() !== '' ? v : null);

/**
 * The answer for each term: the item at the same position when it names the term, else the
 * first item that does (the function may reorder), else nothing.
 */
export function matchEnrichment(terms: readonly string[], items: readonly unknown[]): EnrichedWord[] {
  const list = items.map((i) => (typeof i === 'object' && i !== null ? (i as AnswerItem) : {}));
  return terms.map((term, k) => {
    const item = list[k]?.word === term ? list[k] : list.find((i) => i.word === term);
    return { meaning: textOrNull(item?.meaning), reading: textOrNull(item?.reading) };
  });
}

/** One enrichment call for cards of one language; null when it failed or answered no list. */
export async function requestEnrichment(client: BackendClient, lang: string, cards: readonly WordCard[]): Promise<EnrichedWord[] | null> {
  try {
    const { data, error } = await client.functions.invoke('translate', {
      body: {
        mode: 'enrich',
        source_lang: lang,
        target_lang: ENRICH_TARGET_LANG,
        items: cards.map((c) => ({ word: c.term, context: c.context ?? '' })),
      },
    });
    const items = !error && typeof data === 'object' && data !== null ? (data as { items?: unknown }).items : undefined;
    if (!Array.isArray(items)) return null;
    return matchEnrichment(
      cards.map((c) => c.term),
      items,
    );
  } catch {
    return null;
  }
}

/** Cards grouped by language, groups in order of first appearance. */
export function groupByLang<T extends { lang: string }>(cards: readonly T[]): T[][] {
  const groups = new Map<string, T[]>();
  for (const c of cards) {
    const g = groups.get(c.lang);
    if (g) g.push(c);
    else groups.set(c.lang, [c]);
  }
  return [...groups.values()];
}

export function chunks<T>(list: readonly T[], size: number): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < list.length; i += size) out.push(list.slice(i, i + size));
  return out;
}
