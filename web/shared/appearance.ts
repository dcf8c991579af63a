// The overlay's appearance: set on the main window's overlay page and in the overlay's
// quick panel, sent to every window with the overlay-config event.
import { finiteOr, isRecord } from './json';

export interface OverlayAppearance {
  opacity: number;
  fontScale: number;
  showSource: boolean;
}

/** The slider ranges of both windows; the overlay clamps what it receives to them. */
export const APPEARANCE_LIMITS = {
  opacity: { min: 0.2, max: 0.95, step: 0.01 },
  fontScale: { min: 0.8, max: 1.6, step: 0.05 },
} as const;

export const DEFAULT_APPEARANCE: Readonly<OverlayAppearance> = { opacity: 0.66, fontScale: 1, showSource: true };

const clamp = (v: number, { min, max }: { min: number; max: number }) => Math.min(max, Math.max(min, v));

/** A received appearance, whole and in range: missing or malformed fields take their defaults. */
export function sanitizeAppearance(v: unknown): OverlayAppearance {
  const r = isRecord(v) ? v : {};
  return {
    opacity: clamp(finiteOr(r.opacity, DEFAULT_APPEARANCE.opacity), APPEARANCE_LIMITS.opacity),
    fontScale: clamp(finiteOr(r.fontScale, DEFAULT_APPEARANCE.fontScale), APPEARANCE_LIMITS.fontScale),
    showSource: typeof r.showSource === 'boolean' ? r.showSource : DEFAULT_APPEARANCE.showSource,
  };
}
