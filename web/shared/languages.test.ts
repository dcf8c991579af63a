import { describe, expect, it } from 'vitest';
import { fontForLanguage, languageBase, shortLabel, SOURCE_LANGUAGES, TARGET_LANGUAGES } from './languages';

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
    ['th', '"Kanit", "Noto Sans Thai", sans-serif', 1.7, 'th'],
    ['en', '"Kanit", "LINE Seed", system-ui, sans-serif', 1.4, 'en'],
    ['ja', '"Yu Gothic UI", "Yu Gothic", "Meiryo", "Noto Sans JP", sans-serif', 1.55, 'ja'],
    ['zh-Hans', '"Microsoft YaHei", "PingFang SC", "Noto Sans SC", sans-serif', 1.55, 'zh-Hans'],
    ['ko', '"Malgun Gothic", "Apple SD Gothic Neo", "Noto Sans KR", sans-serif', 1.6, 'ko'],
    ['vi', 'var(--font-sans)', 1.6, 'vi'],
    ['constructor', 'var(--font-sans)', 1.6, 'constructor'],
  ])('%s', (code, font, lineHeight, lang) => {
    expect(fontForLanguage(code)).toEqual({ font, lineHeight, lang });
  });
});

describe('language tables', () => {
  it('keeps the choice order', () => {
    expect(SOURCE_LANGUAGES).toEqual(['ja', 'zh-Hans', 'ko', 'en']);
    expect(TARGET_LANGUAGES).toEqual(['th', 'en', 'ja', 'zh-Hans', 'ko']);
  });
  it('labels unknown codes by themselves', () => {
    expect(shortLabel('zh-Hans')).toBe('ZH');
    expect(shortLabel('vi')).toBe('vi');
  });
});
