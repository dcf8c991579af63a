// Test switches of the stand-in, on the same port under /__admin/. They are
// meant for local test programs only: no CORS, a local Host header, a JSON
// content type, and no request that a browser page sends on its own (those
// carry an Origin).

import { HttpError, findRoute, jsonFault, parseJsonBody, readBody } from './http-util.mjs';

const LOCAL_HOST = /^(127\.0\.0\.1|localhost)(:\d{1,5})?$/;
const BODY_LIMIT = 64 * 1024;

const ROUTES = {
  '/__admin/fail': {
    // A switch for a table names the table; one for a function names the function.
    POST: async ({ functions, restFailures, body }) => {
      const input = await body();
      const forTable = input !== null && typeof input === 'object' && 'table' in input;
      return { ok: true, rule: forTable ? restFailures.add(input) : functions.addFailure(input) };
    },
  },
  '/__admin/reset': {
    POST: async ({ functions, restFailures }) => {
      functions.reset();
      restFailures.reset();
      return { ok: true };
    },
  },
  '/__admin/requests': {
    GET: async ({ functions, url }) => functions.records(url.searchParams.get('function')),
  },
  '/__admin/vision-text': {
    POST: async ({ functions, body }) => {
      functions.setVisionText(await body());
      return { ok: true };
    },
  },
  '/__admin/health': {
    GET: async () => ({ ok: true }),
  },
};

// Answers { status, body, headers } for a request under /__admin/.
export async function handleAdmin(req, url, functions, restFailures) {
  try {
    if (!LOCAL_HOST.test(req.headers.host ?? '') || req.headers.origin !== undefined) {
      throw new HttpError(403, { error: 'admin endpoints answer local test programs only' });
    }
    // Read whatever comes, so that a refused request leaves the connection
    // usable; only routes that take a body look at it.
    const raw = await readBody(req, BODY_LIMIT);
    const found = findRoute(ROUTES, req.method, url.pathname);
    if (found.status === 404) throw new HttpError(404, { error: 'unknown admin endpoint' });
    if (found.status === 405) {
      return { status: 405, body: { error: `use ${found.allow}` }, headers: { Allow: found.allow } };
    }
    const body = async () => {
      if (!(req.headers['content-type'] ?? '').startsWith('application/json')) {
        throw new HttpError(415, { error: 'send application/json' });
      }
      const parsed = parseJsonBody(raw);
      if (!parsed.ok) throw new HttpError(400, { error: jsonFault(parsed) });
      return parsed.value ?? {};
    };
    return { status: 200, body: await found.handler({ functions, restFailures, url, body }), headers: {} };
  } catch (e) {
    if (e instanceof HttpError) return { status: e.status, body: { error: e.message }, headers: e.headers };
    throw e;
  }
}
