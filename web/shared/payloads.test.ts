import { describe, expect, it } from 'vitest';
import { DEFAULT_APPEARANCE, sanitizeAppearance } from './appearance';
import { sanitizeGlossary } from './glossary';
import { knownWordSets } from './knownWords';
import { readLanguageTags, readTranslateResult, readTranslatorStats } from './commands';
import { capturedTranslationOf } from './events';

describe('sanitizeAppearance', () => {
  it.each([
    [
      'values in range kept',
      { opacity: 0.5, fontScale: 1.2, showSource: false },
      { opacity: 0.5, fontScale: 1.2, showSource: false },
    ],
    [
      'values outside clamped to the slider ends',
      { opacity: 0.05, fontScale: 9, showSource: true },
      { opacity: 0.2, fontScale: 1.6, showSource: true },
    ],
    ['the other ends', { opacity: 1, fontScale: 0.1 }, { opacity: 0.95, fontScale: 0.8, showSource: true }],
    ['malformed fields defaulted', { opacity: '0.5', fontScale: Number.NaN, showSource: 1 }, DEFAULT_APPEARANCE],
    ['no object at all', 'opaque', DEFAULT_APPEARANCE],
    ['a list', [0.5, 1.2], DEFAULT_APPEARANCE],
  ])('%s', (_, payload, appearance) => {
    expect(sanitizeAppearance(payload)).toEqual(appearance);
  });
});

describe('sanitizeGlossary', () => {
  it('keeps the entries, reads malformed fields as empty and drops what is no entry', () => {
    expect(
      sanitizeGlossary([{ source: '勇者', target: 'ผู้กล้า', note: 'ตัวเอก' }, 'junk', null, { source: 1, target: 'x' }]),
    ).toEqual([
      { source: '勇者', target: 'ผู้กล้า', note: 'ตัวเอก' },
      { source: '', target: 'x', note: null },
    ]);
  });

  it('gives no entries for anything but a list', () => {
    expect(sanitizeGlossary({ source: 'a', target: 'b' })).toEqual([]);
  });
});

describe('knownWordSets', () => {
  it('makes one set per language and drops what is no word', () => {
    const sets = knownWordSets({ byLang: { ja: ['猫', 3, '猫'], ko: 'x', en: [] } });
    expect(Object.keys(sets)).toEqual(['ja', 'en']);
    expect([...sets.ja]).toEqual(['猫']);
  });

  it.each([null, [], { byLang: ['ja'] }])('gives no sets for %j', (payload) => {
    expect(knownWordSets(payload)).toEqual({});
  });
});

describe('capturedTranslationOf', () => {
  it.each([
    [
      'a whole payload',
      { text: '勇者', translation: 'ผู้กล้า', sourceLang: 'ja', targetLang: 'th', gameContext: 'RPG' },
      { text: '勇者', translation: 'ผู้กล้า', sourceLang: 'ja', targetLang: 'th', gameContext: 'RPG' },
    ],
    [
      'missing fields read as empty',
      { text: '勇者', sourceLang: 'ja', translation: 5 },
      { text: '勇者', translation: '', sourceLang: 'ja', targetLang: '', gameContext: '' },
    ],
    ['no line', { sourceLang: 'ja', translation: 'x' }, null],
    ['no language', { text: '勇者' }, null],
    ['not an object', '勇者', null],
  ])('%s', (_, payload, captured) => {
    expect(capturedTranslationOf(payload)).toEqual(captured);
  });
});

describe('command answer readers', () => {
  it.each([
    [
      'a whole answer',
      { text: 'สวัสดี', provider: 'backend', cached: true, source_lang: 'en', target_lang: 'th' },
      { text: 'สวัสดี', provider: 'backend', cached: true, source_lang: 'en', target_lang: 'th' },
    ],
    [
      'languages missing: the ones asked',
      { text: 'สวัสดี', provider: 'gemini' },
      { text: 'สวัสดี', provider: 'gemini', cached: false, source_lang: 'ja', target_lang: 'th' },
    ],
    [
      'fields of the wrong type',
      { text: 5, provider: null, cached: 'yes', source_lang: 1 },
      { text: '', provider: '', cached: false, source_lang: 'ja', target_lang: 'th' },
    ],
    ['no object', 'สวัสดี', { text: '', provider: '', cached: false, source_lang: 'ja', target_lang: 'th' }],
  ])('translate_text: %s', (_, answer, read) => {
    expect(readTranslateResult(answer, 'ja', 'th')).toEqual(read);
  });

  it.each([
    ['tags kept in order', ['ja', 'en-US'], ['ja', 'en-US']],
    ['what is no tag dropped', ['ja', 3, null, 'th'], ['ja', 'th']],
    ['an empty list', [], []],
    ['no list', 'ja', null],
    ['an object', { 0: 'ja' }, null],
  ])('ocr_available_languages: %s', (_, answer, read) => {
    expect(readLanguageTags(answer)).toEqual(read);
  });

  it.each([
    ['counts', { hits: 3, misses: 0 }, { hits: 3, misses: 0 }],
    ['a negative count', { hits: -1, misses: 0 }, null],
    ['no number', { hits: Number.NaN, misses: 2 }, null],
    ['a count missing', { hits: 3 }, null],
    ['no object', 'nonsense', null],
  ])('translator_stats: %s', (_, answer, read) => {
    expect(readTranslatorStats(answer)).toEqual(read);
  });
});
