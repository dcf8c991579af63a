// The functions on the stand-in: the shared handlers behind the same path as
// on a hosted project, a record of every request received, and the failure
// switches that tests use to make a function answer a chosen status, code or
// delay.

import { appendFile } from 'node:fs/promises';
import { HttpError, isPlainObject, parseJsonBody } from './http-util.mjs';

const FUNCTION_NAMES = ['translate', 'ocr-vision', 'ol-heartbeat'];
const RECORDED_HEADERS = ['content-type', 'apikey', 'x-client-info', 'user-agent', 'x-region'];
const MAX_RECORDS_IN_MEMORY = 2000;
const HOP_HEADERS = new Set([
  'host',
  'connection',
  'content-length',
  'transfer-encoding',
  'keep-alive',
  'upgrade',
  'expect',
]);

// Procedures a handler may call, with their parameters and SQL types.
const HANDLER_PROCEDURES = {
  orlu_heartbeat: { p_session_id: 'uuid' },
};

function describeAuthorization(value) {
  if (typeof value !== 'string') return null;
  const m = /^(\S+)\s+(.*)$/.exec(value);
  if (!m) return `(redacted, ${value.length} chars)`;
  return `${m[1]} (redacted, ${m[2].length} chars)`;
}

export class FunctionsRuntime {
  #rules = [];
  #records = [];
  #visionText = null;

  constructor({ db, auth, handlers, limiter, recordFile, env = process.env, log = console.error }) {
    this.db = db;
    this.auth = auth;
    this.handlers = handlers;
    this.limiter = limiter;
    this.recordFile = recordFile;
    this.env = env;
    this.log = log;
  }

  static isFunction(name) {
    return FUNCTION_NAMES.includes(name);
  }

  // --- admin switches -------------------------------------------------------

  addFailure(input) {
    if (!isPlainObject(input)) throw new HttpError(400, { error: 'expected a JSON object' });
    const fn = input.function;
    if (fn !== '*' && !FUNCTION_NAMES.includes(fn)) {
      throw new HttpError(400, { error: `function must be one of ${FUNCTION_NAMES.join(', ')} or *` });
    }
    const int = (v, name, min, max) => {
      if (v === undefined || v === null) return null;
      if (!Number.isInteger(v) || v < min || v > max)
        throw new HttpError(400, { error: `${name} must be an integer from ${min} to ${max}` });
      return v;
    };
    const status = int(input.status, 'status', 200, 599);
    const delayMs = int(input.delay_ms, 'delay_ms', 0, 600_000) ?? 0;
    const times = int(input.times, 'times', 1, 1_000_000);
    if (input.code !== undefined && input.code !== null && typeof input.code !== 'string') {
      throw new HttpError(400, { error: 'code must be a string' });
    }
    if (input.body !== undefined && input.body !== null && typeof input.body !== 'string') {
      throw new HttpError(400, { error: 'body must be a string (sent as it is)' });
    }
    const answers = status !== null || typeof input.code === 'string' || typeof input.body === 'string';
    const rule = {
      function: fn,
      status: answers ? (status ?? 500) : null,
      code: typeof input.code === 'string' ? input.code : null,
      body: typeof input.body === 'string' ? input.body : null,
      delayMs,
      remaining: times,
    };
    this.#rules.push(rule);
    return { ...rule, remaining: rule.remaining };
  }

  reset() {
    this.#rules = [];
    this.#records = [];
    this.#visionText = null;
    this.limiter.reset();
  }

  setVisionText(input) {
    if (!isPlainObject(input) || (input.text !== null && typeof input.text !== 'string')) {
      throw new HttpError(400, { error: 'expected {"text": string or null}' });
    }
    this.#visionText = input.text;
  }

  records(fn) {
    return fn ? this.#records.filter((r) => r.function === fn) : this.#records.slice();
  }

