// The subset of the hosted authentication service that the client library
// uses: e-mail sign-up confirmed by a one-time code, password sign-in, reset
// by code, sign-out, token refresh and the current user. Errors carry the
// service's codes and messages, which the account page matches on.

import { createHash } from 'node:crypto';
import { HttpError, findRoute, isPlainObject, jsonFault } from './http-util.mjs';
import {
  hashPassword,
  verifyPassword,
  burnPasswordCheck,
  newNumericCode,
  codeHash,
  sameHash,
  newRefreshToken,
} from './passwords.mjs';

const API_VERSION = '2024-01-01';
const MIN_PASSWORD = 6;
const MAX_PASSWORD_BYTES = 72;
const MAX_CODE_ATTEMPTS = 5;
const SIGN_IN_FAILURES = 10;
const SIGN_IN_WINDOW_MS = 15 * 60 * 1000;
// No blanks and no control characters anywhere.
const EMAIL_SHAPE = /^[^\s@\p{Cc}]+@[^\s@\p{Cc}]+\.[^\s@\p{Cc}]+$/u;

function authError(status, code, msg, extra = {}, headers = {}) {
  return new HttpError(status, { code, error_code: code, msg, ...extra }, headers);
}

const errInvalidCredentials = () => authError(400, 'invalid_credentials', 'Invalid login credentials');
const errCodeInvalid = () => authError(403, 'otp_expired', 'Token has expired or is invalid');
const errEmailRate = () =>
  authError(
    429,
    'over_email_send_rate_limit',
    'Email rate limit exceeded: wait a minute before asking for another code',
  );

function iso(v) {
  return v instanceof Date ? v.toISOString() : (v ?? null);
}

function userJson(row) {
  return {
    id: row.id,
    aud: 'authenticated',
    role: 'authenticated',
    email: row.email,
    email_confirmed_at: iso(row.email_confirmed_at),
    phone: '',
    confirmation_sent_at: iso(row.confirmation_sent_at),
    recovery_sent_at: iso(row.recovery_sent_at),
    confirmed_at: iso(row.email_confirmed_at),
    last_sign_in_at: iso(row.last_sign_in_at),
    app_metadata: { provider: 'email', providers: ['email'] },
    user_metadata: row.raw_user_meta_data ?? {},
    identities: [],
    created_at: iso(row.created_at),
    updated_at: iso(row.updated_at),
    is_anonymous: false,
  };
}

function normalizeEmail(value) {
  if (typeof value !== 'string') return null;
  const email = value.trim().toLowerCase();
  if (email.length === 0 || email.length > 254 || !EMAIL_SHAPE.test(email)) return null;
  return email;
}

function requireEmail(body) {
  const email = normalizeEmail(body.email);
  if (!email) throw authError(400, 'validation_failed', 'Unable to validate email address: invalid format');
  return email;
}

function checkNewPassword(password) {
  if (typeof password !== 'string' || [...password].length < MIN_PASSWORD) {
    throw authError(422, 'weak_password', `Password should be at least ${MIN_PASSWORD} characters.`, {
      weak_password: { reasons: ['length'] },
    });
  }
  if (Buffer.byteLength(password, 'utf8') > MAX_PASSWORD_BYTES) {
    throw authError(422, 'validation_failed', `Password cannot be longer than ${MAX_PASSWORD_BYTES} characters`);
  }
}

function tokenHash(token) {
  return createHash('sha256').update(token).digest('hex');
}

export class AuthService {
  #failedSignIns = new Map(); // email -> { count, since }

  constructor({ db, signer, mailbox, secret, otpTtlSeconds, emailIntervalSeconds, publishableKey }) {
    this.db = db;
    this.signer = signer;
    this.mailbox = mailbox;
    this.secret = secret;
    this.otpTtlSeconds = otpTtlSeconds;
    this.emailIntervalSeconds = emailIntervalSeconds;
    this.publishableKey = publishableKey;
  }

