// The activity heartbeat: while the user is active the main window beats once
// a minute with the session id of the previous answer. A fresh session is
// continued, a stale or unknown one replaced. {session_id} -> {session_id}.

import type { FunctionContext } from '../_shared/context.ts';
import { fail, isUuid, json, readJsonObject } from '../_shared/http.ts';
import { HEARTBEAT_BODY_BYTES } from '../_shared/limits.ts';

export async function handleHeartbeat(req: Request, ctx: FunctionContext): Promise<Response> {
  if (req.method !== 'POST') return fail(405, 'method_not_allowed');
  const caller = await ctx.authenticate(req);
  if (!caller) return fail(401, 'unauthorized');
  const read = await readJsonObject(req, HEARTBEAT_BODY_BYTES, 'too_large');
  if (!read.ok) return read.response;
  if (!ctx.limiter.take(`ol-heartbeat:${caller.userId}`)) return fail(429, 'rate_limited');

  const given = read.value.session_id;
  let sessionId: unknown;
  try {
    sessionId = await ctx.callProcedure(caller, 'orlu_heartbeat', { p_session_id: isUuid(given) ? given : null });
  } catch (e) {
    ctx.log(`[ol-heartbeat] ${(e as Error).message}`);
    return fail(500, 'internal');
  }
  if (typeof sessionId !== 'string') return fail(500, 'internal');
  return json(200, { session_id: sessionId });
}
