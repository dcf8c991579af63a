import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { createFakeHost, type FakeHost } from '../../shared/testing/fakeHost';
import { EVENT_NAMES } from '../../shared/events';
import { AUTH_STORAGE_KEY, createBackendClient, dropStoredSession } from '../core/backend';
import { createAuthStore, NOT_CONFIGURED_MESSAGE, type AuthStore } from './authStore';
import { memoryStorage } from '../testing/memoryStorage';
import { storedSession } from '../testing/session';
import { settle, startStubServer, until, type StubServer } from '../testing/stubServer';
import { closedPortUrl, scopedHost, type ScopedHost } from '../testing/scopedHost';
import { STORAGE_KEYS } from '../../shared/storage';
import { forgetStudyJobs, readStudyJobs } from '../learning/vocabulary/studyQueue';
import { forgetGlossaryEdits, readGlossaryEdits } from '../glossary/glossaryQueue';

let DEAD = ''; // nothing listens there: every request fails to connect
const NETWORK_TEXT = 'เชื่อมต่อเซิร์ฟเวอร์ไม่ได้ ตรวจอินเทอร์เน็ตแล้วลองใหม่';

let fake: FakeHost;
let host: ScopedHost;
let server: StubServer;

beforeAll(async () => {
  server = await startStubServer();
  DEAD = await closedPortUrl();
});
afterAll(async () => {
  await server.close();
});
beforeEach(() => {
  fake = createFakeHost({ label: 'main' });
  host = scopedHost(fake.host);
  server.requests.length = 0;
});
afterEach(() => {
  host.dispose();
});

const tokensSent = () =>
  fake.emitted(EVENT_NAMES.authToken).map((e) => [e.target, (e.payload as { token: unknown }).token]);

function storeWith(url: string, seeded: boolean) {
  const storage = memoryStorage();
  if (seeded) storage.setItem(AUTH_STORAGE_KEY, JSON.stringify(storedSession('seeded-token')));
  const client = createBackendClient(url, 'test-key', storage)!;
  const store = createAuthStore({
    client,
    host,
    dropSession: () => dropStoredSession(storage),
    forgetQueued: () => {
      forgetStudyJobs(storage);
      forgetGlossaryEdits(storage);
    },
  });
  return { store, storage };
}

describe('without a backend client', () => {
  let store: AuthStore;
  beforeEach(() => {
    store = createAuthStore({ client: null, host });
  });

  it.each([
    ['signUp', (s: AuthStore) => s.getState().signUp('a@b.co', 'secret1')],
    ['verifyOtp', (s: AuthStore) => s.getState().verifyOtp('a@b.co', '123456')],
    ['resendOtp', (s: AuthStore) => s.getState().resendOtp('a@b.co')],
    ['signIn', (s: AuthStore) => s.getState().signIn('a@b.co', 'secret1')],
    ['requestPasswordReset', (s: AuthStore) => s.getState().requestPasswordReset('a@b.co')],
    ['verifyRecoveryOtp', (s: AuthStore) => s.getState().verifyRecoveryOtp('a@b.co', '123456')],
    ['updatePassword', (s: AuthStore) => s.getState().updatePassword('secret2')],
  ])('%s answers the not-configured result', async (_name, act) => {
    expect(await act(store)).toEqual({ ok: false, message: NOT_CONFIGURED_MESSAGE });
  });

  it('init only marks the store ready; sign-out does nothing', async () => {
    await store.getState().init();
    await store.getState().signOut();
    expect(store.getState()).toMatchObject({ ready: true, session: null, user: null });
    fake.dispatch(EVENT_NAMES.authTokenRequest, {});
    await settle();
    expect(fake.emitted()).toEqual([]);
  });
});