  // Who is calling the REST surface or a function. The publishable key (sent
  // as bearer by a signed-out client) or no token means the anonymous role.
  async callerFromToken(token) {
    if (!token || token === this.publishableKey) return { kind: 'anon' };
    const verified = await this.signer.verify(token);
    if (verified.error) return { kind: 'error', reason: verified.error };
    const { claims } = verified;
    const live = await this.db.service(async (tx) => {
      const r = await tx.query('select 1 from auth.sessions where id = $1::uuid and user_id = $2::uuid', [
        claims.session_id,
        claims.sub,
      ]);
      return r.rows.length === 1;
    });
    if (!live) return { kind: 'error', reason: 'ended' };
    return { kind: 'user', userId: claims.sub, claims };
  }

  #routes = {
    '/signup': { POST: ({ input }) => this.#signUp(input) },
    '/verify': { POST: ({ input }) => this.#verify(input) },
    '/resend': { POST: ({ input }) => this.#resend(input) },
    '/recover': { POST: ({ input }) => this.#recover(input) },
    '/token': { POST: ({ url, input }) => this.#token(url.searchParams.get('grant_type'), input) },
    '/user': {
      GET: ({ req }) => this.#getUser(req),
      PUT: ({ req, input }) => this.#updateUser(req, input),
    },
    '/logout': { POST: ({ req, url }) => this.#logout(req, url.searchParams.get('scope') ?? 'global') },
    '/settings': {
      GET: async () => ({
        status: 200,
        body: { external: { email: true }, disable_signup: false, mailer_autoconfirm: false, phone_autoconfirm: false },
      }),
    },
    '/health': {
      GET: async () => ({ status: 200, body: { name: 'orlu-backend-auth', description: 'local auth service' } }),
    },
  };

  // `parsed` is the request body as parseJsonBody read it.
  async handle(req, url, parsed) {
    const found = findRoute(this.#routes, req.method, url.pathname.slice('/auth/v1'.length) || '/');
    if (found.status === 404) throw authError(404, 'not_found', 'Not found');
    if (found.status === 405)
      throw authError(405, 'method_not_allowed', `Use ${found.allow}`, {}, { Allow: found.allow });
    if (!parsed.ok) throw authError(400, 'bad_json', `Could not parse request body as JSON: ${jsonFault(parsed)}`);
    const body = parsed.value;
    if (body !== undefined && !isPlainObject(body)) {
      throw authError(400, 'bad_json', 'Could not parse request body as JSON');
    }
    try {
      return await found.handler({ req, url, input: body ?? {} });
    } catch (e) {
      // Class 22: a value the database cannot hold (a NUL character, a lone
      // surrogate in the metadata): the request's fault, not the service's.
      if (typeof e?.code === 'string' && e.code.startsWith('22') && !(e instanceof HttpError)) {
        throw authError(400, 'validation_failed', 'The request holds a value that cannot be stored');
      }
      throw e;
    }
  }

  headers() {
    return { 'X-Supabase-Api-Version': API_VERSION };
  }

  // --- sign-up and codes ---------------------------------------------------

  async #signUp(input) {
    const email = requireEmail(input);
    checkNewPassword(input.password);
    const passwordHash = await hashPassword(input.password);
    const meta = isPlainObject(input.data) ? input.data : {};
    const outcome = await this.db.service(async (tx) => {
      const found = await tx.query('select * from auth.users where email = $1', [email]);
      let user = found.rows[0];
      if (user && user.email_confirmed_at) throw authError(422, 'user_already_exists', 'User already registered');
      if (!user) {
        const created = await tx.query(
          'insert into auth.users (email, encrypted_password, raw_user_meta_data) values ($1, $2, $3::jsonb) returning *',
          [email, passwordHash, JSON.stringify(meta)],
        );
        user = created.rows[0];
      }
      // An unconfirmed account keeps its first password: whoever signs up
      // again with the same address only gets a new code sent to it.
      const mail = await this.#issueCode(tx, user, 'signup');
      const fresh = await tx.query('select * from auth.users where id = $1', [user.id]);
      return { user: fresh.rows[0], mail };
    });
    await this.mailbox.send(outcome.mail);
    return { status: 200, body: userJson(outcome.user) };
  }

  // Creates a new code of the kind for the user (replacing an older one) and
  // answers the mail to send. Refuses while the last one is too recent.
  async #issueCode(tx, user, kind) {
    const sentColumn = kind === 'signup' ? 'confirmation_sent_at' : 'recovery_sent_at';
    const recent = await tx.query(
      `select 1 from auth.users where id = $1 and ${sentColumn} > now() - make_interval(secs => $2)`,
      [user.id, this.emailIntervalSeconds],
    );
    if (recent.rows.length > 0) throw errEmailRate();
    const code = newNumericCode(6);
    const expiresAt = new Date(Date.now() + this.otpTtlSeconds * 1000);
    await tx.query(
      `insert into auth.one_time_codes (user_id, kind, code_hash, expires_at) values ($1, $2, $3, $4)
       on conflict (user_id, kind) do update
         set code_hash = excluded.code_hash, expires_at = excluded.expires_at, attempts = 0, created_at = now()`,
      [user.id, kind, codeHash(this.secret, user.id, kind, code), expiresAt],
    );
    await tx.query(`update auth.users set ${sentColumn} = now() where id = $1`, [user.id]);
    return { to: user.email, kind, code, expiresAt };
  }

  async #resend(input) {
    if (input.type !== 'signup') throw authError(400, 'validation_failed', 'Only signup codes can be sent again');
    const email = requireEmail(input);
    const mail = await this.db.service(async (tx) => {
      const found = await tx.query('select * from auth.users where email = $1', [email]);
      const user = found.rows[0];
      // Unknown or already confirmed: answer the same as a sent code.
      if (!user || user.email_confirmed_at) return null;
      return this.#issueCode(tx, user, 'signup');
    });
    if (mail) await this.mailbox.send(mail);
    return { status: 200, body: {} };
  }

  async #recover(input) {
    const email = requireEmail(input);
    const mail = await this.db.service(async (tx) => {
      const found = await tx.query('select * from auth.users where email = $1', [email]);
      const user = found.rows[0];
      if (!user) return null; // never tell whether an account exists
      return this.#issueCode(tx, user, 'recovery');
    });
    if (mail) await this.mailbox.send(mail);
    return { status: 200, body: {} };
  }

  async #verify(input) {
    const type = input.type;
    const kind = type === 'signup' || type === 'email' ? 'signup' : type === 'recovery' ? 'recovery' : null;
    if (!kind)
      throw authError(400, 'validation_failed', 'Verify requires a verification type of signup, email or recovery');
    if (typeof input.token !== 'string' || input.token.trim() === '') {
      throw authError(400, 'validation_failed', 'Verify requires a token');
    }
    const email = requireEmail(input);
    const code = input.token.trim();
    const result = await this.db.service(async (tx) => {
      const found = await tx.query(
        `select u.*, c.code_hash, c.expires_at as code_expires_at, c.attempts
           from auth.users u
           left join auth.one_time_codes c on c.user_id = u.id and c.kind = $2
          where u.email = $1`,
        [email, kind],
      );
      const row = found.rows[0];
      if (!row || !row.code_hash) return { error: 'invalid' };
      const matches = sameHash(row.code_hash, codeHash(this.secret, row.id, kind, code));
      const expired = new Date(row.code_expires_at).getTime() <= Date.now();
      if (!matches || expired || row.attempts >= MAX_CODE_ATTEMPTS) {
        if (expired || row.attempts + 1 >= MAX_CODE_ATTEMPTS) {
          await tx.query('delete from auth.one_time_codes where user_id = $1 and kind = $2', [row.id, kind]);
        } else {
          await tx.query('update auth.one_time_codes set attempts = attempts + 1 where user_id = $1 and kind = $2', [
            row.id,
            kind,
          ]);
        }
        return { error: 'invalid' };
      }
      await tx.query('delete from auth.one_time_codes where user_id = $1 and kind = $2', [row.id, kind]);
      // Either code proves the address belongs to the user.
      await tx.query(
        'update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()), updated_at = now() where id = $1',
        [row.id],
      );
      return { session: await this.#startSession(tx, row.id, 'otp') };
    });
    // A failed attempt is committed before the refusal is answered.
    if (result.error) throw errCodeInvalid();
    return { status: 200, body: result.session };
  }

  // --- sessions ------------------------------------------------------------

  async #startSession(tx, userId, method) {
    const s = await tx.query('insert into auth.sessions (user_id, amr_method) values ($1, $2) returning id', [
      userId,
      method,
    ]);
    const sessionId = s.rows[0].id;
    const u = await tx.query('update auth.users set last_sign_in_at = now() where id = $1 returning *', [userId]);
    return this.#issueTokens(tx, u.rows[0], sessionId, method);
  }

  async #issueTokens(tx, userRow, sessionId, method) {
    const refreshToken = newRefreshToken();
    await tx.query('insert into auth.refresh_tokens (token_hash, session_id) values ($1, $2)', [
      tokenHash(refreshToken),
      sessionId,
    ]);
    const user = userJson(userRow);
    const now = Date.now();
    const accessToken = await this.signer.sign({ user, sessionId, method, now });
    const expiresIn = this.signer.expiresIn;
    return {
      access_token: accessToken,
      token_type: 'bearer',
      expires_in: expiresIn,
      expires_at: Math.floor(now / 1000) + expiresIn,
      refresh_token: refreshToken,
      user,
    };
  }

