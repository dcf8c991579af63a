// What a function handler needs from the runtime it runs in. The hosted entry
// points and the local stand-in each provide one; the handlers themselves stay
// free of either runtime's API.

import type { RateLimiter } from './ratelimit.ts';

export interface Caller {
  userId: string;
  token: string;
}

export interface FunctionContext {
  // The signed-in user behind the request's bearer token, or null.
  authenticate(req: Request): Promise<Caller | null>;
  // Calls a database procedure as the caller (row-level security applies).
  callProcedure(caller: Caller, name: string, args: Record<string, unknown>): Promise<unknown>;
  env(name: string): string | undefined;
  fetch: typeof fetch;
  // Without a model key: answer marked development results instead of failing.
  allowDevAnswers: boolean;
  // The text the development vision answer reads, when a test has set one.
  devVisionText?: () => string | null;
  limiter: RateLimiter;
  log(line: string): void;
}
