import { createClient, type Session, type SupabaseClient } from '@supabase/supabase-js';

// The backend's address and publishable key are fixed when the pages are built; the
// defaults point at the local stand-in. An empty key means "no account system": no
// client exists and every caller takes its not-configured path.
const env = import.meta.env ?? {};
export const BACKEND_URL: string = env.VITE_ORLU_BACKEND_URL ?? 'http://127.0.0.1:54321';
export const PUBLISHABLE_KEY: string = env.VITE_ORLU_PUBLISHABLE_KEY ?? 'orlu-local-publishable-key';

/** Where the client keeps its session in local storage (the client's own format). */
export const AUTH_STORAGE_KEY = 'sb-orlu-auth-token';

export type BackendClient = SupabaseClient;

export function createBackendClient(
  url: string,
  key: string,
  storage: Storage | undefined = typeof localStorage === 'undefined' ? undefined : localStorage,
): BackendClient | null {
  if (!key) return null;
  try {
    return createClient(url, key, {
      auth: {
        persistSession: true,
        autoRefreshToken: true,
        detectSessionInUrl: false,
        storage,
        storageKey: AUTH_STORAGE_KEY,
      },
    });
  } catch (e) {
    // A malformed build setting must not take the whole page down.
    console.error('[backend] cannot create the client:', e);
    return null;
  }
}

/** The one client of the page; null when the backend is not configured. */
export const supabase: BackendClient | null = createBackendClient(BACKEND_URL, PUBLISHABLE_KEY);

export const isBackendConfigured = (): boolean => supabase !== null;

/**
 * Forgets the stored session without asking the server. The client removes it itself
 * after a successful logout, but not when the logout request fails, and a sign-out
 * must never leave the player signed in at the next start.
 */
export function dropStoredSession(
  storage: Storage | undefined = typeof localStorage === 'undefined' ? undefined : localStorage,
): void {
  if (!storage) return;
  for (const suffix of ['', '-code-verifier', '-user']) {
    try {
      storage.removeItem(AUTH_STORAGE_KEY + suffix);
    } catch {
      // storage unavailable: nothing stored either
    }
  }
}

async function currentSession(client: BackendClient | null): Promise<Session | null> {
  if (!client) return null;
  try {
    const { data } = await client.auth.getSession();
    return data.session ?? null;
  } catch {
    return null;
  }
}

/** The current access token, refreshed by the client when it is about to expire. */
export async function currentAccessToken(client: BackendClient | null = supabase): Promise<string | null> {
  return (await currentSession(client))?.access_token ?? null;
}

/** The signed-in user's id, which every query of the player's rows filters on. */
export async function currentUserId(client: BackendClient | null = supabase): Promise<string | null> {
  return (await currentSession(client))?.user.id ?? null;
}

export type { Session };
