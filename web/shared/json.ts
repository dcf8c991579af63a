// Checks of values that arrive from outside: host answers, event payloads, stored JSON.

/** A plain JSON object (not null, not an array). */
export const isRecord = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);

/** A finite number, or the fallback for anything else. */
export const finiteOr = (v: unknown, fallback: number): number =>
  typeof v === 'number' && Number.isFinite(v) ? v : fallback;

/** The string, or the empty text for anything else. */
export const textOf = (v: unknown): string => (typeof v === 'string' ? v : '');

/** The string, or null for anything else. */
export const stringOrNull = (v: unknown): string | null => (typeof v === 'string' ? v : null);
