// A stored session in the client's own format, for tests that need "signed in" without
// a server: the client reads it back from storage and uses it while it has not expired.
import { AUTH_STORAGE_KEY } from '../core/backend';
import { storedSession } from './sessionObject';

export { storedSession };

export function seedStoredSession(storage: Storage = localStorage, token?: string, email?: string) {
  const session = storedSession(token, email);
  storage.setItem(AUTH_STORAGE_KEY, JSON.stringify(session));
  return session;
}
