// The account store with the real client library against the local backend stand-in.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { createFakeHost, type FakeHost } from '../../shared/testing/fakeHost';
import { EVENT_NAMES } from '../../shared/events';
import { createBackendClient, dropStoredSession, type BackendClient } from '../core/backend';
import { AUTH_FALLBACK_TEXT } from './authErrors';
import { createAuthStore, type AuthStore } from './authStore';
import { memoryStorage } from '../testing/memoryStorage';
import { closedPortUrl, scopedHost, type ScopedHost } from '../testing/scopedHost';
import { startStandin, STANDIN_KEY, uniqueEmail, type Standin, STANDIN_HOOK_MS } from '../testing/standin';
import { settle, until } from '../testing/stubServer';

// Short-lived tokens, so the client's own refresh is what hands out new ones; no pause
// between codes, so a flow can ask for several.
let standin: Standin;
let fake: FakeHost;
let host: ScopedHost;

beforeAll(async () => {
  standin = await startStandin({ ORLU_JWT_EXPIRY_SECONDS: '10', ORLU_EMAIL_INTERVAL_SECONDS: '0' });
}, STANDIN_HOOK_MS);
afterAll(async () => {
  await standin?.stop();
});
beforeEach(() => {
  fake = createFakeHost({ label: 'main' });
  host = scopedHost(fake.host);
});
afterEach(() => {
  host.dispose();
});

interface Rig {
  client: BackendClient;
  store: AuthStore;
  storage: Storage;
}

async function rig(url = standin.url): Promise<Rig> {
  const storage = memoryStorage();
  const client = createBackendClient(url, STANDIN_KEY, storage)!;
  const store = createAuthStore({ client, host, dropSession: () => dropStoredSession(storage) });
  await store.getState().init();
  return { client, store, storage };
}

const tokens = () =>
  fake.emitted(EVENT_NAMES.authToken).map((e) => {
    expect(e.target).toBe('overlay');
    return (e.payload as { token: string | null }).token;
  });
const lastToken = () => tokens().at(-1);

async function confirmedUser(r: Rig, password = 'first-pass-1') {
  const email = uniqueEmail('user');
  expect(await r.store.getState().signUp(email, password)).toEqual({ ok: true, needsVerification: true });
  const code = await standin.lastCode(email, 'signup');
  expect(await r.store.getState().verifyOtp(email, code)).toEqual({ ok: true });
  await until(() => r.store.getState().session !== null);
  return { email, password };
}

describe('account life cycle', () => {
  it('sign-up, code, sign-out and sign-in each hand the right token to the overlay', async () => {
    const r = await rig();
    expect(r.store.getState()).toMatchObject({ ready: true, session: null });
    expect(lastToken()).toBeNull();

    const { email, password } = await confirmedUser(r);
    const s = r.store.getState();
    expect(s.user?.email).toBe(email);
    expect(s.user?.email_confirmed_at).toBeTruthy();
    await until(() => typeof lastToken() === 'string');
    expect(lastToken()).toBe(r.store.getState().session!.access_token);

    await r.store.getState().signOut();
    expect(r.store.getState()).toMatchObject({ session: null, user: null });
    expect(lastToken()).toBeNull();

    expect(await r.store.getState().signIn(email, password)).toEqual({ ok: true });
    await until(() => typeof lastToken() === 'string');
    expect(r.store.getState().user?.email).toBe(email);
    expect(lastToken()).toBe(r.store.getState().session!.access_token);
  }, 30_000);

  it('a refreshed token reaches the overlay by itself, for the same user', async () => {
    const r = await rig();
    await confirmedUser(r);
    await until(() => typeof lastToken() === 'string');
    const first = r.store.getState().session!;
    const sentBefore = tokens().length;
    // Tokens carry whole seconds: one issued within the same second would be identical.
    await settle(1100);

    // The token lives 10 s, inside the client's refresh margin: reading the session
    // (as every backend call does) refreshes it.
    const { data } = await r.client.auth.getSession();
    expect(data.session!.access_token).not.toBe(first.access_token);
    await until(() => tokens().length > sentBefore && lastToken() === data.session!.access_token);
    expect(r.store.getState().session!.access_token).toBe(data.session!.access_token);
    expect(r.store.getState().session!.user.id).toBe(first.user.id);

    // The refreshed token is good with the backend.
    const me = await r.client.auth.getUser();
    expect(me.error).toBeNull();
    expect(me.data.user!.id).toBe(first.user.id);
  }, 30_000);

  it('the overlay asking for the token gets the current one, signed in or out', async () => {
    const r = await rig();
    fake.state.emitted.length = 0;
    fake.dispatch(EVENT_NAMES.authTokenRequest, {});
    await until(() => tokens().length === 1);
    expect(tokens()).toEqual([null]);

    await confirmedUser(r);
    await settle();
    fake.state.emitted.length = 0;
    fake.dispatch(EVENT_NAMES.authTokenRequest, {});
    await until(() => tokens().length >= 1);
    await settle(100);
    expect(typeof lastToken()).toBe('string');
    expect(lastToken()).toBe(r.store.getState().session!.access_token);
  }, 30_000);

  it('a new start reads the stored session and hands its token over at once', async () => {
    const r = await rig();
    await confirmedUser(r);
    const storage = r.storage;
    const later = createAuthStore({ client: createBackendClient(standin.url, STANDIN_KEY, storage)!, host });
    fake.state.emitted.length = 0;
    await later.getState().init();
    expect(later.getState().ready).toBe(true);
    expect(later.getState().user?.id).toBe(r.store.getState().user!.id);
    await until(() => typeof lastToken() === 'string');
  }, 30_000);

  it('reset by code: the code signs in and the new password works', async () => {
    const r = await rig();
    const { email } = await confirmedUser(r, 'old-pass-1');
    await r.store.getState().signOut();

    expect(await r.store.getState().requestPasswordReset(email)).toEqual({ ok: true });
    const code = await standin.lastCode(email, 'recovery');
    expect(await r.store.getState().verifyRecoveryOtp(email, code)).toEqual({ ok: true });
    await until(() => r.store.getState().session !== null);
    expect(await r.store.getState().updatePassword('new-pass-2')).toEqual({ ok: true });
    await r.store.getState().signOut();

    expect(await r.store.getState().signIn(email, 'old-pass-1')).toEqual({
      ok: false,
      message: 'อีเมลหรือรหัสผ่านไม่ถูกต้อง',
    });
    expect(await r.store.getState().signIn(email, 'new-pass-2')).toEqual({ ok: true });
  }, 30_000);

  it('a reset for an address without an account looks the same as one with', async () => {
    const r = await rig();
    expect(await r.store.getState().requestPasswordReset(uniqueEmail('nobody'))).toEqual({ ok: true });
  });
});

