// Signed access tokens of the local auth service (HS256, the claims a hosted
// project's tokens carry) and the signing secret behind them.

import { randomBytes } from 'node:crypto';
import { readFile, writeFile, chmod } from 'node:fs/promises';
import path from 'node:path';
import { SignJWT, jwtVerify, errors as joseErrors } from 'jose';
import { isUuid } from './http-util.mjs';

// The secret is a setting: ORLU_JWT_SECRET, else a file in the data directory
// made on first start. It is never printed.
export async function loadSigningSecret(dataDir, env = process.env) {
  const fromEnv = env.ORLU_JWT_SECRET;
  if (typeof fromEnv === 'string' && fromEnv.length > 0) {
    if (fromEnv.length < 32) throw new Error('ORLU_JWT_SECRET must be at least 32 characters');
    return new TextEncoder().encode(fromEnv);
  }
  const file = path.join(dataDir, 'jwt-secret');
  let text;
  try {
    text = (await readFile(file, 'utf8')).trim();
  } catch (e) {
    if (e.code !== 'ENOENT') throw e;
    text = randomBytes(48).toString('base64url');
    await writeFile(file, text + '\n', { mode: 0o600, flag: 'wx' });
  }
  await chmod(file, 0o600).catch(() => {});
  if (text.length < 32) throw new Error(`${file} holds a secret shorter than 32 characters`);
  return new TextEncoder().encode(text);
}

export class TokenSigner {
  constructor({ secret, issuer, expiresIn }) {
    this.secret = secret;
    this.issuer = issuer;
    this.expiresIn = expiresIn;
  }

  async sign({ user, sessionId, method, now = Date.now() }) {
    const iat = Math.floor(now / 1000);
    return new SignJWT({
      email: user.email,
      phone: '',
      app_metadata: { provider: 'email', providers: ['email'] },
      user_metadata: user.user_metadata ?? {},
      role: 'authenticated',
      aal: 'aal1',
      amr: [{ method, timestamp: iat }],
      session_id: sessionId,
      is_anonymous: false,
    })
      .setProtectedHeader({ alg: 'HS256', typ: 'JWT' })
      .setIssuer(this.issuer)
      .setSubject(user.id)
      .setAudience('authenticated')
      .setIssuedAt(iat)
      .setExpirationTime(iat + this.expiresIn)
      .sign(this.secret);
  }

  // Answers the claims, or { error: 'expired' | 'invalid' }.
  async verify(token) {
    try {
      const { payload } = await jwtVerify(token, this.secret, {
        algorithms: ['HS256'],
        issuer: this.issuer,
        audience: 'authenticated',
      });
      // Both ids go into the database as uuids: anything else is not a token
      // of this service, whoever signed it.
      if (!isUuid(payload.sub) || !isUuid(payload.session_id)) return { error: 'invalid' };
      return { claims: payload };
    } catch (e) {
      if (e instanceof joseErrors.JWTExpired) return { error: 'expired' };
      return { error: 'invalid' };
    }
  }
}
