// JSON answers, request bodies and CORS for the function handlers.

export function json(status: number, body: unknown, headers: Record<string, string> = {}): Response {
  return new Response(JSON.stringify(body), {
    status,
    headers: { 'Content-Type': 'application/json; charset=utf-8', ...headers },
  });
}

export function fail(status: number, code: string): Response {
  return json(status, { error: code });
}

export type BodyResult = { ok: true; value: Record<string, unknown> } | { ok: false; response: Response };

// Reads a JSON object body of at most `limit` bytes. `tooLargeCode` is the
// error code the caller maps for an oversized request.
export async function readJsonObject(req: Request, limit: number, tooLargeCode: string): Promise<BodyResult> {
  const declared = Number(req.headers.get('content-length') ?? '0');
  if (Number.isFinite(declared) && declared > limit) return { ok: false, response: fail(413, tooLargeCode) };
  let text: string;
  try {
    const bytes = new Uint8Array(await req.arrayBuffer());
    if (bytes.byteLength > limit) return { ok: false, response: fail(413, tooLargeCode) };
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return { ok: false, response: fail(400, 'bad_request') };
  }
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { ok: false, response: fail(400, 'bad_request') };
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    return { ok: false, response: fail(400, 'bad_request') };
  }
  return { ok: true, value: value as Record<string, unknown> };
}

export function bearerToken(req: Request): string | null {
  const header = req.headers.get('authorization');
  if (!header) return null;
  const m = /^Bearer\s+(\S+)\s*$/i.exec(header);
  return m ? m[1] : null;
}

const CORS_ALLOWED_HEADERS = 'authorization, apikey, content-type, x-client-info, x-region';

// Wraps a handler for a runtime that does not answer CORS itself (the hosted
// functions): preflights of the allowed origins, and the origin header on
// every answer to them.
export function withCors(
  handler: (req: Request) => Promise<Response>,
  allowedOrigins: readonly string[],
): (req: Request) => Promise<Response> {
  return async (req: Request) => {
    const origin = req.headers.get('origin');
    const allowed = origin !== null && allowedOrigins.includes(origin);
    const cors: Record<string, string> = allowed ? { 'Access-Control-Allow-Origin': origin, Vary: 'Origin' } : {};
    if (req.method === 'OPTIONS') {
      return new Response(null, {
        status: 204,
        headers: allowed
          ? {
              ...cors,
              'Access-Control-Allow-Methods': 'POST, OPTIONS',
              'Access-Control-Allow-Headers': CORS_ALLOWED_HEADERS,
              'Access-Control-Max-Age': '600',
            }
          : {},
      });
    }
    const res = await handler(req);
    const headers = new Headers(res.headers);
    for (const [k, v] of Object.entries(cors)) headers.set(k, v);
    return new Response(res.body, { status: res.status, headers });
  };
}

export function isUuid(v: unknown): v is string {
  return typeof v === 'string' && /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i.test(v);
}
