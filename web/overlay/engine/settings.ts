// The overlay's own preferences in page storage (the origin is shared with the main window).
import { DEFAULT_SUBTITLE_ANCHOR } from './constants';
import type { DisplayMode, SubtitleAnchor, SubtitleSize } from './types';

export const SETTING_KEYS = {
  sourceLang: 'ol:sourceLang',
  targetLang: 'ol:targetLang',
  displayMode: 'ol:displayMode',
  suppress: 'ol:suppress',
  visionMode: 'ol:visionMode',
  subPos: 'ol:subPos',
  subOpacity: 'ol:subOpacity',
  subFont: 'ol:subFont',
  subHidden: 'ol:subHidden',
  hideRegionSub: 'ol:hideRegionSub',
} as const;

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

export type SettingsStorage = Pick<Storage, 'getItem' | 'setItem'>;

const read = (storage: SettingsStorage, key: string): string | null => {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
};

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

export function readOverlaySettings(storage: SettingsStorage): OverlaySettings {
  const mode = read(storage, SETTING_KEYS.displayMode);
  const font = read(storage, SETTING_KEYS.subFont);
  return {
    sourceLang: read(storage, SETTING_KEYS.sourceLang) ?? 'ja',
    targetLang: read(storage, SETTING_KEYS.targetLang) ?? 'th',
    displayMode: mode === 'pill' || mode === 'panel' || mode === 'subtitle' ? mode : 'panel',
    suppress: read(storage, SETTING_KEYS.suppress) !== '0',
    visionMode: read(storage, SETTING_KEYS.visionMode) === '1',
    subPos: parseSubPos(read(storage, SETTING_KEYS.subPos)),
    subOpacity: parseSubOpacity(read(storage, SETTING_KEYS.subOpacity)),
    subFont: font === 'S' || font === 'M' || font === 'L' ? font : 'M',
    subHidden: read(storage, SETTING_KEYS.subHidden) === '1',
    hideRegionSub: read(storage, SETTING_KEYS.hideRegionSub) !== '0',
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

export function writeSetting<K extends keyof OverlaySettings>(storage: SettingsStorage, key: K, value: OverlaySettings[K]): void {
  try {
    storage.setItem(SETTING_KEYS[key], serializeSetting(key, value));
  } catch {
    // A full or refused storage keeps the setting for this session only.
  }
}
