// Loads the shared function handlers (TypeScript) into this Node process.

import { register } from 'node:module';

register('./ts-hooks.mjs', import.meta.url);

export async function loadHandlers() {
  const [translate, vision, heartbeat, ratelimit, dev] = await Promise.all([
    import('../supabase/functions/translate/handler.ts'),
    import('../supabase/functions/ocr-vision/handler.ts'),
    import('../supabase/functions/ol-heartbeat/handler.ts'),
    import('../supabase/functions/_shared/ratelimit.ts'),
    import('../supabase/functions/_shared/dev.ts'),
  ]);
  return {
    handlers: {
      translate: translate.handleTranslate,
      'ocr-vision': vision.handleOcrVision,
      'ol-heartbeat': heartbeat.handleHeartbeat,
    },
    RateLimiter: ratelimit.RateLimiter,
    perMinuteSetting: ratelimit.perMinuteSetting,
    DEV_VISION_TEXT: dev.DEV_VISION_TEXT,
  };
}
