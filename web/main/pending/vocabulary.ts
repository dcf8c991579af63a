// Stand-in for the vocabulary store and its capture listener.
import { create } from 'zustand';

export interface VocabularyStoreState {
  cards: unknown[];
  fetch(): Promise<void>;
  fetchLevels(): Promise<void>;
  clear(): void;
}

export const useVocabularyStore = create<VocabularyStoreState>()(() => ({
  cards: [],
  fetch: async () => {},
  fetchLevels: async () => {},
  clear: () => {},
}));

export function startCaptureListener(): () => void {
  return () => {};
}
