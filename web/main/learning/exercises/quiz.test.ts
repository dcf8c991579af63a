import { describe, expect, it } from 'vitest';
import { memoryStorage } from '../../testing/memoryStorage';
import { createFakeHost } from '../../../shared/testing/fakeHost';
import {
  buildQuizItems,
  choiceItem,
  clozeItem,
  matchingItem,
  QUIZ_ATTEMPTS,
  type QuizItem,
  type QuizSentence,
} from './quiz';
import { createQuizStore } from './quizStore';
import { seededRandom } from '../common/random';
import { createVocabularyStore } from '../vocabulary/vocabularyStore';
import { makeCard } from '../testing/cards';
import { CARD_STATE, type WordCard } from '../common/types';

const known = (fields: Partial<WordCard>) => makeCard({ marked_known: true, ...fields });
const withMeaning = (term: string, meaning: string, fields: Partial<WordCard> = {}) =>
  makeCard({ term, meaning, ...fields });
const seeds = Array.from({ length: 25 }, (_, i) => i + 1);

describe('multiple choice', () => {
  it('draws wrong choices from known words only once three of them are known', () => {
    const card = withMeaning('竜', 'มังกร');
    const pool = [
      card,
      known({ term: '剣', meaning: 'ดาบ' }),
      makeCard({ term: '盾', meaning: 'โล่', state: CARD_STATE.Review, stability: 30 }), // known by stability
      known({ term: '城', meaning: 'ปราสาท' }),
      withMeaning('村', 'หมู่บ้าน'),
      withMeaning('王', 'ราชา'),
      known({ term: 'dragon', lang: 'en', meaning: 'มังกรอังกฤษ' }),
    ];
    for (const seed of seeds) {
      const item = choiceItem(card, pool, seededRandom(seed));
      expect(item?.type).toBe('mc');
      const p = item!.payload as { choices: string[]; correct: string };
      expect(p.correct).toBe('มังกร');
      expect([...p.choices].sort()).toEqual(['ดาบ', 'ปราสาท', 'มังกร', 'โล่'].sort());
    }
  });

  it('takes any word of the language with fewer known ones, without repeats or the right meaning', () => {
    const card = withMeaning('竜', ' มังกร ');
    const pool = [
      card,
      known({ term: '剣', meaning: 'ดาบ' }),
      withMeaning('龍', 'มังกร'),
      withMeaning('刀', 'ดาบ'),
      withMeaning('村', '  '),
    ];
    const item = choiceItem(card, pool, seededRandom(3))!;
    expect(item.payload).toMatchObject({ term: '竜', correct: 'มังกร' });
    expect([...(item.payload as { choices: string[] }).choices].sort()).toEqual(['ดาบ', 'มังกร'].sort());
  });

  it('gives no item when every other word of its language means the same', () => {
    const card = withMeaning('竜', 'มังกร');
    expect(
      choiceItem(
        card,
        [card, withMeaning('龍', 'มังกร'), withMeaning('dragon', 'ดาบ', { lang: 'en' })],
        seededRandom(1),
      ),
    ).toBeNull();
  });
});

