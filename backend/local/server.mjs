#!/usr/bin/env node
// Local stand-in of the program's hosted backend: the auth, REST and function
// surface of the hosted project on 127.0.0.1, over PGlite with the same
// migrations and row-level security.

import http from 'node:http';
import path from 'node:path';
import { appendFile, mkdir } from 'node:fs/promises';
import { pathToFileURL } from 'node:url';
import { parseArgs, usage } from './args.mjs';
import { Database } from './db.mjs';
import { SchemaCache } from './schema.mjs';
import { loadSigningSecret, TokenSigner } from './tokens.mjs';
import { Mailbox } from './mailbox.mjs';
import { AuthService } from './auth.mjs';
import { RestService } from './rest.mjs';
import { FunctionsRuntime } from './functions.mjs';
import { loadHandlers } from './functions-loader.mjs';
import { acquireLock } from './lock.mjs';
import { handleAdmin } from './admin.mjs';
import { RestFailures } from './rest-failures.mjs';
import {
  HttpError,
  RequestAborted,
  bearerToken,
  corsHeaders,
  jsonFault,
  parseJsonBody,
  readBody,
  sendJson,
} from './http-util.mjs';

const BODY_LIMITS = { auth: 64 * 1024, rest: 1024 * 1024, functions: 8 * 1024 * 1024 };

function intSetting(env, name, fallback, min) {
  const raw = env[name];
  if (raw === undefined || raw === '') return fallback;
  const n = Number(raw);
  if (!Number.isInteger(n) || n < min) throw new Error(`${name} must be an integer of at least ${min}`);
  return n;
}

export async function startServer(options, env = process.env) {
  const dataDir = path.resolve(options.data);
  await mkdir(dataDir, { recursive: true, mode: 0o700 });
  const lock = await acquireLock(path.join(dataDir, 'server.lock'));
  // Compiling the handlers runs on the module-hooks thread, alongside the
  // database start-up.
  const handlersLoading = loadHandlers();
  handlersLoading.catch(() => {});
  try {
    const publishableKey = env.ORLU_PUBLISHABLE_KEY || 'orlu-local-publishable-key';
    const jwtExpiry = intSetting(env, 'ORLU_JWT_EXPIRY_SECONDS', 3600, 10);
    const otpTtlSeconds = intSetting(env, 'ORLU_OTP_TTL_SECONDS', 3600, 1);
    const emailIntervalSeconds = intSetting(env, 'ORLU_EMAIL_INTERVAL_SECONDS', 60, 0);
    const secret = await loadSigningSecret(dataDir, env);
    const mailbox = new Mailbox(path.resolve(options.mailbox ?? path.join(dataDir, 'mailbox.jsonl')));
    const recordFile = options.record ? path.resolve(options.record) : null;
    // A mailbox or record that cannot be written should stop the start, not
    // every later sign-up or function call.
    for (const file of [mailbox.file, recordFile]) {
      if (file) await appendFile(file, '', { mode: 0o600 });
    }
    const db = await Database.open(path.join(dataDir, 'pg'));
    const schema = await SchemaCache.load(db);
    const signer = new TokenSigner({
      secret,
      issuer: 'orlu-backend-local',
      expiresIn: jwtExpiry,
    });
    const auth = new AuthService({
      db,
      signer,
      mailbox,
      secret,
      otpTtlSeconds,
      emailIntervalSeconds,
      publishableKey,
    });
    const rest = new RestService({ db, schema });
    const restFailures = new RestFailures();
    const loaded = await handlersLoading;
    const functions = new FunctionsRuntime({
      db,
      auth,
      handlers: loaded.handlers,
      limiter: new loaded.RateLimiter(loaded.perMinuteSetting(env.ORLU_RATE_PER_MINUTE, 120)),
      recordFile,
      env,
    });

    const server = http.createServer((req, res) => {
      const started = Date.now();
      route(req, res, { publishableKey, auth, rest, restFailures, functions }).then(
        () => {
          if (!options.quiet)
            console.log(`[http] ${req.method} ${req.url.split('?')[0]} ${res.statusCode} ${Date.now() - started}ms`);
        },
        (e) => {
          if (e instanceof RequestAborted) {
            if (!options.quiet) console.log(`[http] ${req.method} ${req.url.split('?')[0]} aborted by the client`);
            res.destroy();
            return;
          }
          console.error(`[http] ${req.method} ${req.url.split('?')[0]} failed: ${e?.stack ?? e}`);
          if (!res.headersSent) sendJson(res, 500, { message: 'internal error of the local backend' });
          else res.destroy();
        },
      );
    });
    // Idle connections stay open longer than clients keep them (Node's fetch drops its own
    // after 4 s): with the server's 5 s default, a client whose timers run late on a busy
    // machine reuses a connection the server has just closed, and its request fails.
    server.keepAliveTimeout = 30_000;
    await new Promise((resolve, reject) => {
      server.once('error', reject);
      server.listen(options.port, '127.0.0.1', resolve);
    });
    const port = server.address().port;
    const model = env.GEMINI_API_KEY && env.GEMINI_API_BASE_URL ? 'model API' : 'development answers (no model key)';
    console.log(`[orlu-backend] data=${dataDir} mailbox=${mailbox.file} functions=${model}`);
    console.log(`orlu-backend listening on http://127.0.0.1:${port}`);

    let closing = null;
    const close = () => {
      closing ??= (async () => {
        await new Promise((resolve) => {
          server.close(() => resolve());
          server.closeAllConnections?.();
        });
        await db.close();
        await lock.release();
      })();
      return closing;
    };
    return { port, close };
  } catch (e) {
    await lock.release();
    throw e;
  }
}

