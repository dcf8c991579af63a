import { afterEach, describe, expect, it, vi } from 'vitest';
import { clearOcrSuspectCounts, readOcrSuspectCounts, recordOcrSuspect } from './ocrSuspect';
import { STORAGE_KEYS } from './storage';

const OCR_SUSPECT_KEY = STORAGE_KEYS.ocrSuspectCounts;

afterEach(() => vi.restoreAllMocks());

describe('suspect counters', () => {
  it('counts two reasonless records under "other"', () => {
    recordOcrSuspect('ja');
    recordOcrSuspect('ja');
    expect(JSON.parse(localStorage.getItem(OCR_SUSPECT_KEY)!)).toEqual({ ja: { total: 2, reasons: { other: 2 } } });
  });

  it('keeps languages and reasons apart', () => {
    recordOcrSuspect('ja', 'symbols');
    recordOcrSuspect('ko', 'mixed-script');
    recordOcrSuspect('ja', 'mixed-script');
    expect(readOcrSuspectCounts()).toEqual({
      ja: { total: 2, reasons: { symbols: 1, 'mixed-script': 1 } },
      ko: { total: 1, reasons: { 'mixed-script': 1 } },
    });
  });

  it.each([
    ['text that is not JSON', '{oops'],
    ['an array', '[1,2]'],
    ['null', 'null'],
    ['a number', '42'],
    ['a string', '"ja"'],
  ])('reads %s as empty and starts over on the next record', (_, stored) => {
    localStorage.setItem(OCR_SUSPECT_KEY, stored);
    expect(readOcrSuspectCounts()).toEqual({});
    recordOcrSuspect('zh-Hans', 'symbols');
    expect(readOcrSuspectCounts()).toEqual({ 'zh-Hans': { total: 1, reasons: { symbols: 1 } } });
  });

  it('repairs a damaged language entry instead of failing', () => {
    localStorage.setItem(OCR_SUSPECT_KEY, JSON.stringify({ ja: { total: 'x', reasons: [] }, ko: 5 }));
    recordOcrSuspect('ja', 'symbols');
    recordOcrSuspect('ko');
    expect(readOcrSuspectCounts()).toEqual({
      ja: { total: 1, reasons: { symbols: 1 } },
      ko: { total: 1, reasons: { other: 1 } },
    });
  });

  it('never throws when storage itself fails', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(readOcrSuspectCounts()).toEqual({});
    expect(() => recordOcrSuspect('ja')).not.toThrow();
    expect(() => clearOcrSuspectCounts()).not.toThrow();
  });

  it('clears the key', () => {
    recordOcrSuspect('ja');
    clearOcrSuspectCounts();
    expect(localStorage.getItem(OCR_SUSPECT_KEY)).toBeNull();
  });
});
