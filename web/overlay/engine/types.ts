// Records exchanged with the host commands the overlay calls.

export interface RegionFrac {
  fx: number;
  fy: number;
  fw: number;
  fh: number;
}

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface OcrWord {
  text: string;
  bbox: Rect;
}

export interface OcrLine {
  text: string;
  bbox: Rect;
  words: OcrWord[];
}

export interface OcrResult {
  text: string;
  lines: number;
  lang: string;
  region_id?: string;
  line_boxes?: OcrLine[];
  captured?: Rect;
}

export interface VisionResult {
  text: string;
  ms: number;
}

export interface TargetStatus {
  found: boolean;
  state: string;
}

export interface TranslateResult {
  text: string;
  provider: string;
  cached: boolean;
  source_lang: string;
  target_lang: string;
}

export interface ContextLine {
  source: string;
  target: string;
}

export type OcrEngine = 'win' | 'vision';

export interface Timings {
  ocrMs: number;
  translateMs: number;
  engine: OcrEngine;
}

export type SuspectReason = 'mixed-script' | 'symbols';

export interface OcrSuspect {
  suspect: boolean;
  reason?: SuspectReason;
}

export type DisplayMode = 'pill' | 'panel' | 'subtitle';
export type SubtitleSize = 'S' | 'M' | 'L';

export interface SubtitleAnchor {
  fx: number;
  fy: number;
}

export interface RegionInput {
  x: number;
  y: number;
  w: number;
  h: number;
}
