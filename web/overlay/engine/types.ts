// Records of the overlay's own; those exchanged with the host are in shared/commands.ts.
import type { SuspectReason } from '../../shared/ocrSuspect';

export type OcrEngine = 'win' | 'vision';

export interface Timings {
  ocrMs: number;
  translateMs: number;
  engine: OcrEngine;
}

export interface OcrSuspect {
  suspect: boolean;
  /** Which test found it. */
  reason?: Exclude<SuspectReason, 'other'>;
}

export type DisplayMode = 'pill' | 'panel' | 'subtitle';
export type SubtitleSize = 'S' | 'M' | 'L';

export interface SubtitleAnchor {
  fx: number;
  fy: number;
}
