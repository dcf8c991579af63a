// Meanings and readings of cards from the translate function, ten words at a time with a
// pause between calls, so that a large backlog is spread over time.
import type { BackendClient } from '../../core/backend';
import type { WordCard } from '../common/types';

export const ENRICH_CHUNK = 10;
export const ENRICH_PAUSE_MS = 2500;
export const ENRICH_TARGET_LANG = 'th';

export interface EnrichedWord {
  meaning: string | null;
  reading: string | null;
}

export const needsEnrichment = (card: Pick<WordCard, 'meaning' | 'enriched_at'>): boolean =>
  !card.meaning && !card.enriched_at;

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
export async function requestEnrichment(
  client: BackendClient,
  lang: string,
  cards: readonly Pick<WordCard, 'term' | 'context'>[],
): Promise<EnrichedWord[] | null> {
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

// Words whose reading a dictionary gives beside the meaning (kana, pinyin, romanization).
const NEEDS_READING = /[\p{sc=Han}\p{sc=Hiragana}\p{sc=Katakana}\p{sc=Hangul}]/u;

/**
 * Words no list knows, read once, asked of the dictionary: one that it gives a meaning (and,
 * in a script not read as written, a reading) is a word, not a misread, without waiting for
 * a second line. The words left unasked, or asked by a call that failed, go to `unasked`.
 */
export async function confirmByEnrichment(
  client: BackendClient,
  lang: string,
  words: readonly string[],
  context: string,
  unasked: (words: string[]) => void,
): Promise<{ term: string; answer: EnrichedWord }[]> {
  const asked = words.slice(0, ENRICH_CHUNK);
  unasked(words.slice(ENRICH_CHUNK));
  const answers = await requestEnrichment(
    client,
    lang,
    asked.map((term) => ({ term, context })),
  );
  if (!answers) {
    unasked(asked);
    return [];
  }
  return asked
    .map((term, k) => ({ term, answer: answers[k] }))
    .filter(({ term, answer }) => answer.meaning !== null && (answer.reading !== null || !NEEDS_READING.test(term)));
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

export interface EnrichmentRun {
  client: BackendClient;
  uid: string;
  cards: readonly WordCard[];
  onProgress?: (done: number, total: number) => void;
  shouldStop?: () => boolean;
  /** False once the session the run started in has ended: nothing more is applied. */
  isCurrent(): boolean;
  /** Puts a card's answer on screen; it is then written to the card's row. */
  apply(id: string, changes: EnrichedWord & { enriched_at: string }): void;
  write(id: string, changes: EnrichedWord & { enriched_at: string }): Promise<void>;
  now(): Date;
}

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Asks for the meanings of the candidates among `cards` in chunks, one language group at a
 * time, with a pause between chunks so that a large backlog is spread over time.
 */
export async function enrichInChunks({
  client,
  cards,
  onProgress,
  shouldStop,
  isCurrent,
  apply,
  write,
  now,
}: EnrichmentRun): Promise<void> {
  const candidates = cards.filter(needsEnrichment);
  let handled = 0;
  const parts = chunks(candidates, ENRICH_CHUNK);
  for (let i = 0; i < parts.length; i++) {
    if (shouldStop?.() === true || !isCurrent()) return;
    for (const group of groupByLang(parts[i])) {
      const answers = await requestEnrichment(client, group[0].lang, group);
      if (answers && isCurrent()) {
        const at = now().toISOString();
        for (let k = 0; k < group.length; k++) {
          const changes = { ...answers[k], enriched_at: at };
          apply(group[k].id, changes);
          await write(group[k].id, changes);
        }
      }
      handled += group.length;
      onProgress?.(handled, candidates.length);
    }
    if (i < parts.length - 1 && shouldStop?.() !== true) await pause(ENRICH_PAUSE_MS);
  }
}
