// What the glossary store holds and what it does, apart from how it does it.
import type { StoreApi, UseBoundStore } from 'zustand';
import type { GlossaryEntry } from '../../shared/glossary';
import type { PageStorage } from '../../shared/storage';
import type { BackendClient } from '../core/backend';
import type { GlossaryTerm, TermChanges } from './glossaryApi';
import type { BulkEntry, BulkResult, GlossaryResult } from './glossaryMessages';

export interface PendingCategory {
  title: string;
  category: string | null;
}

/** How far the read of the player's glossary has come. */
export type GlossaryLoad = 'idle' | 'loading' | 'loaded' | 'failed';

export interface GlossaryStoreState {
  terms: GlossaryTerm[];
  activeTitle: string;
  activeCategory: string;
  pendingCategory: PendingCategory | null;
  /** 'loaded' once a read succeeded for the signed-in player; 'failed' until a retry succeeds. */
  load: GlossaryLoad;
  /** The last change the backend refused, in words for the player; empty for none. */
  notice: string;
  dismissNotice(): void;
  fetch(): Promise<void>;
  activeTerms(): GlossaryTerm[];
  categoryOfTitle(title: string): string | null;
  setActiveTitle(title: string): void;
  setActiveCategory(category: string): void;
  createTitle(title: string, category: string): void;
  addTerm(title: string, source: string, target: string, note: string): Promise<GlossaryResult>;
  bulkUpsertTerms(title: string, entries: BulkEntry[]): Promise<BulkResult>;
  updateTerm(id: string, changes: TermChanges): Promise<void>;
  removeTerm(id: string): Promise<void>;
  renameTitle(oldTitle: string, newTitle: string): Promise<GlossaryResult>;
  renameCategory(oldCategory: string, newCategory: string): Promise<GlossaryResult>;
  deleteTitle(title: string): Promise<void>;
  deleteCategory(category: string): Promise<void>;
  pushGlossary(): void;
  clear(): void;
}

export type GlossaryStore = UseBoundStore<StoreApi<GlossaryStoreState>>;

export interface GlossaryStoreDeps {
  client: BackendClient | null;
  /** The signed-in user's id, or null. */
  userId?: () => string | null;
  send?: (entries: GlossaryEntry[]) => Promise<void>;
  /** The page's own storage when none is given. */
  storage?: PageStorage;
  /** Waits before sending an edit again that the backend could not take; the last one repeats. */
  retryDelaysMs?: readonly number[];
}
