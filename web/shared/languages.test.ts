import { describe, expect, it } from 'vitest';
import { fontForLanguage, languageBase, shortLabel } from './languages';

describe('languageBase', () => {
  it.each([
    ['zh-Hant-TW', 'zh'],
    ['zh-Hans', 'zh'],
    ['zh-Hans-CN', 'zh'],
    ['en-US', 'en'],
    ['EN-US', 'en'],
    ['ja', 'ja'],
    ['', ''],
  ])('%s -> %s', (tag, base) => expect(languageBase(tag)).toBe(base));
});

describe('fontForLanguage', () => {
  it.each([
    ['a listed language', 'th', { font: '"Kanit", "Noto Sans Thai", sans-serif', lineHeight: 1.7, lang: 'th' }],
    ['an unlisted code', 'vi', { font: 'var(--font-sans)', lineHeight: 1.6, lang: 'vi' }],
    ['an inherited object key', 'constructor', { font: 'var(--font-sans)', lineHeight: 1.6, lang: 'constructor' }],
  ])('%s', (_, code, font) => {
    expect(fontForLanguage(code)).toEqual(font);
  });
});

describe('shortLabel', () => {
  it('labels unknown codes by themselves', () => {
    expect(shortLabel('zh-Hans')).toBe('ZH');
    expect(shortLabel('vi')).toBe('vi');
  });
});