describe('fill in the blank', () => {
  const S: QuizSentence = {
    source_text: '竜が竜を見た。',
    translation: 'มังกรเห็นมังกร',
    target_word: ' 竜 ',
    source_lang: 'ja',
  };

  it('blanks the first occurrence of the word and offers known words beside it', () => {
    const item = clozeItem(S, new Set(['剣', '城', '竜', '村', '']), seededRandom(2))!;
    expect(item.type).toBe('cloze');
    expect(item.payload).toMatchObject({
      lang: 'ja',
      prompt: '____が竜を見た。',
      translation: 'มังกรเห็นมังกร',
      correct: '竜',
    });
    const choices = (item.payload as { choices: string[] }).choices;
    expect(choices).toHaveLength(4);
    expect(choices.filter((c) => c === '竜')).toHaveLength(1);
    expect(choices).not.toContain('');
  });

  it.each([
    { name: 'a word missing from its text', sentence: { ...S, target_word: '剣' }, words: ['城'] },
    { name: 'an empty word', sentence: { ...S, target_word: '  ' }, words: ['城'] },
    { name: 'no known word to offer beside it', sentence: S, words: ['竜'] },
  ])('gives no item for $name', ({ sentence, words }) => {
    expect(clozeItem(sentence, new Set(words), seededRandom(1))).toBeNull();
  });

  it.each([
    [
      'the token, not the end of a longer word',
      'Start the art class now.',
      ['Start', 'the', 'art', 'class', 'now'],
      'art',
      'Start the ____ class now.',
      'en',
    ],
    ['a whole word without stored tokens', 'Start the art class now.', null, 'art', 'Start the ____ class now.', 'en'],
    [
      'a one-character token, not the end of a compound',
      '日本の本を読む',
      ['日本', 'の', '本', 'を', '読む'],
      '本',
      '日本の____を読む',
      'ja',
    ],
    [
      'the first token when the word comes twice',
      '竜が竜を見た。',
      ['竜', 'が', '竜', 'を', '見', 'た'],
      '竜',
      '____が竜を見た。',
      'ja',
    ],
  ])('blanks %s', (_what, text, tokens, word, prompt, lang) => {
    const sentence: QuizSentence = {
      source_text: text,
      translation: 't',
      target_word: word,
      source_lang: lang,
      tokens,
    };
    expect(clozeItem(sentence, new Set(['sword', '剣']), seededRandom(1))!.payload).toMatchObject({ prompt });
  });

  it('never offers a known word that only differs from the answer in case', () => {
    const en: QuizSentence = {
      source_text: 'The Dragon sleeps',
      translation: 'มังกรหลับ',
      target_word: 'Dragon',
      source_lang: 'en',
    };
    for (const seed of seeds) {
      const choices = (
        clozeItem(en, new Set(['dragon', 'sword']), seededRandom(seed))!.payload as { choices: string[] }
      ).choices;
      expect([...choices].sort()).toEqual(['Dragon', 'sword']);
    }
  });
});

describe('matching', () => {
  it('pairs at most five words with distinct meanings', () => {
    const group = [
      withMeaning('竜', 'มังกร'),
      withMeaning('龍', 'มังกร'),
      withMeaning('剣', 'ดาบ'),
      withMeaning('城', 'ปราสาท'),
      withMeaning('村', 'หมู่บ้าน'),
      withMeaning('王', 'ราชา'),
    ];
    for (const seed of seeds) {
      const built = matchingItem(group, seededRandom(seed))!;
      const pairs = (built.item.payload as { pairs: { term: string; meaning: string }[] }).pairs;
      expect(pairs).toHaveLength(5);
      expect(new Set(pairs.map((p) => p.meaning)).size).toBe(5);
      expect(built.used.map((c) => c.term)).toEqual(pairs.map((p) => p.term));
    }
  });

  it('takes the first language with four words, and none with fewer than four distinct pairs', () => {
    const ko = ['사람', '물', '불', '땅'].map((t, i) => withMeaning(t, `ko${i}`, { lang: 'ko' }));
    const ja = [withMeaning('竜', 'a'), withMeaning('剣', 'b'), withMeaning('城', 'c')];
    expect((matchingItem([...ja, ...ko], seededRandom(1))!.item.payload as { lang: string }).lang).toBe('ko');
    const sameMeaning = [
      withMeaning('竜', 'a'),
      withMeaning('龍', 'a'),
      withMeaning('剣', 'b'),
      withMeaning('城', 'c'),
    ];
    expect(matchingItem(sameMeaning, seededRandom(1))).toBeNull();
  });
});

