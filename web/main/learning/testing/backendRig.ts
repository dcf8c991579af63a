// Clients of the local backend for store tests: each signed in as its own new user, over a
// fetch that records every request and can make chosen ones fail as a network or a server
// would.
import { createClient } from '@supabase/supabase-js';
import { AUTH_STORAGE_KEY, type BackendClient } from '../../backend';
import { memoryStorage } from '../../testing/memoryStorage';
import { STANDIN_KEY, uniqueEmail, type Standin } from '../../testing/standin';

export interface RecordedCall {
  method: string;
  /** Path and query, e.g. "/rest/v1/orlu_cards?select=*". */
  path: string;
  body: unknown;
}

export interface NetworkRig {
  fetch: typeof fetch;
  calls: RecordedCall[];
  /** Requests whose path starts with `prefix` (and of that method, when given). */
  callsTo(prefix: string, method?: string): RecordedCall[];
  /**
   * The next `times` requests whose path holds `part` fail: no connection, or an answer with
   * that status. (The client itself retries reads that fail these ways: 400 fails a read once.)
   */
  failNext(part: string, how: 'network' | number, times?: number): void;
}

export function networkRig(): NetworkRig {
  const calls: RecordedCall[] = [];
  const failures: { part: string; how: 'network' | number; left: number }[] = [];
  const rig: NetworkRig = {
    calls,
    callsTo: (prefix, method) => calls.filter((c) => c.path.startsWith(prefix) && (method === undefined || c.method === method)),
    failNext: (part, how, times = 1) => void failures.push({ part, how, left: times }),
    fetch: async (input, init) => {
      const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url);
      const method = (init?.method ?? (input instanceof Request ? input.method : 'GET')).toUpperCase();
      const path = url.pathname + url.search;
      let body: unknown = init?.body ?? null;
      if (typeof body === 'string') {
        try {
          body = JSON.parse(body);
        } catch {
          // keep the text
        }
      }
      calls.push({ method, path, body });
      const failure = failures.find((f) => f.left > 0 && path.includes(f.part));
      if (failure) {
        failure.left -= 1;
        if (failure.how === 'network') throw new TypeError('fetch failed');
        return new Response(JSON.stringify({ code: 'XX000', message: 'failure set by the test', details: null, hint: null }), {
          status: failure.how,
          headers: { 'content-type': 'application/json' },
        });
      }
      return fetch(input, init);
    },
  };
  return rig;
}

export interface TestUser {
  client: BackendClient;
  userId: string;
  email: string;
  net: NetworkRig;
}

/** A new user, signed up and confirmed, with a client of its own. */
export async function signedInUser(standin: Standin, password = 'learner-pass-1'): Promise<TestUser> {
  const net = networkRig();
  const client = createClient(standin.url, STANDIN_KEY, {
    auth: { persistSession: true, autoRefreshToken: false, detectSessionInUrl: false, storage: memoryStorage(), storageKey: AUTH_STORAGE_KEY },
    global: { fetch: net.fetch },
  });
  const email = uniqueEmail('learner');
  const up = await client.auth.signUp({ email, password });
  if (up.error) throw up.error;
  const code = await standin.lastCode(email, 'signup');
  const verified = await client.auth.verifyOtp({ email, token: code, type: 'signup' });
  if (verified.error || !verified.data.user) throw verified.error ?? new Error('no user after the code');
  net.calls.length = 0;
  return { client, userId: verified.data.user.id, email, net };
}

/** Calls a route of the stand-in's admin surface (failure switches, reset). */
export async function standinAdmin(standin: Standin, route: string, body: unknown): Promise<void> {
  const res = await fetch(`${standin.url}/__admin/${route}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`admin ${route}: ${res.status}`);
}
