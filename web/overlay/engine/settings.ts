// The overlay's own preferences in page storage (the origin is shared with the main window),
// each under the storage key of the same name.
import { DEFAULT_SOURCE_LANGUAGE, DEFAULT_TARGET_LANGUAGE } from '../../shared/languages';
import { readStored, STORAGE_KEYS, writeStored, type PageStorage } from '../../shared/storage';
import { DEFAULT_SUBTITLE_ANCHOR } from './constants';
import type { OverlayStore } from './state';
import type { DisplayMode, SubtitleAnchor, SubtitleSize } from './types';

export interface OverlaySettings {
  sourceLang: string;
  targetLang: string;
  displayMode: DisplayMode;
  suppress: boolean;
  visionMode: boolean;
  subPos: SubtitleAnchor;
  subOpacity: number;
  subFont: SubtitleSize;
  subHidden: boolean;
  hideRegionSub: boolean;
}

const read = (storage: PageStorage, key: keyof OverlaySettings): string | null =>
  readStored(STORAGE_KEYS[key], storage);

const inUnit = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v >= 0 && v <= 1;

export function parseSubPos(text: string | null): SubtitleAnchor {
  if (text === null) return { ...DEFAULT_SUBTITLE_ANCHOR };
  try {
    const v: unknown = JSON.parse(text);
    if (typeof v === 'object' && v !== null) {
      const { fx, fy } = v as Record<string, unknown>;
      if (inUnit(fx) && inUnit(fy)) return { fx, fy };
    }
  } catch {
    // falls through to the default
  }
  return { ...DEFAULT_SUBTITLE_ANCHOR };
}

export function parseSubOpacity(text: string | null): number {
  const n = Number(text ?? 0);
  return Number.isFinite(n) && n >= 0.4 && n <= 1 ? n : 0.85;
}

export function readOverlaySettings(storage: PageStorage): OverlaySettings {
  const mode = read(storage, 'displayMode');
  const font = read(storage, 'subFont');
  return {
    sourceLang: read(storage, 'sourceLang') ?? DEFAULT_SOURCE_LANGUAGE,
    targetLang: read(storage, 'targetLang') ?? DEFAULT_TARGET_LANGUAGE,
    displayMode: mode === 'pill' || mode === 'panel' || mode === 'subtitle' ? mode : 'panel',
    suppress: read(storage, 'suppress') !== '0',
    visionMode: read(storage, 'visionMode') === '1',
    subPos: parseSubPos(read(storage, 'subPos')),
    subOpacity: parseSubOpacity(read(storage, 'subOpacity')),
    subFont: font === 'S' || font === 'M' || font === 'L' ? font : 'M',
    subHidden: read(storage, 'subHidden') === '1',
    hideRegionSub: read(storage, 'hideRegionSub') !== '0',
  };
}

const flag = (b: boolean) => (b ? '1' : '0');

export function serializeSetting<K extends keyof OverlaySettings>(key: K, value: OverlaySettings[K]): string {
  switch (key) {
    case 'suppress':
    case 'visionMode':
    case 'subHidden':
    case 'hideRegionSub':
      return flag(value as boolean);
    case 'subPos':
      return JSON.stringify(value);
    default:
      return String(value);
  }
}

export function writeSetting<K extends keyof OverlaySettings>(
  storage: PageStorage,
  key: K,
  value: OverlaySettings[K],
): void {
  writeStored(STORAGE_KEYS[key], serializeSetting(key, value), storage);
}

const SETTING_FIELDS: (keyof OverlaySettings)[] = [
  'sourceLang',
  'targetLang',
  'displayMode',
  'suppress',
  'visionMode',
  'subPos',
  'subOpacity',
  'subFont',
  'subHidden',
  'hideRegionSub',
];

/** Writes the settings back on every change, and once now; answers the stop. */
export function keepSettings(store: OverlayStore, storage: PageStorage): () => void {
  const state = store.getState();
  for (const key of SETTING_FIELDS) writeSetting(storage, key, state[key] as never);
  return store.subscribe((s, prev) => {
    for (const key of SETTING_FIELDS) if (s[key] !== prev[key]) writeSetting(storage, key, s[key] as never);
  });
}
