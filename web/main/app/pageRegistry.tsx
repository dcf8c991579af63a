import { lazy, Suspense, type ComponentType } from 'react';
import type { PageId } from '../core/appStore';
import { HomePage } from '../pages/HomePage';

// The window opens on the home page, so only that page is in the start-up script. Every
// other page is fetched, parsed and kept the first time the player opens it: a player who
// never opens the learning pages never pays for them, beside a game that wants the memory.
function onFirstOpen(load: () => Promise<ComponentType>): ComponentType {
  const Loaded = lazy(async () => ({ default: await load() }));
  // Nothing is shown for the few milliseconds the script takes to arrive from the
  // program's own table; a spinner would only flicker.
  const Page = () => (
    <Suspense fallback={null}>
      <Loaded />
    </Suspense>
  );
  return Page;
}

// Three ids keep their historical names: `exercise` is the sentence practice,
// `practice` the exercises and `recall` the review; `glossary` is the word-card list.
export const PAGES: Readonly<Record<PageId, ComponentType>> = {
  home: HomePage,
  overlay: onFirstOpen(() => import('../pages/OverlayPage').then((m) => m.OverlayPage)),
  history: onFirstOpen(() => import('../pages/HistoryPage').then((m) => m.HistoryPage)),
  glossary: onFirstOpen(() => import('../learning/vocabulary/VocabularyPage').then((m) => m.VocabularyPage)),
  progress: onFirstOpen(() => import('../learning/progress/ProgressPage').then((m) => m.ProgressPage)),
  exercise: onFirstOpen(() => import('../learning/sentencePractice/WordbankPage').then((m) => m.WordbankPage)),
  recall: onFirstOpen(() => import('../learning/review/ReviewPage').then((m) => m.ReviewPage)),
  practice: onFirstOpen(() => import('../learning/exercises/QuizPage').then((m) => m.QuizPage)),
  settings: onFirstOpen(() => import('../settings/SettingsPage').then((m) => m.SettingsPage)),
  account: onFirstOpen(() => import('../account/AccountPage').then((m) => m.AccountPage)),
};
