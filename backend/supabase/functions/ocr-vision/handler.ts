// The vision function: reads the text of one captured game region.
// {image: Base64, mime} -> {text}; failures {error: code}.

import type { FunctionContext } from '../_shared/context.ts';
import { fail, json, readJsonObject } from '../_shared/http.ts';
import { generate, modelSettings, type ModelSettings } from '../_shared/model.ts';
import { VISION_PROMPT } from '../_shared/prompts.ts';
import { DEV_VISION_TEXT } from '../_shared/dev.ts';
import { VISION_BODY_BYTES, VISION_IMAGE_BYTES, VISION_MIME_TYPES } from '../_shared/limits.ts';

const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;

function decodedSize(b64: string): number {
  const padding = b64.endsWith('==') ? 2 : b64.endsWith('=') ? 1 : 0;
  return Math.floor((b64.length * 3) / 4) - padding;
}

export async function handleOcrVision(req: Request, ctx: FunctionContext): Promise<Response> {
  if (req.method !== 'POST') return fail(405, 'method_not_allowed');
  const caller = await ctx.authenticate(req);
  if (!caller) return fail(401, 'unauthorized');
  const read = await readJsonObject(req, VISION_BODY_BYTES, 'too_large');
  if (!read.ok) return read.response;
  if (!ctx.limiter.take(`ocr-vision:${caller.userId}`)) return fail(429, 'rate_limited');

  const { image, mime } = read.value;
  if (typeof image !== 'string' || image === '' || image.length % 4 !== 0 || !BASE64.test(image)) {
    return fail(400, 'bad_request');
  }
  if (typeof mime !== 'string' || !VISION_MIME_TYPES.includes(mime)) return fail(400, 'bad_request');
  if (decodedSize(image) > VISION_IMAGE_BYTES) return fail(413, 'too_large');

  let settings: ModelSettings | null;
  try {
    settings = modelSettings(ctx.env);
  } catch (e) {
    ctx.log(`[ocr-vision] ${(e as Error).message}`);
    return fail(500, 'not_configured');
  }
  if (!settings) {
    if (!ctx.allowDevAnswers) return fail(500, 'not_configured');
    return json(200, { text: ctx.devVisionText?.() ?? DEV_VISION_TEXT });
  }
  const outcome = await generate(settings, ctx, {
    prompt: { system: VISION_PROMPT, user: 'Transcribe the text in this image.' },
    image: { mime, data: image },
  });
  if (!outcome.ok) return fail(outcome.status, outcome.code);
  return json(200, { text: outcome.text.trim() });
}
