// What the vocabulary store holds and what it does, apart from how it does it.
import type { StoreApi, UseBoundStore } from 'zustand';
import type { Host } from '../../../shared/host';
import type { CapturedTranslation } from '../../../shared/events';
import type { PageStorage } from '../../../shared/storage';
import type { BackendClient } from '../../core/backend';
import type { ReviewRating } from '../review/scheduler';
import type { ActionResult, WordCard } from '../common/types';
import type { CaptureRules } from '../captureRules';

export interface VocabularyStoreState {
  /** Most recently updated first. */
  cards: WordCard[];
  loading: boolean;
  autoCapture: boolean;
  /** Chosen level per language. */
  levels: Record<string, string>;
  /** Capture per language; a missing entry counts as on. */
  captureEnabled: Record<string, boolean>;
  /** Page storage refused the captures and grades that wait: they last only while the program runs. */
  queueUnsaved: boolean;

  fetch(): Promise<void>;
  fetchLevels(): Promise<void>;
  setLevel(lang: string, level: string): Promise<void>;
  clearLevel(lang: string): Promise<void>;
  setCaptureEnabled(lang: string, on: boolean): Promise<void>;
  add(term: string, lang: string, meaning: string): Promise<ActionResult>;
  toggleKnown(id: string): Promise<void>;
  toggleSuspended(id: string): Promise<void>;
  remove(id: string): Promise<void>;
  setAutoCapture(on: boolean): void;
  /** Word capture of one translated line. */
  capture(text: string, translation: string, lang: string): Promise<void>;
  /** Sentence capture of one translated line. */
  captureSentences(captured: CapturedTranslation): Promise<void>;
  grade(id: string, rating: ReviewRating): Promise<void>;
  enrichCards(
    cards: readonly WordCard[],
    onProgress?: (done: number, total: number) => void,
    shouldStop?: () => boolean,
  ): Promise<void>;
  pushKnown(): void;
  clear(): void;
  /** Cards the player marked known. */
  knownCount(): number;
  /** Cards waiting for review now, new ones included, earliest first. */
  dueQueue(): WordCard[];
  /** The known words of one language, from the cards and the chosen level. */
  knownWordSet(lang: string): ReadonlySet<string>;
}

export type VocabularyStore = UseBoundStore<StoreApi<VocabularyStoreState>>;

export interface VocabularyDeps {
  client: BackendClient | null;
  host?: Host;
  /** The page's own storage when not given. */
  storage?: PageStorage;
  now?: () => Date;
  /** Waits before retrying failed captures and grades; the last one repeats. */
  retryDelaysMs?: readonly number[];
  /** What of a line may become cards and sentences; one set of rules per store when not given. */
  captureRules?: CaptureRules;
}
