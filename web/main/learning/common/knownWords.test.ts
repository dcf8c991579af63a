import { describe, expect, it } from 'vitest';
import { isKnownCard, knownWordsByLang, knownWordsOf } from './knownWords';
import { levelWords } from './gradedWordLists';
import { makeCard } from '../testing/cards';
import { CARD_STATE } from './types';

describe('isKnownCard', () => {
  it.each([
    ['Review, stability 20.9', { state: CARD_STATE.Review, stability: 20.9 }, false],
    ['Review, stability 21', { state: CARD_STATE.Review, stability: 21 }, true],
    ['Learning, stability 40', { state: CARD_STATE.Learning, stability: 40 }, false],
    ['Relearning, stability 40', { state: CARD_STATE.Relearning, stability: 40 }, false],
    ['New, marked known', { state: CARD_STATE.New, marked_known: true }, true],
    ['Relearning, marked known', { state: CARD_STATE.Relearning, stability: 1, marked_known: true }, true],
    ['Review, stability 30, suspended', { state: CARD_STATE.Review, stability: 30, suspended: true }, true],
  ])('%s: %s', (_name, fields, known) => {
    expect(isKnownCard(makeCard(fields))).toBe(known);
  });
});

describe('knownWordsByLang', () => {
  it('lists the known cards in card order, lower-casing English, then the chosen level', () => {
    const cards = [
      makeCard({ lang: 'en', term: 'Dragon', marked_known: true }),
      makeCard({ lang: 'ja', term: '勇者', marked_known: true }),
      makeCard({ lang: 'en', term: 'castle', state: CARD_STATE.Review, stability: 25 }),
      makeCard({ lang: 'en', term: 'sword' }),
      makeCard({ lang: 'en', term: 'DRAGON', marked_known: true }),
    ];
    const { byLang } = knownWordsByLang(cards, { ko: 'A' });
    expect(Object.keys(byLang)).toEqual(['en', 'ja', 'ko']);
    expect(byLang.en).toEqual(['dragon', 'castle']);
    expect(byLang.ja).toEqual(['勇者']);
    expect(byLang.ko).toEqual([...levelWords('ko', 'A')]);
  });

  it('puts level words after the known cards of the same language, once each', () => {
    const cards = [
      makeCard({ lang: 'ja', term: '勇者', marked_known: true }),
      makeCard({ lang: 'ja', term: '会う', marked_known: true }),
    ];
    const words = knownWordsByLang(cards, { ja: 'N5' }).byLang.ja;
    expect(words.slice(0, 2)).toEqual(['勇者', '会う']);
    expect(words).toHaveLength(1 + levelWords('ja', 'N5').size);
    expect(new Set(words).size).toBe(words.length);
  });

  it('leaves out a language with neither a level nor a known card', () => {
    const cards = [makeCard({ lang: 'zh-Hans', term: '龙' })];
    expect(knownWordsByLang(cards, {})).toEqual({ byLang: {} });
    expect(knownWordsByLang(cards, { 'zh-Hans': 'HSK9' })).toEqual({ byLang: {} });
  });

  it('gives one language the same words as the payload', () => {
    const cards = [
      makeCard({ lang: 'en', term: 'Quest', marked_known: true }),
      makeCard({ lang: 'en', term: 'able', marked_known: true }),
    ];
    const levels = { en: 'A1' };
    expect([...knownWordsOf(cards, levels, 'en')].sort()).toEqual(
      [...knownWordsByLang(cards, levels).byLang.en].sort(),
    );
    expect(knownWordsOf(cards, levels, 'ko').size).toBe(0);
  });
});
