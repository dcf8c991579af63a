// The exercise run: its items, the position and the number answered right.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { currentUserId, supabase, type BackendClient } from '../../core/backend';
import { buildQuizItems, QUIZ_SENTENCES, type QuizItem, type QuizSentence } from './quiz';
import { shuffled, type RandomSource } from '../common/random';
import { SENTENCES_TABLE } from '../common/tables';
import { useVocabularyStore, type VocabularyStore } from '../vocabulary/vocabularyStore';

export type QuizStatus = 'idle' | 'loading' | 'empty' | 'playing' | 'done';

export interface QuizStoreState {
  status: QuizStatus;
  lang: string | null;
  items: QuizItem[];
  index: number;
  correct: number;
  start(lang?: string | null): Promise<void>;
  answer(right: boolean): void;
  reset(): void;
  /** A shuffled copy, from the exercise's own random source. */
  shuffled<T>(list: readonly T[]): T[];
}

export type QuizStore = UseBoundStore<StoreApi<QuizStoreState>>;

export interface QuizDeps {
  client: BackendClient | null;
  vocabulary?: VocabularyStore;
  random?: RandomSource;
}

const initial = {
  status: 'idle' as QuizStatus,
  lang: null as string | null,
  items: [] as QuizItem[],
  index: 0,
  correct: 0,
};

function asQuizSentence(raw: unknown): QuizSentence | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  const ok =
    typeof r.source_text === 'string' && typeof r.target_word === 'string' && typeof r.source_lang === 'string';
  if (!ok) return null;
  return {
    source_text: r.source_text as string,
    translation: typeof r.translation === 'string' ? r.translation : '',
    target_word: r.target_word as string,
    source_lang: r.source_lang as string,
    tokens: Array.isArray(r.tokens) && r.tokens.every((t) => typeof t === 'string') ? (r.tokens as string[]) : null,
  };
}

export function createQuizStore({
  client,
  vocabulary = useVocabularyStore,
  random = Math.random,
}: QuizDeps): QuizStore {
  // Bumped by `reset` and every `start`: items built for an exercise that was left are dropped.
  let epoch = 0;

  const readSentences = async (): Promise<QuizSentence[]> => {
    if (!client) return [];
    try {
      const uid = await currentUserId(client);
      if (!uid) return [];
      const { data, error } = await client
        .from(SENTENCES_TABLE)
        .select('source_text,translation,target_word,source_lang,tokens')
        .eq('user_id', uid)
        .limit(QUIZ_SENTENCES);
      if (error || !Array.isArray(data)) return [];
      return data.map(asQuizSentence).filter((s): s is QuizSentence => s !== null);
    } catch {
      return [];
    }
  };

  return create<QuizStoreState>()((set, get) => ({
    ...initial,

    start: async (lang = null) => {
      const ticket = ++epoch;
      set({ status: 'loading', lang });
      await vocabulary.getState().fetch();
      const sentences = await readSentences();
      if (ticket !== epoch) return;
      const v = vocabulary.getState();
      const items = buildQuizItems({ cards: v.cards, sentences, knownWords: (l) => v.knownWordSet(l), lang, random });
      set(
        items.length === 0
          ? { status: 'empty', items: [], index: 0, correct: 0 }
          : { status: 'playing', items, index: 0, correct: 0 },
      );
    },

    answer: (right) => {
      const s = get();
      if (s.status !== 'playing') return;
      const index = s.index + 1;
      set({ correct: s.correct + (right ? 1 : 0), index, status: index >= s.items.length ? 'done' : 'playing' });
    },

    reset: () => {
      epoch += 1;
      set({ ...initial });
    },

    shuffled: (list) => shuffled(list, random),
  }));
}

export const useQuizStore: QuizStore = createQuizStore({ client: supabase });