describe('the service messages behind every error text', () => {
  let r: Rig;
  beforeEach(async () => {
    r = await rig();
  });

  it('wrong password', async () => {
    const { email } = await confirmedUser(r);
    await r.store.getState().signOut();
    expect(await r.store.getState().signIn(email, 'not-the-password')).toEqual({
      ok: false,
      message: 'อีเมลหรือรหัสผ่านไม่ถูกต้อง',
    });
  }, 30_000);

  it('address already registered', async () => {
    const { email } = await confirmedUser(r);
    await r.store.getState().signOut();
    expect(await r.store.getState().signUp(email, 'another-pass')).toEqual({
      ok: false,
      message: 'อีเมลนี้ถูกใช้สมัครแล้ว ลองเข้าสู่ระบบแทน',
    });
  }, 30_000);

  it('address not confirmed yet', async () => {
    const email = uniqueEmail('unconfirmed');
    await r.store.getState().signUp(email, 'pending-pass');
    expect(await r.store.getState().signIn(email, 'pending-pass')).toEqual({
      ok: false,
      message: 'ยังไม่ได้ยืนยันอีเมล กรอกรหัสที่ส่งไปก่อนเข้าสู่ระบบ',
    });
  });

  it.each(['signup', 'recovery'] as const)('wrong %s code', async (kind) => {
    const email = uniqueEmail('code');
    await r.store.getState().signUp(email, 'pending-pass');
    const code = await standin.lastCode(email, 'signup');
    const wrong = code === '000000' ? '111111' : '000000';
    const result =
      kind === 'signup'
        ? await r.store.getState().verifyOtp(email, wrong)
        : await r.store.getState().verifyRecoveryOtp(email, wrong);
    expect(result).toEqual({ ok: false, message: 'รหัสไม่ถูกต้องหรือหมดอายุ กดขอรหัสใหม่' });
  });

  it('too many attempts', async () => {
    const { email } = await confirmedUser(r);
    await r.store.getState().signOut();
    let last = await r.store.getState().signIn(email, 'wrong');
    for (let i = 0; i < 12 && !(last.ok === false && last.message.startsWith('ขอรหัส')); i++) {
      last = await r.store.getState().signIn(email, 'wrong');
    }
    expect(last).toEqual({ ok: false, message: 'ขอรหัสบ่อยเกินไป รอสักครู่แล้วลองใหม่' });
  }, 30_000);

  it('password too short', async () => {
    expect(await r.store.getState().signUp(uniqueEmail('short'), '12345')).toEqual({
      ok: false,
      message: 'รหัสผ่านสั้นเกินไป (อย่างน้อย 6 ตัวอักษร)',
    });
  });

  it('malformed address', async () => {
    expect(await r.store.getState().signUp('not-an-address', 'long-enough')).toEqual({
      ok: false,
      message: 'รูปแบบอีเมลไม่ถูกต้อง',
    });
  });

  it('no connection', async () => {
    const offline = await rig(await closedPortUrl());
    expect(await offline.store.getState().signIn('someone@example.com', 'whatever')).toEqual({
      ok: false,
      message: 'เชื่อมต่อเซิร์ฟเวอร์ไม่ได้ ตรวจอินเทอร์เน็ตแล้วลองใหม่',
    });
  });

  it('anything else', async () => {
    await confirmedUser(r, 'same-pass-1');
    expect(await r.store.getState().updatePassword('same-pass-1')).toEqual({ ok: false, message: AUTH_FALLBACK_TEXT });
  }, 30_000);
});
