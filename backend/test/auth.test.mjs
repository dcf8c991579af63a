// Accounts through the unmodified client library: sign-up confirmed by a code
// from the mailbox, sign-in, refresh, sign-out, reset by code, and the error
// messages the account page tells apart.

import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { SignJWT } from 'jose';
import { startStandin, signedInUser, uniqueEmail, call } from './support/standin.mjs';

const SECRET = 'test-signing-secret-of-at-least-32-characters';

// The account page's rows, in its order: which one a service message lands on.
function pageRow(message) {
  const m = (message ?? '').toLowerCase();
  if (m.includes('invalid login credentials')) return 'credentials';
  if (m.includes('already registered') || m.includes('already been registered')) return 'registered';
  if (m.includes('email not confirmed')) return 'not_confirmed';
  if (m.includes('token has expired') || m.includes('otp') || (m.includes('token') && m.includes('invalid')))
    return 'code';
  if (m.includes('rate limit') || m.includes('too many')) return 'rate';
  if (m.includes('password') && m.includes('least')) return 'short_password';
  if (m.includes('unable to validate email') || m.includes('invalid email')) return 'email';
  if (m.includes('failed to fetch') || m.includes('network') || m.includes('fetch')) return 'network';
  return 'other';
}

describe('accounts', () => {
  let standin;
  before(async () => {
    standin = await startStandin({ env: { ORLU_JWT_SECRET: SECRET } });
  });
  after(async () => {
    await standin?.remove();
  });

  it('signs up, confirms with the mailed code, signs in, refreshes and signs out', async () => {
    const email = uniqueEmail('flow');
    const client = standin.client();
    const up = await client.auth.signUp({ email, password: 'first-pass' });
    assert.equal(up.error, null);
    assert.equal(up.data.session, null, 'a new account waits for its code');
    assert.equal(up.data.user.email, email);
    assert.equal(up.data.user.email_confirmed_at, null);

    const code = await standin.lastCode(email, 'signup');
    assert.match(code, /^\d{6}$/);
    const verified = await client.auth.verifyOtp({ email, token: code, type: 'signup' });
    assert.equal(verified.error, null);
    assert.ok(verified.data.session.access_token);
    assert.ok(verified.data.user.email_confirmed_at);
    const again = await client.auth.verifyOtp({ email, token: code, type: 'signup' });
    assert.equal(pageRow(again.error?.message), 'code', 'a code works once');

    const other = standin.client();
    const signIn = await other.auth.signInWithPassword({ email, password: 'first-pass' });
    assert.equal(signIn.error, null);
    const { session } = signIn.data;
    assert.equal((await other.auth.getUser()).data.user.email, email);

    const refreshed = await other.auth.refreshSession();
    assert.equal(refreshed.error, null);
    assert.notEqual(refreshed.data.session.refresh_token, session.refresh_token);
    assert.ok(refreshed.data.session.access_token);
    const rows = await other.from('orlu_cards').select('id');
    assert.equal(rows.error, null, 'the refreshed token is accepted');

    // The rotated-out refresh token is dead, and using it again ends the session.
    const reused = await call(standin, 'POST', '/auth/v1/token?grant_type=refresh_token', {
      body: { refresh_token: session.refresh_token },
    });
    assert.equal(reused.status, 400);
    assert.equal(reused.json.code, 'refresh_token_already_used');

    const third = standin.client();
    const s3 = (await third.auth.signInWithPassword({ email, password: 'first-pass' })).data.session;
    await third.auth.signOut();
    const afterOut = await call(standin, 'GET', '/rest/v1/orlu_cards', { token: s3.access_token });
    assert.equal(afterOut.status, 401, 'a signed-out access token is refused');
    const refreshAfterOut = await call(standin, 'POST', '/auth/v1/token?grant_type=refresh_token', {
      body: { refresh_token: s3.refresh_token },
    });
    assert.equal(refreshAfterOut.status, 400);
  });

  it('resets the password with a mailed recovery code', async () => {
    const user = await signedInUser(standin, { password: 'old-password' });
    const client = standin.client();
    const asked = await client.auth.resetPasswordForEmail(user.email);
    assert.equal(asked.error, null);
    const code = await standin.lastCode(user.email, 'recovery');
    const verified = await client.auth.verifyOtp({ email: user.email, token: code, type: 'recovery' });
    assert.equal(verified.error, null);
    const updated = await client.auth.updateUser({ password: 'new-password' });
    assert.equal(updated.error, null);

    const fresh = standin.client();
    assert.equal(
      pageRow((await fresh.auth.signInWithPassword({ email: user.email, password: 'old-password' })).error?.message),
      'credentials',
    );
    assert.equal((await fresh.auth.signInWithPassword({ email: user.email, password: 'new-password' })).error, null);
    // The sign-in that existed before the change is over.
    assert.equal((await call(standin, 'GET', '/rest/v1/orlu_cards', { token: user.token })).status, 401);
  });

  it('answers a reset request for an unknown address like any other, and sends nothing', async () => {
    const email = uniqueEmail('nobody');
    const res = await standin.client().auth.resetPasswordForEmail(email);
    assert.equal(res.error, null);
    assert.equal((await standin.mails()).filter((m) => m.to === email).length, 0);
  });

  it('gives up a code after five wrong tries', async () => {
    const email = uniqueEmail('guess');
    const client = standin.client();
    await client.auth.signUp({ email, password: 'guess-pass' });
    const code = await standin.lastCode(email, 'signup');
    const wrong = code === '000000' ? '111111' : '000000';
    for (let i = 0; i < 5; i += 1) {
      const r = await client.auth.verifyOtp({ email, token: wrong, type: 'signup' });
      assert.equal(pageRow(r.error?.message), 'code');
    }
    const late = await client.auth.verifyOtp({ email, token: code, type: 'signup' });
    assert.equal(pageRow(late.error?.message), 'code');
  });

  const errorCases = [
    {
      name: 'wrong password',
      row: 'credentials',
      run: async (c, u) => c.auth.signInWithPassword({ email: u.email, password: 'not-the-password' }),
    },
    {
      name: 'unknown address at sign-in',
      row: 'credentials',
      run: async (c) => c.auth.signInWithPassword({ email: uniqueEmail('unknown'), password: 'whatever1' }),
    },
    {
      name: 'sign-up of a confirmed address',
      row: 'registered',
      run: async (c, u) => c.auth.signUp({ email: u.email, password: 'another-pass' }),
    },
    {
      name: 'sign-in before the code was entered',
      row: 'not_confirmed',
      run: async (c) => {
        const email = uniqueEmail('unconfirmed');
        await c.auth.signUp({ email, password: 'pending-pass' });
        return c.auth.signInWithPassword({ email, password: 'pending-pass' });
      },
    },
    {
      name: 'wrong code',
      row: 'code',
      run: async (c) => {
        const email = uniqueEmail('wrongcode');
        await c.auth.signUp({ email, password: 'pending-pass' });
        return c.auth.verifyOtp({ email, token: '12345678', type: 'signup' });
      },
    },
    {
      name: 'a new code asked for at once',
      row: 'rate',
      run: async (c) => {
        const email = uniqueEmail('resend');
        await c.auth.signUp({ email, password: 'pending-pass' });
        return c.auth.resend({ type: 'signup', email });
      },
    },
    {
      name: 'a second reset code asked for at once',
      row: 'rate',
      run: async (c, u) => {
        await c.auth.resetPasswordForEmail(u.email);
        return c.auth.resetPasswordForEmail(u.email);
      },
    },
    {
      name: 'short password at sign-up',
      row: 'short_password',
      run: async (c) => c.auth.signUp({ email: uniqueEmail('short'), password: 'abc' }),
    },
    {
      name: 'short new password',
      row: 'short_password',
      run: async (c, u) => {
        await c.auth.signInWithPassword({ email: u.email, password: u.password });
        return c.auth.updateUser({ password: '12345' });
      },
    },
    {
      name: 'malformed address',
      row: 'email',
      run: async (c) => c.auth.signUp({ email: 'not-an-address', password: 'secret-pass' }),
    },
  ];

  for (const tc of errorCases) {
    it(`maps ${tc.name} to the page's "${tc.row}" message`, async () => {
      const user = await signedInUser(standin);
      const { error } = await tc.run(standin.client(), user);
      assert.ok(error, 'the call fails');
      assert.equal(pageRow(error.message), tc.row, `message was: ${error.message}`);
    });
  }

  it('refuses access tokens that are forged, expired or of an ended session', async () => {
    const user = await signedInUser(standin);
    const claims = { role: 'authenticated', session_id: user.session.user.id, email: user.email };
    const sign = (secret, exp) =>
      new SignJWT(claims)
        .setProtectedHeader({ alg: 'HS256' })
        .setIssuer('orlu-backend-local')
        .setAudience('authenticated')
        .setSubject(user.userId)
        .setIssuedAt()
        .setExpirationTime(exp)
        .sign(new TextEncoder().encode(secret));
    const cases = [
      { name: 'other secret', token: await sign('some-other-secret-of-at-least-32-chars', '1h'), code: 'PGRST301' },
      { name: 'expired', token: await sign(SECRET, Math.floor(Date.now() / 1000) - 60), code: 'PGRST303' },
      { name: 'unknown session', token: await sign(SECRET, '1h'), code: 'PGRST301' },
      { name: 'not a token', token: 'abc.def.ghi', code: 'PGRST301' },
    ];
    for (const tc of cases) {
      const rest = await call(standin, 'GET', '/rest/v1/orlu_cards', { token: tc.token });
      assert.equal(rest.status, 401, tc.name);
      assert.equal(rest.json.code, tc.code, tc.name);
      const fn = await call(standin, 'POST', '/functions/v1/translate', {
        token: tc.token,
        body: { text: 'x', source: 'ja', target: 'th', context: [], honorific: false },
      });
      assert.deepEqual([fn.status, fn.json], [401, { error: 'unauthorized' }], tc.name);
    }
  });

  it('refuses requests without the publishable key', async () => {
    for (const headers of [{}, { apikey: 'wrong-key' }]) {
      const res = await fetch(`${standin.url}/rest/v1/orlu_cards`, { headers });
      assert.equal(res.status, 401);
      assert.ok((await res.json()).message);
    }
  });
});

describe('expired codes', () => {
  let standin;
  before(async () => {
    standin = await startStandin({ env: { ORLU_OTP_TTL_SECONDS: '1' } });
  });
  after(async () => {
    await standin?.remove();
  });

  it("refuses a code past its lifetime with the page's expired-code message", async () => {
    const email = uniqueEmail('late');
    const client = standin.client();
    await client.auth.signUp({ email, password: 'late-pass' });
    const code = await standin.lastCode(email, 'signup');
    await new Promise((r) => setTimeout(r, 1500));
    const r = await client.auth.verifyOtp({ email, token: code, type: 'signup' });
    assert.equal(pageRow(r.error?.message), 'code');
    assert.equal(r.data.session, null);
  });
});
