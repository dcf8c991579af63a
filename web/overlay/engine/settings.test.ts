import { describe, expect, it } from 'vitest';
import { STORAGE_KEYS } from '../../shared/storage';
import { readOverlaySettings, writeSetting } from './settings';

const storageWith = (entries: Record<string, string>) => {
  const map = new Map(Object.entries(entries));
  return {
    getItem: (k: string) => (map.has(k) ? map.get(k)! : null),
    setItem: (k: string, v: string) => void map.set(k, v),
    map,
  };
};

describe('reading the overlay settings', () => {
  it('uses the defaults on empty storage', () => {
    expect(readOverlaySettings(storageWith({}))).toEqual({
      sourceLang: 'ja',
      targetLang: 'th',
      displayMode: 'panel',
      suppress: true,
      visionMode: false,
      subPos: { fx: 0.5, fy: 0.85 },
      subOpacity: 0.85,
      subFont: 'M',
      subHidden: false,
      hideRegionSub: true,
    });
  });

  it.each([
    ['ol:sourceLang', '', 'sourceLang', ''],
    ['ol:sourceLang', 'ko', 'sourceLang', 'ko'],
    ['ol:targetLang', 'xx', 'targetLang', 'xx'],
    ['ol:displayMode', 'subtitle', 'displayMode', 'subtitle'],
    ['ol:displayMode', 'PILL', 'displayMode', 'panel'],
    ['ol:suppress', '0', 'suppress', false],
    ['ol:suppress', 'false', 'suppress', true],
    ['ol:visionMode', '1', 'visionMode', true],
    ['ol:visionMode', 'true', 'visionMode', false],
    ['ol:subPos', '{"fx":0.2,"fy":1}', 'subPos', { fx: 0.2, fy: 1 }],
    ['ol:subPos', '{"fx":1.2,"fy":0.5}', 'subPos', { fx: 0.5, fy: 0.85 }],
    ['ol:subPos', '{"fx":"0.2","fy":0.5}', 'subPos', { fx: 0.5, fy: 0.85 }],
    ['ol:subPos', '{"fx":0.2}', 'subPos', { fx: 0.5, fy: 0.85 }],
    ['ol:subPos', 'null', 'subPos', { fx: 0.5, fy: 0.85 }],
    ['ol:subPos', 'not json', 'subPos', { fx: 0.5, fy: 0.85 }],
    ['ol:subOpacity', '0.3', 'subOpacity', 0.85],
    ['ol:subOpacity', 'abc', 'subOpacity', 0.85],
    ['ol:subOpacity', '0.4', 'subOpacity', 0.4],
    ['ol:subOpacity', '1', 'subOpacity', 1],
    ['ol:subOpacity', '1.01', 'subOpacity', 0.85],
    ['ol:subFont', 'L', 'subFont', 'L'],
    ['ol:subFont', 'XL', 'subFont', 'M'],
    ['ol:subHidden', '1', 'subHidden', true],
    ['ol:hideRegionSub', '0', 'hideRegionSub', false],
    ['ol:hideRegionSub', '', 'hideRegionSub', true],
  ])('%s = %j gives %s %j', (key, stored, field, value) => {
    const s = readOverlaySettings(storageWith({ [key]: stored }));
    expect(s[field as keyof typeof s]).toEqual(value);
  });

  it('survives a storage that throws', () => {
    const broken = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
    };
    expect(readOverlaySettings(broken).displayMode).toBe('panel');
    expect(() => writeSetting(broken, 'suppress', false)).not.toThrow();
  });

  it('writes flags as 1/0 and the anchor as JSON', () => {
    const s = storageWith({});
    writeSetting(s, 'suppress', false);
    writeSetting(s, 'subPos', { fx: 0.1, fy: 0.2 });
    writeSetting(s, 'subOpacity', 0.5);
    expect(s.map.get(STORAGE_KEYS.suppress)).toBe('0');
    expect(s.map.get(STORAGE_KEYS.subPos)).toBe('{"fx":0.1,"fy":0.2}');
    expect(s.map.get(STORAGE_KEYS.subOpacity)).toBe('0.5');
  });
});
