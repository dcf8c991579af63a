import { lazy, Suspense, type ComponentType } from 'react';
import { PAGE, type PageId } from '../core/appStore';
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

export const PAGES: Readonly<Record<PageId, ComponentType>> = {
  [PAGE.home]: HomePage,
  [PAGE.overlay]: onFirstOpen(() => import('../pages/OverlayPage').then((m) => m.OverlayPage)),
  [PAGE.history]: onFirstOpen(() => import('../pages/HistoryPage').then((m) => m.HistoryPage)),
  [PAGE.vocabulary]: onFirstOpen(() => import('../learning/vocabulary/VocabularyPage').then((m) => m.VocabularyPage)),
  [PAGE.progress]: onFirstOpen(() => import('../learning/progress/ProgressPage').then((m) => m.ProgressPage)),
  [PAGE.sentencePractice]: onFirstOpen(() =>
    import('../learning/sentencePractice/WordbankPage').then((m) => m.WordbankPage),
  ),
  [PAGE.review]: onFirstOpen(() => import('../learning/review/ReviewPage').then((m) => m.ReviewPage)),
  [PAGE.exercises]: onFirstOpen(() => import('../learning/exercises/QuizPage').then((m) => m.QuizPage)),
  [PAGE.settings]: onFirstOpen(() => import('../settings/SettingsPage').then((m) => m.SettingsPage)),
  [PAGE.account]: onFirstOpen(() => import('../account/AccountPage').then((m) => m.AccountPage)),
};
