// Clients of the local backend for store tests: each signed in as its own new user, over a
// fetch that records every request and can make chosen ones fail as a network or a server
// would.
import { createClient } from '@supabase/supabase-js';
import { AUTH_STORAGE_KEY, type BackendClient } from '../core/backend';
import { memoryStorage } from './memoryStorage';
import { STANDIN_KEY, uniqueEmail, type Standin } from './standin';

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
  failNext(part: string, how: FailureKind, times?: number): void;
  /**
   * Holds the next request whose path holds `part` (and of that method, when given) until
   * the test lets it go: answered as the server answers it, or failed as `failNext` fails.
   */
  holdNext(part: string, method?: string): HeldRequest;
  /** Forgets the failures still set. */
  heal(): void;
}

/** No connection; the server's answer lost on the way back; or an answer with that status. */
export type FailureKind = 'network' | 'lost' | number;

export interface HeldRequest {
  /** Resolves when the request has been made. */
  arrived: Promise<void>;
  release(how: 'pass' | FailureKind): void;
}

export function networkRig(): NetworkRig {
  const calls: RecordedCall[] = [];
  const failures: { part: string; how: FailureKind; left: number }[] = [];
  const holds: { part: string; method?: string; arrive(): void; gate: Promise<'pass' | FailureKind> }[] = [];
  const fail = async (how: FailureKind, input: Parameters<typeof fetch>[0], init: Parameters<typeof fetch>[1]) => {
    if (how === 'lost') {
      await fetch(input, init);
      throw new TypeError('fetch failed');
    }
    if (how === 'network') throw new TypeError('fetch failed');
    return new Response(
      JSON.stringify({ code: 'XX000', message: 'failure set by the test', details: null, hint: null }),
      {
        status: how,
        headers: { 'content-type': 'application/json' },
      },
    );
  };
  const rig: NetworkRig = {
    calls,
    callsTo: (prefix, method) =>
      calls.filter((c) => c.path.startsWith(prefix) && (method === undefined || c.method === method)),
    failNext: (part, how, times = 1) => void failures.push({ part, how, left: times }),
    heal: () => void (failures.length = 0),
    holdNext: (part, method) => {
      let arrive = () => {};
      let release: (how: 'pass' | FailureKind) => void = () => {};
      const arrived = new Promise<void>((resolve) => (arrive = resolve));
      const gate = new Promise<'pass' | FailureKind>((resolve) => (release = resolve));
      holds.push({ part, method, arrive, gate });
      return { arrived, release };
    },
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
      const held = holds.findIndex((h) => path.includes(h.part) && (h.method === undefined || h.method === method));
      if (held >= 0) {
        const [hold] = holds.splice(held, 1);
        hold.arrive();
        const how = await hold.gate;
        return how === 'pass' ? fetch(input, init) : fail(how, input, init);
      }
      const failure = failures.find((f) => f.left > 0 && path.includes(f.part));
      if (failure) {
        failure.left -= 1;
        return fail(failure.how, input, init);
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
    auth: {
      persistSession: true,
      autoRefreshToken: false,
      detectSessionInUrl: false,
      storage: memoryStorage(),
      storageKey: AUTH_STORAGE_KEY,
    },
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