  async #token(grantType, input) {
    if (grantType === 'password') return this.#signIn(input);
    if (grantType === 'refresh_token') return this.#refresh(input);
    throw authError(400, 'validation_failed', 'Unsupported grant type');
  }

  #tooManyFailures(email) {
    const entry = this.#failedSignIns.get(email);
    if (!entry) return false;
    if (Date.now() - entry.since > SIGN_IN_WINDOW_MS) {
      this.#failedSignIns.delete(email);
      return false;
    }
    return entry.count >= SIGN_IN_FAILURES;
  }

  #noteFailure(email) {
    const entry = this.#failedSignIns.get(email);
    if (!entry || Date.now() - entry.since > SIGN_IN_WINDOW_MS) {
      this.#failedSignIns.set(email, { count: 1, since: Date.now() });
    } else {
      entry.count += 1;
    }
  }

  async #signIn(input) {
    const email = normalizeEmail(input.email);
    const password = typeof input.password === 'string' ? input.password : '';
    if (!email || password === '') throw errInvalidCredentials();
    if (this.#tooManyFailures(email)) {
      throw authError(429, 'over_request_rate_limit', 'Too many sign-in attempts: request rate limit reached');
    }
    const user = await this.db.service(async (tx) => {
      const r = await tx.query('select * from auth.users where email = $1', [email]);
      return r.rows[0] ?? null;
    });
    if (!user) {
      await burnPasswordCheck(password);
      this.#noteFailure(email);
      throw errInvalidCredentials();
    }
    if (!(await verifyPassword(password, user.encrypted_password))) {
      this.#noteFailure(email);
      throw errInvalidCredentials();
    }
    if (!user.email_confirmed_at) throw authError(400, 'email_not_confirmed', 'Email not confirmed');
    this.#failedSignIns.delete(email);
    const session = await this.db.service((tx) => this.#startSession(tx, user.id, 'password'));
    return { status: 200, body: session };
  }

  async #refresh(input) {
    const token = typeof input.refresh_token === 'string' ? input.refresh_token : '';
    if (token === '') throw authError(400, 'validation_failed', 'Refresh token is missing');
    const result = await this.db.service(async (tx) => {
      const r = await tx.query(
        `select t.revoked, t.session_id, s.amr_method, u.*
           from auth.refresh_tokens t
           join auth.sessions s on s.id = t.session_id
           join auth.users u on u.id = s.user_id
          where t.token_hash = $1`,
        [tokenHash(token)],
      );
      const row = r.rows[0];
      if (!row) return { error: 'not_found' };
      if (row.revoked) {
        // A rotated token used again: someone else may hold it. End the session.
        await tx.query('delete from auth.sessions where id = $1', [row.session_id]);
        return { error: 'reused' };
      }
      await tx.query('update auth.refresh_tokens set revoked = true where token_hash = $1', [tokenHash(token)]);
      await tx.query('update auth.sessions set refreshed_at = now() where id = $1', [row.session_id]);
      return { session: await this.#issueTokens(tx, row, row.session_id, row.amr_method) };
    });
    if (result.error === 'not_found') {
      throw authError(400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found');
    }
    if (result.error === 'reused') {
      throw authError(400, 'refresh_token_already_used', 'Invalid Refresh Token: Already Used');
    }
    return { status: 200, body: result.session };
  }

  // --- the signed-in user ----------------------------------------------------

  async #requireUser(req) {
    const header = req.headers.authorization;
    const m = typeof header === 'string' ? /^Bearer\s+(\S+)\s*$/i.exec(header) : null;
    if (!m) throw authError(401, 'no_authorization', 'This endpoint requires a Bearer token');
    const verified = await this.signer.verify(m[1]);
    if (verified.error) {
      throw authError(
        403,
        'bad_jwt',
        verified.error === 'expired'
          ? 'invalid JWT: unable to parse or verify signature, token is expired'
          : 'invalid JWT: unable to parse or verify signature',
      );
    }
    const { claims } = verified;
    const row = await this.db.service(async (tx) => {
      const r = await tx.query(
        `select u.* from auth.sessions s join auth.users u on u.id = s.user_id
          where s.id = $1::uuid and s.user_id = $2::uuid`,
        [claims.session_id, claims.sub],
      );
      return r.rows[0] ?? null;
    });
    if (!row) throw authError(403, 'session_not_found', 'Session from session_id claim in JWT does not exist');
    return { user: row, sessionId: claims.session_id };
  }

  async #getUser(req) {
    const { user } = await this.#requireUser(req);
    return { status: 200, body: userJson(user) };
  }

  async #updateUser(req, input) {
    const { user, sessionId } = await this.#requireUser(req);
    if (input.email !== undefined && normalizeEmail(input.email) !== user.email) {
      throw authError(422, 'email_change_not_supported', 'Changing the e-mail address is not supported here');
    }
    let passwordHash = null;
    if (input.password !== undefined) {
      checkNewPassword(input.password);
      if (await verifyPassword(input.password, user.encrypted_password)) {
        throw authError(422, 'same_password', 'New password should be different from the old password.');
      }
      passwordHash = await hashPassword(input.password);
    }
    const meta = isPlainObject(input.data) ? input.data : null;
    const updated = await this.db.service(async (tx) => {
      if (passwordHash) {
        await tx.query('update auth.users set encrypted_password = $2, updated_at = now() where id = $1', [
          user.id,
          passwordHash,
        ]);
        // A new password ends every other sign-in of the account.
        await tx.query('delete from auth.sessions where user_id = $1 and id <> $2::uuid', [user.id, sessionId]);
      }
      if (meta) {
        await tx.query(
          'update auth.users set raw_user_meta_data = raw_user_meta_data || $2::jsonb, updated_at = now() where id = $1',
          [user.id, JSON.stringify(meta)],
        );
      }
      const r = await tx.query('select * from auth.users where id = $1', [user.id]);
      return r.rows[0];
    });
    return { status: 200, body: userJson(updated) };
  }

  async #logout(req, scope) {
    if (!['global', 'local', 'others'].includes(scope)) {
      throw authError(400, 'validation_failed', 'Unsupported logout scope');
    }
    const { user, sessionId } = await this.#requireUser(req);
    await this.db.service(async (tx) => {
      if (scope === 'global') await tx.query('delete from auth.sessions where user_id = $1', [user.id]);
      else if (scope === 'local') await tx.query('delete from auth.sessions where id = $1::uuid', [sessionId]);
      else await tx.query('delete from auth.sessions where user_id = $1 and id <> $2::uuid', [user.id, sessionId]);
    });
    return { status: 204, body: undefined };
  }
}
