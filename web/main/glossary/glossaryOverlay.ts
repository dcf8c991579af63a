// The active title and category, kept across starts, and the push of the active title's
// entries to the overlay, which translates with them.
import type { GlossaryEntry } from '../../shared/glossary';
import { STORAGE_KEYS, writeStored, type PageStorage } from '../../shared/storage';
import { toEntry } from './glossaryRows';
import type { GetGlossary, SetGlossary } from './glossaryReads';
import type { PendingCategory } from './glossaryState';

export interface GlossaryOverlay {
  push(): void;
  /** Pushes when `title` is the active one. */
  pushIfActive(title: string): void;
  activate(title: string, pending: PendingCategory | null): void;
  setFilter(category: string): void;
}

export interface OverlayOptions {
  get: GetGlossary;
  set: SetGlossary;
  send: (entries: GlossaryEntry[]) => Promise<void>;
  storage?: PageStorage;
}

export function createOverlayPush({ get, set, send, storage }: OverlayOptions): GlossaryOverlay {
  const push = () => {
    send(get().activeTerms().map(toEntry)).catch(() => {});
  };
  return {
    push,
    pushIfActive: (title) => {
      if (get().activeTitle === title) push();
    },
    activate: (title, pending) => {
      set({ activeTitle: title, pendingCategory: pending });
      writeStored(STORAGE_KEYS.glossaryTitle, title, storage);
      push();
    },
    setFilter: (category) => {
      set({ activeCategory: category });
      writeStored(STORAGE_KEYS.glossaryCategory, category, storage);
    },
  };
}
