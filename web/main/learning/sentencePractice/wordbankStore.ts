// Sentence practice: the batch of captured sentences to rebuild from word tiles, its
// queue and counters, and the distractor words drawn from the learner's known words.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { normalizeWord } from '../../../shared/segmentation';
import { currentUserId, supabase, type BackendClient } from '../../core/backend';
import { randomInt, shuffled, type RandomSource } from '../common/random';
import { readAllPages } from '../common/rowPages';
import { SENTENCES_TABLE } from '../common/tables';
import { asPracticeSentence } from '../common/sentenceRows';
import { useVocabularyStore, type VocabularyStore } from '../vocabulary/vocabularyStore';
import { CARD_STATE, type PracticeSentence, type WordCard } from '../common/types';

export const BATCH_SIZE = 10;
/** Sentences read to choose a batch from. */
export const BATCH_POOL = 60;
export const MIN_DISTRACTORS = 2;
export const MAX_DISTRACTORS = 4;

export type WordbankStatus = 'idle' | 'loading' | 'empty' | 'playing' | 'done';
export type AdvanceOutcome = 'correct' | 'wrong' | 'override';

export interface WordbankStoreState {
  count: number;
  countByLang: Record<string, number>;
  status: WordbankStatus;
  lang: string | null;
  batch: PracticeSentence[];
  /** Ids still to answer; the first is shown. */
  queue: string[];
  total: number;
  firstTryCorrect: number;
  attempted: ReadonlySet<string>;
  combo: number;
  maxCombo: number;

  fetchCount(): Promise<void>;
  start(lang?: string | null): Promise<void>;
  advance(outcome: AdvanceOutcome): void;
  reset(): void;
  shuffled<T>(list: readonly T[]): T[];
  pickDistractors(sentence: Pick<PracticeSentence, 'tokens' | 'source_lang'>): string[];
}

export type WordbankStore = UseBoundStore<StoreApi<WordbankStoreState>>;

export interface WordbankDeps {
  client: BackendClient | null;
  vocabulary?: VocabularyStore;
  now?: () => Date;
  random?: RandomSource;
}

const SENTENCE_COLUMNS =
  'id,source_lang,target_lang,source_text,translation,tokens,target_word,game_context,times_practiced,last_practiced_at';

/** Terms of the cards that want practice now: in (re)learning or due, neither known nor suspended. */
export function priorityWords(cards: readonly WordCard[], now: Date): Set<string> {
  const at = now.getTime();
  const words = new Set<string>();
  for (const c of cards) {
    if (c.marked_known || c.suspended) continue;
    const learning = c.state === CARD_STATE.Learning || c.state === CARD_STATE.Relearning;
    if (learning || Date.parse(c.due) <= at) words.add(normalizeWord(c.term, c.lang));
  }
  return words;
}

/** The batch: sentences of a priority word first, each group in the order read, at most 10. */
export function chooseBatch(rows: readonly PracticeSentence[], priority: ReadonlySet<string>): PracticeSentence[] {
  const first: PracticeSentence[] = [];
  const rest: PracticeSentence[] = [];
  for (const row of rows) (priority.has(normalizeWord(row.target_word, row.source_lang)) ? first : rest).push(row);
  return [...first, ...rest].slice(0, BATCH_SIZE);
}

const cleared = {
  batch: [] as PracticeSentence[],
  queue: [] as string[],
  total: 0,
  firstTryCorrect: 0,
  attempted: new Set<string>() as ReadonlySet<string>,
  combo: 0,
  maxCombo: 0,
};

