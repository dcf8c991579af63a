// One local backend for the glossary store's tests, and players on it, each with a client
// of its own that records the requests to the glossary table.
import { afterAll, afterEach, beforeAll, expect } from 'vitest';
import { createClient } from '@supabase/supabase-js';
import type { GlossaryEntry } from '../../../shared/glossary';
import { AUTH_STORAGE_KEY, type BackendClient } from '../../core/backend';
import { memoryStorage } from '../../testing/memoryStorage';
import { startStandin, STANDIN_KEY, uniqueEmail, type Standin, STANDIN_HOOK_MS } from '../../testing/standin';
import { createGlossaryStore, GLOSSARY_TABLE, type GlossaryStore, type GlossaryTerm } from '../glossaryStore';

let standin: Standin;

/** Starts the backend for the test file and resets its failure switches after each test. */
export function useGlossaryStandin(): void {
  beforeAll(async () => {
    standin = await startStandin();
  }, STANDIN_HOOK_MS);
  afterAll(async () => {
    await standin?.stop();
  });
  afterEach(async () => {
    await admin('reset', {});
  });
}

export const currentStandin = (): Standin => standin;

export async function admin(route: string, body: unknown) {
  const res = await fetch(`${standin.url}/__admin/${route}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`admin ${route}: ${res.status}`);
}

/** Fails the next `times` requests of `method` to the glossary table: a server error, or a refusal with 400. */
export const failTable = (method: 'POST' | 'PATCH' | 'DELETE' | 'GET', times = 1, status = 503) =>
  admin('fail', { table: GLOSSARY_TABLE, method, status, code: 'PGRST000', times });

export interface Player {
  client: BackendClient;
  userId: string;
  store: GlossaryStore;
  /** Every glossary sent to the overlay, oldest first. */
  sent: GlossaryEntry[][];
  /** Method and address of every request to the glossary table. */
  requests: { method: string; url: string; body: string }[];
  /** Holds the answers of reads of the table until the returned function is called. */
  holdReads(): () => void;
  /** Who the store sees signed in; null after sign-out. */
  signedIn: string | null;
}

let players = 0;

export async function player(): Promise<Player> {
  const requests: Player['requests'] = [];
  let held: Promise<void> | null = null;
  const recording: typeof fetch = async (input, init) => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    const method = init?.method ?? 'GET';
    if (url.includes(`/rest/v1/${GLOSSARY_TABLE}`))
      requests.push({ method, url: decodeURIComponent(url), body: String(init?.body ?? '') });
    const answer = await fetch(input, init);
    if (held && method === 'GET' && url.includes(`/rest/v1/${GLOSSARY_TABLE}`)) await held;
    return answer;
  };
  const client = createClient(standin.url, STANDIN_KEY, {
    auth: {
      persistSession: true,
      autoRefreshToken: false,
      detectSessionInUrl: false,
      storage: memoryStorage(),
      storageKey: `${AUTH_STORAGE_KEY}-${++players}`,
    },
    global: { fetch: recording },
  });
  const email = uniqueEmail('glossary');
  const up = await client.auth.signUp({ email, password: 'glossary-pass-1' });
  expect(up.error).toBeNull();
  const verified = await client.auth.verifyOtp({
    email,
    token: await standin.lastCode(email, 'signup'),
    type: 'signup',
  });
  expect(verified.error).toBeNull();
  const userId = verified.data.user!.id;
  const sent: GlossaryEntry[][] = [];
  const p: Player = {
    client,
    userId,
    sent,
    requests,
    signedIn: userId,
    store: createGlossaryStore({
      client,
      userId: () => p.signedIn,
      send: async (entries) => void sent.push(entries),
      storage: memoryStorage(),
    }),
    holdReads: () => {
      let release = () => {};
      held = new Promise<void>((resolve) => (release = resolve));
      return () => {
        held = null;
        release();
      };
    },
  };
  return p;
}

export const sources = (rows: GlossaryTerm[]) => rows.map((t) => t.source_term);

/** The player's rows as the backend holds them, read past the store. */
export async function stored(p: Player) {
  const { data, error } = await p.client.from(GLOSSARY_TABLE).select('*').order('created_at').order('id');
  expect(error).toBeNull();
  return data as GlossaryTerm[];
}

export async function withTitle(p: Player, title: string, category: string, pairs: [string, string, string?][]) {
  p.store.getState().createTitle(title, category);
  for (const [s, t, n] of pairs) expect(await p.store.getState().addTerm(title, s, t, n ?? '')).toEqual({ ok: true });
}