  // The most recently added switch that still applies wins.
  #takeRule(fn) {
    const rule = this.#rules.findLast((r) => (r.function === fn || r.function === '*') && r.remaining !== 0);
    if (!rule) return null;
    if (rule.remaining !== null) rule.remaining -= 1;
    return rule;
  }

  // --- requests -------------------------------------------------------------

  async #record(fn, req, rawBody, caller) {
    const headers = {};
    for (const h of RECORDED_HEADERS) if (typeof req.headers[h] === 'string') headers[h] = req.headers[h];
    headers.authorization = describeAuthorization(req.headers.authorization);
    // A body that cannot be read back as JSON (also one nested too deep to
    // write out again) is kept as text.
    const parsed = parseJsonBody(rawBody);
    const body = parsed.ok ? (parsed.value ?? null) : { unparsed: rawBody.toString('utf8').slice(0, 4096) };
    const entry = {
      at: new Date().toISOString(),
      function: fn,
      method: req.method,
      headers,
      caller:
        caller.kind === 'user' ? { user_id: caller.userId } : { kind: caller.kind, reason: caller.reason ?? null },
      body,
    };
    this.#records.push(entry);
    if (this.#records.length > MAX_RECORDS_IN_MEMORY) this.#records.shift();
    if (this.recordFile) await appendFile(this.recordFile, JSON.stringify(entry) + '\n', { mode: 0o600 });
  }

  #context(caller) {
    return {
      authenticate: async () => (caller.kind === 'user' ? { userId: caller.userId, token: caller.token } : null),
      callProcedure: (who, name, args) => this.#callProcedure(who, name, args),
      env: (name) => this.env[name],
      fetch: (input, init) => fetch(input, init),
      allowDevAnswers: true,
      devVisionText: () => this.#visionText,
      limiter: this.limiter,
      log: (line) => this.log(line),
    };
  }

  async #callProcedure(who, name, args) {
    const params = Object.hasOwn(HANDLER_PROCEDURES, name) ? HANDLER_PROCEDURES[name] : null;
    if (!params) throw new Error(`procedure ${name} is not available to functions`);
    const keys = Object.keys(params);
    const values = keys.map((k) => args[k] ?? null);
    const list = keys.map((k, i) => `${k} => $${i + 1}::${params[k]}`).join(', ');
    const r = await this.db.asCaller({ userId: who.userId, claims: { sub: who.userId, role: 'authenticated' } }, (tx) =>
      tx.query(`select public.${name}(${list}) as result`, values),
    );
    return r.rows[0].result;
  }

  // Answers { status, body, headers } for POST /functions/v1/<fn>.
  async handle(fn, req, rawBody, caller, token) {
    await this.#record(fn, req, rawBody, caller);
    // The handlers answer POST only; a request of any other method would not
    // even make a fetch Request (TRACE, CONNECT).
    if (req.method !== 'POST') {
      return {
        status: 405,
        body: JSON.stringify({ error: 'method_not_allowed' }),
        headers: { 'Content-Type': 'application/json; charset=utf-8', Allow: 'POST' },
      };
    }
    const rule = this.#takeRule(fn);
    if (rule && rule.delayMs > 0) await new Promise((r) => setTimeout(r, rule.delayMs));
    if (rule && rule.status !== null) {
      const body = rule.body ?? JSON.stringify(rule.code !== null ? { error: rule.code } : {});
      return { status: rule.status, body, headers: { 'Content-Type': 'application/json; charset=utf-8' } };
    }
    const request = new Request(`http://127.0.0.1/functions/v1/${fn}`, {
      method: 'POST',
      headers: Object.entries(req.headers).filter(([k, v]) => typeof v === 'string' && !HOP_HEADERS.has(k)),
      body: rawBody,
    });
    const response = await this.handlers[fn](request, this.#context({ ...caller, token }));
    const headers = {};
    response.headers.forEach((v, k) => {
      headers[k] = v;
    });
    return { status: response.status, body: Buffer.from(await response.arrayBuffer()), headers };
  }
}
