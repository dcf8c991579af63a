// Small HTTP helpers shared by the stand-in's routes.

export class HttpError extends Error {
  constructor(status, body, headers = {}) {
    super(typeof body === 'object' && body ? (body.message ?? body.msg ?? body.error) : String(body));
    this.status = status;
    this.body = body;
    this.headers = headers;
  }
}

// The pages load from the program's own scheme; tests and development tools
// from a local http origin. No other origin gets CORS headers.
const LOCAL_ORIGIN = /^http:\/\/(localhost|127\.0\.0\.1)(:\d{1,5})?$/;

export function allowedOrigin(origin) {
  if (typeof origin !== 'string') return null;
  if (origin === 'orlu://app' || LOCAL_ORIGIN.test(origin)) return origin;
  return null;
}

const HEADER_LIST = /^[A-Za-z0-9!#$%&'*+.^_`|~-]+(\s*,\s*[A-Za-z0-9!#$%&'*+.^_`|~-]+)*$/;
const DEFAULT_ALLOWED_HEADERS =
  'authorization, apikey, content-type, x-client-info, accept, accept-profile, content-profile, prefer, range, x-retry-count, x-supabase-api-version, x-region';

export function corsHeaders(req) {
  const origin = allowedOrigin(req.headers.origin);
  if (!origin) return {};
  const headers = {
    'Access-Control-Allow-Origin': origin,
    'Access-Control-Expose-Headers': 'Content-Range, Content-Location, X-Supabase-Api-Version',
    Vary: 'Origin',
  };
  if (req.method === 'OPTIONS') {
    const requested = req.headers['access-control-request-headers'];
    headers['Access-Control-Allow-Methods'] = 'GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS';
    headers['Access-Control-Allow-Headers'] =
      typeof requested === 'string' && HEADER_LIST.test(requested.trim()) ? requested.trim() : DEFAULT_ALLOWED_HEADERS;
    headers['Access-Control-Max-Age'] = '600';
  }
  return headers;
}

export function sendJson(res, status, body, extraHeaders = {}) {
  const text = body === undefined ? '' : typeof body === 'string' ? body : JSON.stringify(body);
  res.writeHead(status, {
    ...(text === '' ? {} : { 'Content-Type': 'application/json; charset=utf-8' }),
    ...extraHeaders,
  });
  res.end(text);
}

// The client went away, or broke the framing, before its body was read:
// there is no one left to answer.
export class RequestAborted extends Error {
  constructor() {
    super('request aborted by the client');
  }
}

export function readBody(req, limit) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    let failed = false;
    const tooLarge = () => {
      failed = true;
      reject(new HttpError(413, { message: 'request body too large' }));
      req.resume();
    };
    const declared = Number(req.headers['content-length']);
    if (Number.isFinite(declared) && declared > limit) return tooLarge();
    req.on('data', (chunk) => {
      if (failed) return;
      size += chunk.length;
      if (size > limit) return tooLarge();
      chunks.push(chunk);
    });
    req.on('end', () => {
      if (!failed) resolve(Buffer.concat(chunks));
    });
    req.on('error', () => {
      if (!failed) {
        failed = true;
        reject(new RequestAborted());
      }
    });
  });
}

// No client of the stand-in nests its JSON anywhere near this deep; much
// deeper documents overflow the stack of the recursive code that handles them
// later (JSON.stringify, the database's jsonb input).
export const MAX_JSON_DEPTH = 64;

const utf8 = new TextDecoder('utf-8', { fatal: true });

// Whether brackets nest deeper than `max`, counted outside strings. Runs
// before JSON.parse so that a deep document never becomes a tree.
function nestsDeeperThan(text, max) {
  let depth = 0;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (c === 0x22) {
      for (i += 1; i < text.length; i += 1) {
        const d = text.charCodeAt(i);
        if (d === 0x5c) i += 1;
        else if (d === 0x22) break;
      }
    } else if (c === 0x5b || c === 0x7b) {
      depth += 1;
      if (depth > max) return true;
    } else if (c === 0x5d || c === 0x7d) {
      depth -= 1;
    }
  }
  return false;
}

// The one reader of JSON request bodies. Answers { ok: true, value } (value
// undefined for an empty body) or { ok: false, reason } with reason
// 'encoding' (not UTF-8), 'depth' (nested deeper than MAX_JSON_DEPTH) or
// 'syntax'.
export function parseJsonBody(buffer) {
  let text;
  try {
    text = utf8.decode(buffer);
  } catch {
    return { ok: false, reason: 'encoding' };
  }
  if (text.trim() === '') return { ok: true, value: undefined };
  if (nestsDeeperThan(text, MAX_JSON_DEPTH)) return { ok: false, reason: 'depth' };
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false, reason: 'syntax' };
  }
}

const JSON_FAULTS = {
  encoding: 'request body is not valid UTF-8',
  depth: `request body nests deeper than ${MAX_JSON_DEPTH} levels`,
  syntax: 'request body is not valid JSON',
};

export function jsonFault(parsed) {
  return JSON_FAULTS[parsed.reason] ?? JSON_FAULTS.syntax;
}

// Looks up `method` on `path` in a table of path -> { METHOD: handler }.
// Answers { handler }, or { status: 404 } for an unknown path, or
// { status: 405, allow } for a method the path does not take.
export function findRoute(table, method, path) {
  const methods = Object.hasOwn(table, path) ? table[path] : null;
  if (!methods) return { status: 404 };
  if (!Object.hasOwn(methods, method)) return { status: 405, allow: Object.keys(methods).join(', ') };
  return { handler: methods[method] };
}

export function bearerToken(req) {
  const value = req.headers.authorization;
  if (typeof value !== 'string') return null;
  const m = /^Bearer\s+(\S+)\s*$/i.exec(value);
  return m ? m[1] : null;
}

export function isPlainObject(v) {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function isUuid(v) {
  return typeof v === 'string' && UUID.test(v);
}
