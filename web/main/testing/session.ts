// A stored session in the client's own format, for tests that need "signed in" without
// a server: the client reads it back from storage and uses it while it has not expired.
import { AUTH_STORAGE_KEY } from '../backend';

export function storedSession(token = 'test-access-token', email = 'mali@example.com') {
  const now = Math.floor(Date.now() / 1000);
  return {
    access_token: token,
    refresh_token: 'test-refresh-token',
    token_type: 'bearer',
    expires_in: 3600,
    expires_at: now + 3600,
    user: {
      id: '00000000-0000-4000-8000-000000000001',
      aud: 'authenticated',
      role: 'authenticated',
      email,
      email_confirmed_at: new Date().toISOString(),
      app_metadata: {},
      user_metadata: {},
      created_at: new Date().toISOString(),
    },
  };
}

export function seedStoredSession(storage: Storage = localStorage, token?: string, email?: string) {
  const session = storedSession(token, email);
  storage.setItem(AUTH_STORAGE_KEY, JSON.stringify(session));
  return session;
}
