// Sizes above which the functions refuse a request.

export const TRANSLATE_BODY_BYTES = 256 * 1024;
export const TRANSLATE_TEXT_CHARS = 4000;
export const GAME_CONTEXT_CHARS = 2000;
export const GLOSSARY_CHARS = 20_000;
// Only the most recent lines are worth sending along.
export const CONTEXT_LINES_KEPT = 8;
export const CONTEXT_LINE_CHARS = 1000;
export const ENRICH_ITEMS = 50;
export const WORD_CHARS = 200;

export const VISION_BODY_BYTES = 4 * 1024 * 1024;
export const VISION_IMAGE_BYTES = 1536 * 1024;
export const VISION_MIME_TYPES = ['image/jpeg', 'image/png', 'image/webp'];

export const HEARTBEAT_BODY_BYTES = 4 * 1024;
