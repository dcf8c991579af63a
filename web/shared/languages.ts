// Language choices and how each language is displayed, shared by both windows.

export type LanguageCode = string;

export const SOURCE_LANGUAGES = ['ja', 'zh-Hans', 'ko', 'en'] as const;
export const TARGET_LANGUAGES = ['th', 'en', 'ja', 'zh-Hans', 'ko'] as const;

export type SourceLanguage = (typeof SOURCE_LANGUAGES)[number];
export type TargetLanguage = (typeof TARGET_LANGUAGES)[number];

/** The languages of both windows until the player chooses others. */
export const DEFAULT_SOURCE_LANGUAGE: SourceLanguage = 'ja';
export const DEFAULT_TARGET_LANGUAGE: TargetLanguage = 'th';

export const LANGUAGE_NAMES_TH: Readonly<Record<string, string>> = {
  ja: 'ญี่ปุ่น',
  'zh-Hans': 'จีน',
  ko: 'เกาหลี',
  en: 'อังกฤษ',
  th: 'ไทย',
};

export const LANGUAGE_SHORT_LABELS: Readonly<Record<string, string>> = {
  ja: 'JA',
  'zh-Hans': 'ZH',
  ko: 'KO',
  en: 'EN',
  th: 'TH',
};

export interface LanguageFont {
  font: string;
  lineHeight: number;
  lang: string;
}

const FONTS: Readonly<Record<string, LanguageFont>> = {
  th: { font: '"Kanit", "Noto Sans Thai", sans-serif', lineHeight: 1.7, lang: 'th' },
  en: { font: '"Kanit", "LINE Seed", system-ui, sans-serif', lineHeight: 1.4, lang: 'en' },
  ja: {
    font: '"Yu Gothic UI", "Yu Gothic", "Meiryo", "Noto Sans JP", sans-serif',
    lineHeight: 1.55,
    lang: 'ja',
  },
  'zh-Hans': {
    font: '"Microsoft YaHei", "PingFang SC", "Noto Sans SC", sans-serif',
    lineHeight: 1.55,
    lang: 'zh-Hans',
  },
  ko: {
    font: '"Malgun Gothic", "Apple SD Gothic Neo", "Noto Sans KR", sans-serif',
    lineHeight: 1.6,
    lang: 'ko',
  },
};

export function fontForLanguage(code: string): LanguageFont {
  const known = Object.prototype.hasOwnProperty.call(FONTS, code) ? FONTS[code] : undefined;
  return known ? { ...known } : { font: 'var(--font-sans)', lineHeight: 1.6, lang: code };
}

/** The lower-cased part of a language tag before its first "-" ("zh-Hans-CN" -> "zh"). */
export function languageBase(tag: string): string {
  const dash = tag.indexOf('-');
  return (dash < 0 ? tag : tag.slice(0, dash)).toLowerCase();
}

/** The short label of a code, or the code itself when it has none. */
export function shortLabel(code: string): string {
  return Object.prototype.hasOwnProperty.call(LANGUAGE_SHORT_LABELS, code) ? LANGUAGE_SHORT_LABELS[code] : code;
}

/** The language's Thai name, or its code when it has none. */
export function languageNameTh(code: string): string {
  return Object.prototype.hasOwnProperty.call(LANGUAGE_NAMES_TH, code) ? LANGUAGE_NAMES_TH[code] : code;
}