export function createWordbankStore({
  client,
  vocabulary = useVocabularyStore,
  now = () => new Date(),
  random = Math.random,
}: WordbankDeps): WordbankStore {
  // Bumped by `reset` and by every `start`: a batch read for a practice that was left
  // meanwhile must not start it again.
  let epoch = 0;

  const userId = () => currentUserId(client);

  const markPracticed = async (batch: readonly PracticeSentence[]) => {
    const uid = await userId();
    if (!client || !uid) return;
    const at = now().toISOString();
    await Promise.all(
      batch.map(async (s) => {
        try {
          await client
            .from(SENTENCES_TABLE)
            .update({ times_practiced: s.times_practiced + 1, last_practiced_at: at })
            .eq('id', s.id)
            .eq('user_id', uid);
        } catch {
          // a count that did not go up only changes which sentences come first next time
        }
      }),
    );
  };

  const store = create<WordbankStoreState>()((set, get) => ({
    count: 0,
    countByLang: {},
    status: 'idle',
    lang: null,
    ...cleared,

    fetchCount: async () => {
      if (!client) return;
      const uid = await userId();
      if (!uid) return;
      let rows: unknown[] | null;
      try {
        rows = await readAllPages((from, to) =>
          client.from(SENTENCES_TABLE).select('id,source_lang').eq('user_id', uid).order('id').range(from, to),
        );
      } catch {
        rows = null;
      }
      if (!rows) return;
      const countByLang: Record<string, number> = {};
      for (const row of rows as { source_lang?: unknown }[]) {
        if (typeof row.source_lang === 'string') countByLang[row.source_lang] = (countByLang[row.source_lang] ?? 0) + 1;
      }
      set({ count: rows.length, countByLang });
    },

    start: async (lang = null) => {
      if (!client) return;
      const ticket = ++epoch;
      set({ status: 'loading', lang });
      let rows: PracticeSentence[] = [];
      try {
        const uid = await userId();
        if (uid) {
          let query = client.from(SENTENCES_TABLE).select(SENTENCE_COLUMNS).eq('user_id', uid);
          if (lang) query = query.eq('source_lang', lang);
          const { data, error } = await query
            .order('last_practiced_at', { ascending: true, nullsFirst: true })
            .limit(BATCH_POOL);
          if (!error && Array.isArray(data))
            rows = data.map(asPracticeSentence).filter((s): s is PracticeSentence => s !== null);
        }
      } catch {
        rows = [];
      }
      if (ticket !== epoch) return;
      if (rows.length === 0) {
        set({ status: 'empty', ...cleared });
        return;
      }
      const batch = chooseBatch(rows, priorityWords(vocabulary.getState().cards, now()));
      set({
        status: 'playing',
        ...cleared,
        batch,
        queue: batch.map((s) => s.id),
        total: batch.length,
        attempted: new Set(),
      });
    },

    advance: (outcome) => {
      const s = get();
      const id = s.queue[0];
      if (id === undefined) return;
      const firstAttempt = !s.attempted.has(id);
      const attempted = new Set(s.attempted).add(id);
      const combo = outcome === 'correct' ? s.combo + 1 : 0;
      const maxCombo = Math.max(s.maxCombo, combo);
      const rest = s.queue.slice(1);
      const queue = outcome === 'wrong' ? [...rest, id] : rest;
      const firstTryCorrect = s.firstTryCorrect + (outcome === 'correct' && firstAttempt ? 1 : 0);
      if (queue.length > 0) {
        set({ attempted, combo, maxCombo, queue, firstTryCorrect });
        return;
      }
      set({ attempted, combo, maxCombo, queue, firstTryCorrect, status: 'done' });
      const batch = s.batch;
      void markPracticed(batch).then(() => get().fetchCount());
    },

    reset: () => {
      epoch += 1;
      set({ status: 'idle', ...cleared, attempted: new Set() });
    },

    shuffled: (list) => shuffled(list, random),

    pickDistractors: (sentence) => {
      const own = new Set(sentence.tokens.map((t) => normalizeWord(t, sentence.source_lang)));
      const pool = [...vocabulary.getState().knownWordSet(sentence.source_lang)].filter((w) => w !== '' && !own.has(w));
      const n = MIN_DISTRACTORS + randomInt(MAX_DISTRACTORS - MIN_DISTRACTORS, random);
      return shuffled(pool, random).slice(0, n);
    },
  }));
  return store;
}

export const useWordbankStore: WordbankStore = createWordbankStore({ client: supabase });
