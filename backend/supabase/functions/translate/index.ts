// Hosted entry point; the handler is shared with the local stand-in.

import { handleTranslate } from './handler.ts';
import { allowedOrigins, hostedContext } from '../_shared/hosted.ts';
import { withCors } from '../_shared/http.ts';

const env = (name: string) => Deno.env.get(name);
const ctx = hostedContext(env);

Deno.serve(withCors((req) => handleTranslate(req, ctx), allowedOrigins(env)));
