import type { ComponentType } from 'react';
import type { PageId } from './stores/appStore';
import { HomePage } from './pages/HomePage';
import { OverlayPage } from './pages/OverlayPage';
import { HistoryPage } from './pages/HistoryPage';
import { AccountPage } from './account/AccountPage';
import { SettingsPage } from './settings/SettingsPage';
import { VocabularyPage } from './learning/VocabularyPage';
import { ReviewPage } from './learning/ReviewPage';
import { ProgressPage } from './learning/ProgressPage';
import { WordbankPage } from './learning/WordbankPage';
import { QuizPage } from './learning/QuizPage';

// Three ids keep their historical names: `exercise` is the sentence practice,
// `practice` the exercises and `recall` the review; `glossary` is the word-card list.
export const PAGES: Readonly<Record<PageId, ComponentType>> = {
  home: HomePage,
  overlay: OverlayPage,
  history: HistoryPage,
  glossary: VocabularyPage,
  progress: ProgressPage,
  exercise: WordbankPage,
  recall: ReviewPage,
  practice: QuizPage,
  settings: SettingsPage,
  account: AccountPage,
};
