// Test switches of the stand-in, on the same port under /__admin/. They are
// meant for local test programs only: no CORS, a local Host header, a JSON
// content type, and no request that a browser page sends on its own (those
// carry an Origin).

import { HttpError, parseJsonBody } from './http-util.mjs';

const LOCAL_HOST = /^(127\.0\.0\.1|localhost)(:\d{1,5})?$/;

export async function handleAdmin(req, url, rawBody, functions, restFailures) {
  if (!LOCAL_HOST.test(req.headers.host ?? '') || req.headers.origin !== undefined) {
    throw new HttpError(403, { error: 'admin endpoints answer local test programs only' });
  }
  const route = `${req.method} ${url.pathname}`;
  const body = () => {
    if (!(req.headers['content-type'] ?? '').startsWith('application/json')) {
      throw new HttpError(415, { error: 'send application/json' });
    }
    const parsed = parseJsonBody(rawBody);
    if (!parsed.ok) throw new HttpError(400, { error: 'invalid JSON' });
    return parsed.value ?? {};
  };
  switch (route) {
    case 'POST /__admin/fail': {
      const input = body();
      const rule = input !== null && typeof input === 'object' && 'table' in input ? restFailures.add(input) : functions.addFailure(input);
      return { status: 200, body: { ok: true, rule } };
    }
    case 'POST /__admin/reset':
      functions.reset();
      restFailures.reset();
      return { status: 200, body: { ok: true } };
    case 'GET /__admin/requests':
      return { status: 200, body: functions.records(url.searchParams.get('function')) };
    case 'POST /__admin/vision-text':
      functions.setVisionText(body());
      return { status: 200, body: { ok: true } };
    case 'GET /__admin/health':
      return { status: 200, body: { ok: true } };
    default:
      throw new HttpError(404, { error: 'unknown admin endpoint' });
  }
}
