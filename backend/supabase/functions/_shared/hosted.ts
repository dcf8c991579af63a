// The context of the hosted functions: the project's own auth and REST
// services check the caller's token and run the procedures as that caller.

import type { Caller, FunctionContext } from './context.ts';
import { bearerToken } from './http.ts';
import { RateLimiter, perMinuteSetting } from './ratelimit.ts';

export function hostedContext(env: (name: string) => string | undefined): FunctionContext {
  const projectUrl = (env('SUPABASE_URL') ?? '').replace(/\/+$/, '');
  const apiKey = env('SUPABASE_ANON_KEY') ?? env('ORLU_PUBLISHABLE_KEY') ?? '';
  const limiter = new RateLimiter(perMinuteSetting(env('ORLU_RATE_PER_MINUTE'), 120));
  return {
    async authenticate(req: Request): Promise<Caller | null> {
      const token = bearerToken(req);
      if (!token || token === apiKey || projectUrl === '') return null;
      try {
        const res = await fetch(`${projectUrl}/auth/v1/user`, {
          headers: { apikey: apiKey, Authorization: `Bearer ${token}` },
          signal: AbortSignal.timeout(5_000),
        });
        if (!res.ok) return null;
        const user = (await res.json()) as { id?: unknown };
        return typeof user.id === 'string' ? { userId: user.id, token } : null;
      } catch {
        return null;
      }
    },
    async callProcedure(caller: Caller, name: string, args: Record<string, unknown>): Promise<unknown> {
      const res = await fetch(`${projectUrl}/rest/v1/rpc/${encodeURIComponent(name)}`, {
        method: 'POST',
        headers: { apikey: apiKey, Authorization: `Bearer ${caller.token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify(args),
        signal: AbortSignal.timeout(5_000),
      });
      if (!res.ok) throw new Error(`procedure ${name} answered ${res.status}`);
      return res.json();
    },
    env,
    fetch: (input, init) => fetch(input, init),
    allowDevAnswers: false,
    limiter,
    log: (line: string) => console.error(line),
  };
}

export function allowedOrigins(env: (name: string) => string | undefined): string[] {
  return (env('ORLU_ALLOWED_ORIGINS') ?? 'orlu://app')
    .split(',')
    .map((s) => s.trim())
    .filter((s) => s !== '');
}