async function route(req, res, { publishableKey, auth, rest, restFailures, functions }) {
  let url;
  try {
    url = new URL(req.url, 'http://127.0.0.1');
  } catch {
    return sendJson(res, 400, { message: 'malformed request target' });
  }
  if (url.pathname.startsWith('/__admin/')) {
    const answer = await handleAdmin(req, url, functions, restFailures);
    return sendJson(res, answer.status, answer.body, answer.headers);
  }

  const cors = corsHeaders(req);
  if (req.method === 'OPTIONS') {
    res.writeHead(204, cors);
    return res.end();
  }

  const apiKey = req.headers.apikey ?? url.searchParams.get('apikey');
  url.searchParams.delete('apikey');
  if (!apiKey) {
    return sendJson(
      res,
      401,
      { message: 'No API key found in request', hint: 'No `apikey` request header or url param was found.' },
      cors,
    );
  }
  if (apiKey !== publishableKey) {
    return sendJson(res, 401, { message: 'Invalid API key', hint: 'Double check the publishable key.' }, cors);
  }

  try {
    if (url.pathname.startsWith('/auth/v1/')) {
      const extra = { ...cors, ...auth.headers() };
      try {
        const parsed = parseJsonBody(await readBody(req, BODY_LIMITS.auth));
        const answer = await auth.handle(req, url, parsed);
        return sendJson(res, answer.status, answer.body, extra);
      } catch (e) {
        if (e instanceof HttpError) {
          const body =
            typeof e.body === 'object' && 'msg' in e.body
              ? e.body
              : { code: 'request_failed', error_code: 'request_failed', msg: e.message };
          return sendJson(res, e.status, body, { ...extra, ...e.headers });
        }
        throw e;
      }
    }

    if (url.pathname.startsWith('/rest/v1/')) {
      const parsed = parseJsonBody(await readBody(req, BODY_LIMITS.rest));
      if (!parsed.ok)
        throw new HttpError(400, {
          code: 'PGRST102',
          details: jsonFault(parsed),
          hint: null,
          message: 'Empty or invalid json',
        });
      const caller = await auth.callerFromToken(bearerToken(req));
      if (caller.kind === 'error') {
        throw new HttpError(401, {
          code: caller.reason === 'expired' ? 'PGRST303' : 'PGRST301',
          details: null,
          hint: null,
          message:
            caller.reason === 'expired'
              ? 'JWT expired'
              : caller.reason === 'ended'
                ? 'JWT session has ended'
                : 'JWT could not be verified',
        });
      }
      const switched = restFailures.take(url.pathname.slice('/rest/v1/'.length), req.method);
      if (switched) throw switched;
      const answer = await rest.handle(req, url, parsed.value, caller.kind === 'user' ? caller : null);
      return sendJson(res, answer.status, answer.body, { ...cors, ...answer.headers });
    }

    const fn = /^\/functions\/v1\/([a-z0-9-]+)\/?$/.exec(url.pathname)?.[1];
    if (fn !== undefined) {
      if (!FunctionsRuntime.isFunction(fn)) {
        return sendJson(res, 404, { code: 'NOT_FOUND', message: 'Requested function was not found' }, cors);
      }
      let raw;
      try {
        raw = await readBody(req, BODY_LIMITS.functions);
      } catch (e) {
        if (e instanceof HttpError && e.status === 413) {
          return sendJson(res, 413, { error: fn === 'translate' ? 'too_long' : 'too_large' }, cors);
        }
        throw e;
      }
      const token = bearerToken(req);
      const caller = await auth.callerFromToken(token);
      const answer = await functions.handle(fn, req, raw, caller, token);
      res.writeHead(answer.status, { ...answer.headers, ...cors });
      return res.end(answer.body);
    }

    return sendJson(res, 404, { message: 'no route matched with those values' }, cors);
  } catch (e) {
    if (e instanceof HttpError) return sendJson(res, e.status, e.body, { ...cors, ...e.headers });
    throw e;
  }
}

async function main() {
  let options;
  try {
    options = parseArgs(process.argv.slice(2), process.env);
  } catch (e) {
    console.error(`orlu-backend: ${e.message}`);
    console.error(usage());
    process.exit(2);
  }
  if (options.help) {
    console.log(usage());
    return;
  }
  let running;
  try {
    running = await startServer(options);
  } catch (e) {
    console.error(`orlu-backend: could not start: ${e.message}`);
    process.exit(1);
  }
  let stopping = false;
  const stop = (signal) => {
    if (stopping) process.exit(1);
    stopping = true;
    console.log(`[orlu-backend] ${signal}: stopping`);
    running.close().then(
      () => process.exit(0),
      (e) => {
        console.error(`orlu-backend: error while stopping: ${e.message}`);
        process.exit(1);
      },
    );
  };
  process.on('SIGTERM', () => stop('SIGTERM'));
  process.on('SIGINT', () => stop('SIGINT'));
}

if (process.argv[1] && pathToFileURL(path.resolve(process.argv[1])).href === import.meta.url) {
  main();
}