describe('session hand-over', () => {
  it('init reads the stored session, hands its token to the overlay and answers later requests', async () => {
    const { store } = storeWith(DEAD, true);
    await store.getState().init();
    expect(store.getState().ready).toBe(true);
    expect(store.getState().user?.email).toBe('mali@example.com');
    await until(() => tokensSent().length >= 1);
    const before = tokensSent().length;
    fake.dispatch(EVENT_NAMES.authTokenRequest, {});
    await until(() => tokensSent().length === before + 1);
    expect(new Set(tokensSent().map(String))).toEqual(new Set(['overlay,seeded-token']));
  });

  it('a request while signed out answers a null token', async () => {
    const { store } = storeWith(DEAD, false);
    await store.getState().init();
    fake.state.emitted.length = 0;
    fake.dispatch(EVENT_NAMES.authTokenRequest, {});
    await until(() => tokensSent().length === 1);
    expect(tokensSent()).toEqual([['overlay', null]]);
  });

  it('init runs once: a second call adds no second listener', async () => {
    const { store } = storeWith(DEAD, false);
    await store.getState().init();
    await store.getState().init();
    fake.state.emitted.length = 0;
    fake.dispatch(EVENT_NAMES.authTokenRequest, {});
    await settle();
    expect(tokensSent()).toEqual([['overlay', null]]);
  });
});

describe('sign-out', () => {
  it.each([
    ['the server cannot be reached', () => DEAD],
    [
      'the server fails the logout',
      () => {
        server.respond(() => ({ status: 500, body: { code: 'unexpected_failure', msg: 'database is down' } }));
        return server.url;
      },
    ],
  ])('clears the session and tells the overlay even when %s', async (_name, target) => {
    const { store, storage } = storeWith(target(), true);
    await store.getState().init();
    fake.state.emitted.length = 0;
    const waiting = (write: object) => JSON.stringify([{ id: '1', owner: 'u', write }]);
    storage.setItem(STORAGE_KEYS.studyQueue, waiting({ kind: 'words', items: [] }));
    storage.setItem(
      STORAGE_KEYS.glossaryQueue,
      waiting({ kind: 'edit', key: 'edit:r', id: 'r', fields: { source_term: 'a', target_term: 'b', note: null } }),
    );
    await store.getState().signOut();
    // What waited for the backend was the player's to give up.
    expect([readStudyJobs(storage), readGlossaryEdits(storage)]).toEqual([[], []]);
    expect(store.getState()).toMatchObject({ session: null, user: null });
    expect(storage.getItem(AUTH_STORAGE_KEY)).toBeNull();
    expect(tokensSent()).toContainEqual(['overlay', null]);
    // and the next start finds nobody signed in
    const again = createAuthStore({ client: createBackendClient(DEAD, 'test-key', storage)!, host });
    await again.getState().init();
    expect(again.getState().session).toBeNull();
  });
});

describe('password reset request', () => {
  it.each([
    ['a rate limit', 429, 'Email rate limit exceeded', { ok: false, message: 'ขอรหัสบ่อยเกินไป รอสักครู่แล้วลองใหม่' }],
    ['too many requests', 429, 'Too many requests', { ok: false, message: 'ขอรหัสบ่อยเกินไป รอสักครู่แล้วลองใหม่' }],
    ['an unknown e-mail', 400, 'User not found', { ok: true }],
    ['a malformed e-mail', 400, 'Unable to validate email address: invalid format', { ok: true }],
    ['a server failure', 500, 'Internal error', { ok: true }],
  ])('%s answers %o', async (_name, status, msg, expected) => {
    server.respond(() => ({ status, body: { code: 'x', msg } }));
    const { store } = storeWith(server.url, false);
    expect(await store.getState().requestPasswordReset('someone@example.com')).toEqual(expected);
    expect(server.requests.at(-1)?.path).toMatch(/^\/auth\/v1\/recover/);
  });

  it('a failed request shows the connection text', async () => {
    const { store } = storeWith(DEAD, false);
    expect(await store.getState().requestPasswordReset('someone@example.com')).toEqual({
      ok: false,
      message: NETWORK_TEXT,
    });
  });
});
