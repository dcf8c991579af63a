// Stand-in for the glossary store.
import { create } from 'zustand';

export interface GlossaryStoreState {
  fetch(): Promise<void>;
  clear(): void;
  pushGlossary(): void;
}

export const useGlossaryStore = create<GlossaryStoreState>()(() => ({
  fetch: async () => {},
  clear: () => {},
  pushGlossary: () => {},
}));
