// Page tests drive the page's own stores; this puts them back after each test and signs
// the player in without a server.
import type { Session } from '@supabase/supabase-js';
import { useAuthStore } from '../../account/authStore';
import { useAppStore } from '../../core/appStore';
import { useVocabularyStore } from '../vocabulary/vocabularyStore';

const initialVocabulary = useVocabularyStore.getState();
const initialAuth = useAuthStore.getState();
const initialApp = useAppStore.getState();

export function resetPageStores(): void {
  useVocabularyStore.setState(initialVocabulary, true);
  useAuthStore.setState(initialAuth, true);
  useAppStore.setState(initialApp, true);
}

export function signInAs(userId = '00000000-0000-4000-8000-000000000001'): void {
  const session = { access_token: 'token', user: { id: userId, email: 'mali@example.com' } } as unknown as Session;
  useAuthStore.setState({ ready: true, session, user: session.user });
}