describe('an exercise', () => {
  const knownWords = () => new Set<string>();

  it('with three cards and no sentences holds only choices with at most two wrong ones', () => {
    const cards = [withMeaning('竜', 'มังกร'), withMeaning('剣', 'ดาบ'), withMeaning('城', 'ปราสาท')];
    for (const seed of seeds) {
      const items = buildQuizItems({ cards, sentences: [], knownWords, lang: null, random: seededRandom(seed) });
      expect(items.length).toBeLessThanOrEqual(3);
      for (const item of items) {
        expect(item.type).toBe('mc');
        expect((item.payload as { choices: string[] }).choices.length).toBeLessThanOrEqual(3);
      }
      // Each card is asked at most once.
      expect(new Set(items.map((i) => (i.payload as { term: string }).term)).size).toBe(items.length);
    }
  });

  it('uses every card and sentence at most once and keeps to the chosen language', () => {
    const cards = [
      ...['竜', '剣', '城', '村', '王', '塔', '森', '海'].map((t, i) => withMeaning(t, `m${i}`)),
      ...['dragon', 'sword', 'castle', 'tower'].map((t, i) => withMeaning(t, `e${i}`, { lang: 'en' })),
    ];
    const sentences: QuizSentence[] = [
      { source_text: '竜が来た', translation: 'มังกรมา', target_word: '竜', source_lang: 'ja' },
      { source_text: 'The sword', translation: 'ดาบ', target_word: 'sword', source_lang: 'en' },
    ];
    for (const seed of seeds) {
      const items = buildQuizItems({
        cards,
        sentences,
        knownWords: () => new Set(['剣', '城', 'tower']),
        lang: 'ja',
        random: seededRandom(seed),
      });
      expect(items.length).toBeGreaterThan(0);
      expect(items.length).toBeLessThanOrEqual(QUIZ_ATTEMPTS);
      const asked: string[] = [];
      for (const item of items) {
        expect(item.payload.lang).toBe('ja');
        if (item.type === 'mc') asked.push(item.payload.term);
        if (item.type === 'matching') asked.push(...item.payload.pairs.map((p) => p.term));
      }
      expect(new Set(asked).size).toBe(asked.length);
      expect(items.filter((i) => i.type === 'cloze').length).toBeLessThanOrEqual(1);
    }
  });

  it('is the same for the same seed', () => {
    const cards = ['竜', '剣', '城', '村', '王'].map((t, i) => withMeaning(t, `m${i}`));
    const build = () => buildQuizItems({ cards, sentences: [], knownWords, lang: null, random: seededRandom(11) });
    expect(build()).toEqual(build());
  });

  it('shows the empty view when all twelve tries give nothing', async () => {
    const vocabulary = createVocabularyStore({
      client: null,
      host: createFakeHost({ label: 'main' }).host,
      storage: memoryStorage(),
    });
    // Meanings, but all alike: no choice item, no matching, and no sentences.
    vocabulary.setState({ cards: ['竜', '龍', '剣'].map((t) => withMeaning(t, 'มังกร')) });
    const store = createQuizStore({ client: null, vocabulary, random: seededRandom(4) });
    await store.getState().start();
    expect(store.getState()).toMatchObject({ status: 'empty', items: [] });
  });

  it('counts the answers and ends after the last item', () => {
    const store = createQuizStore({ client: null, random: seededRandom(1) });
    const item = {
      type: 'mc',
      payload: { term: 'a', lang: 'ja', reading: null, correct: 'x', choices: ['x', 'y'] },
    } as QuizItem;
    store.setState({ status: 'playing', items: [item, item], index: 0, correct: 0 });
    store.getState().answer(true);
    expect(store.getState()).toMatchObject({ index: 1, correct: 1, status: 'playing' });
    store.getState().answer(false);
    expect(store.getState()).toMatchObject({ index: 2, correct: 1, status: 'done' });
    store.getState().reset();
    expect(store.getState()).toMatchObject({ status: 'idle', items: [], index: 0, correct: 0, lang: null });
  });
});
