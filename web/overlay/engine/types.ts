// Records of the overlay's own; those exchanged with the host are in shared/commands.ts.

export type OcrEngine = 'win' | 'vision';

export interface Timings {
  ocrMs: number;
  translateMs: number;
  engine: OcrEngine;
}

export type { OcrSuspect } from '../../shared/ocrSuspect';

export type DisplayMode = 'pill' | 'panel' | 'subtitle';
export type SubtitleSize = 'S' | 'M' | 'L';

export interface SubtitleAnchor {
  fx: number;
  fy: number;
}
