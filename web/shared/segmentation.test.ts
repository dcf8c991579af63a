import { afterEach, describe, expect, it } from 'vitest';
import {
  disablePlatformSegmenterForTests,
  isContentWord,
  isJunkWord,
  joinLines,
  normalizeLine,
  normalizeWord,
  segmentWords,
  splitSentences,
  uniqueContentWords,
} from './segmentation';

afterEach(() => disablePlatformSegmenterForTests(false));

describe('normalizing', () => {
  it.each([
    ['  Hello ', 'en', 'hello'],
    ['  Hello ', 'ja', 'Hello'],
    ['ÉCOLE', 'en', 'école'],
    ['学校', 'zh-Hans', '学校'],
  ])('normalizeWord(%j, %s) = %j', (word, lang, out) => expect(normalizeWord(word, lang)).toBe(out));

  it.each([
    ['  今日は\u3000 晴れ ', 'ja', '今日は晴れ'],
    [' 你 好\t吗 ', 'zh-Hans', '你好吗'],
    [' 你 好 ', 'zh', '你好'],
    ['ドラゴンが現れた。\nThe dragon  appeared!', 'ja', 'ドラゴンが現れた。The dragon appeared!'],
    ['HP 120 / 150 回復', 'ja', 'HP 120/150回復'],
    ['第 7 天  21:36', 'zh-Hans', '第7天21:36'],
    ['  a  b\n\tc ', 'en', 'a b c'],
    ['안녕  하세요', 'ko', '안녕 하세요'],
    ['x  y', 'th', 'x y'],
  ])('normalizeLine(%j, %s) = %j', (text, lang, out) => expect(normalizeLine(text, lang)).toBe(out));

  it('keeps the words of a Latin line inside a Japanese reading apart', () => {
    const words = segmentWords('ドラゴンが現れた。\nThe dragon appeared!', 'ja').filter((w) => w.isContent);
    expect(words.map((w) => w.text)).toEqual(expect.arrayContaining(['ドラゴン', 'dragon', 'appeared']));
  });
});

describe('isContentWord', () => {
  it.each([
    ['the', 'en', false],
    ['is', 'en', false],
    ['ox', 'en', false],
    ['apple', 'en', true],
    ['', 'en', false],
    ['1234', 'en', false],
    ['a'.repeat(40), 'en', true],
    ['a'.repeat(41), 'en', false],
    ['です', 'ja', false],
    ['猫', 'ja', true],
    ['我们', 'zh', false],
    ['学校', 'zh', true],
    ['에서', 'ko', false],
    ['학교', 'ko', true],
    ['ok', 'th', true],
  ])('%j in %s -> %s', (word, lang, out) => expect(isContentWord(word, lang)).toBe(out));
});

const texts = (segs: { text: string }[]) => segs.map((s) => s.text);
const content = (segs: { normalized: string; isContent: boolean }[]) =>
  segs.filter((s) => s.isContent).map((s) => s.normalized);

describe('segmentWords', () => {
  it('marks content words of an English line and keeps every piece', () => {
    const segs = segmentWords('The Cat sat on a mat.', 'en');
    expect(texts(segs).join('')).toBe('The Cat sat on a mat.');
    expect(content(segs)).toEqual(['cat', 'sat', 'mat']);
  });

  it('ignores spaces inside a Japanese line', () => {
    const plain = segmentWords('猫が好きです。', 'ja');
    const spaced = segmentWords('猫 が 好き です 。', 'ja');
    expect(spaced).toEqual(plain);
    expect(texts(plain).join('')).toBe('猫が好きです。');
    expect(plain.find((s) => s.text === '。')?.isContent).toBe(false);
  });

  it('treats zh-Hans as Chinese', () => {
    const segs = segmentWords('我 们 去 学校', 'zh-Hans');
    expect(texts(segs).join('')).toBe('我们去学校');
  });

  it('falls back to whitespace pieces without a platform segmenter', () => {
    disablePlatformSegmenterForTests(true);
    expect(segmentWords('Hello,  the world', 'en')).toEqual([
      { text: 'Hello,', normalized: 'hello,', isContent: true },
      { text: '  ', normalized: '', isContent: false },
      { text: 'the', normalized: 'the', isContent: false },
      { text: ' ', normalized: '', isContent: false },
      { text: 'world', normalized: 'world', isContent: true },
    ]);
  });
});

describe('Japanese and Korean words', () => {
  // A lexicon of a few words, as a player's known words or a graded list would give them.
  const ja = new Set([
    '目',
    '覚ます',
    '霧',
    '森',
    '入口',
    '使う',
    '立つ',
    '行く',
    '見る',
    '食べる',
    '読む',
    '待つ',
    '強い',
    '来る',
    '勉強',
  ]);
  const ko = new Set([
    '숲',
    '입구',
    '여기',
    '깨어나다',
    '보다',
    '춥다',
    '서두르다',
    '모르다',
    '사이',
    '가을',
    '먹다',
    '듣다',
  ]);

  it.each([
    ['kanji with okurigana, a particle apart', '目を覚ました', ['目', '覚ます']],
    ['a particle never glued to the next word', '霧の森の入り口よ', ['霧', '森', '入口']],
    ['a katakana run stays whole', 'ポーションを使いますか', ['ポーション', '使う']],
    ['a compound ending in a known verb', '旅立った', ['旅立つ']],
    ['a negative in a contraction', '行かなきゃ', ['行く']],
    ['a desire in the past', '見たかった', ['見る']],
    ['potential and negative', '食べられない', ['食べる']],
    ['te-form with いる, voiced', '読んでいる', ['読む']],
    ['te-form with its own contraction', '待ってて', ['待つ']],
    ['an adjective with すぎる', '強すぎる', ['強い']],
    ['a te-form before a final particle', '来てね', ['来る']],
    ['する after a compound stands apart', '勉強しました', ['勉強']],
    ['an unknown kanji compound stays whole', '宝箱を開けた', ['宝箱', '開ける']],
  ])('ja: %s', (_, text, words) => {
    const segs = segmentWords(text, 'ja', ja);
    expect(texts(segs).join('')).toBe(text);
    expect(content(segs)).toEqual(words);
  });

  it('keeps a kanji the lexicon lacks a content word, so a line with it is never taken as all known', () => {
    expect(content(segmentWords('猫が好き', 'ja', new Set(['好き'])))).toEqual(['猫', '好き']);
  });

  it('cuts Japanese into whole words without a lexicon or a platform segmenter too', () => {
    disablePlatformSegmenterForTests(true);
    expect(content(segmentWords('やっと目を覚ましたのね。ポーションを使いますか？', 'ja'))).toEqual([
      '目',
      '覚ます',
      'ポーション',
      '使う',
    ]);
  });

  it.each([
    ['a noun with a particle', '숲의', ko, '숲'],
    ['a noun with the copula', '입구야', ko, '입구'],
    ['a noun with a topic particle, not a verb form', '여기는', ko, '여기'],
    ['a past ending with 구나', '깨어났구나', ko, '깨어나다'],
    ['a contracted vowel in the past', '봤어', ko, '보다'],
    ['ㅂ-irregular', '추워', ko, '춥다'],
    ['르-irregular', '서둘러', ko, '서두르다'],
    ['르-irregular, 몰라', '몰라', ko, '모르다'],
    ['ㄷ-irregular', '들었어', ko, '듣다'],
    ['the longest known stem', '사이에', ko, '사이'],
    ['a noun ending like a particle stays whole', '가을', ko, '가을'],
    ['하다 alone', '해', ko, '하다'],
    ['no lexicon: a particle that hardly ends a noun goes', '여기는', undefined, '여기'],
    ['no lexicon: a noun that ends like a particle stays', '마을', undefined, '마을'],
    ['no lexicon: a verb stays as read', '깨어났구나', undefined, '깨어났구나'],
  ])('ko: %s', (_, word, lexicon, form) => {
    const segs = segmentWords(`${word}.`, 'ko', lexicon);
    expect(texts(segs).join('')).toBe(`${word}.`);
    expect(segs[0]).toMatchObject({ text: word, normalized: form });
  });

  it('a Korean stem that is a stop word is no content word', () => {
    expect(content(segmentWords('숲에 있었어', 'ko', ko))).toEqual(['숲']);
  });
});

describe('uniqueContentWords', () => {
  const word = (i: number) =>
    'w' + String.fromCharCode(97 + Math.floor(i / 26)) + String.fromCharCode(97 + (i % 26)) + 'x';

  it('answers the first 60 distinct content words in order', () => {
    const all = Array.from({ length: 70 }, (_, i) => word(i));
    expect(uniqueContentWords(all.join(' '), 'en')).toEqual(all.slice(0, 60));
  });

  it('collapses repeats after normalizing', () => {
    expect(uniqueContentWords('Apple apple APPLE pear the', 'en')).toEqual(['apple', 'pear']);
  });
});

describe('isJunkWord', () => {
  it.each([
    ['', 'en', true],
    ['ああ', 'ja', true],
    ['あ', 'ja', true],
    ['ー', 'ja', true],
    ['ㄱ', 'ko', true],
    ['ᄀ', 'ko', true],
    ["don't", 'en', false],
    ['gym', 'en', false],
    ['brrt', 'en', true],
    ['ab', 'en', true],
    ['abc1', 'en', true],
    ['a-b', 'en', true],
    ['日本', 'ja', false],
    ['ねこ', 'ja', false],
    ['hello', 'ja', true],
    ['hello', 'zh-Hans', true],
    ['学校', 'zh-Hans', false],
    ['한국', 'ko', false],
    ['abc', 'ko', true],
    // One astral Han character is one character; two of it are a repeat.
    ['𠀋', 'zh-Hans', false],
    ['𠀋𠀋', 'zh-Hans', true],
    ['𠀋𠀋', 'ja', true],
    ['ok', 'th', false],
    ['٣', 'th', true],
  ])('%j in %s -> %s', (w, lang, out) => expect(isJunkWord(w, lang)).toBe(out));
});

describe('joinLines', () => {
  it.each([
    ['a Japanese line that wrapped', 'ストーリー\nを作った', 'ja', 'ストーリーを作った'],
    ['Chinese, with blanks the reading left at the break', '我们一起 \r\n 去吧', 'zh-Hans', '我们一起去吧'],
    ['a figure meeting Latin letters at a Japanese break', 'HP 120\nMP 30', 'ja', 'HP 120 MP 30'],
    ['a blank inside a Japanese line stays', 'ＨＰ が 少ない\nです', 'ja', 'ＨＰ が 少ないです'],
    ['English', "The door\nwon't open", 'en', "The door won't open"],
    ['Korean keeps its spacing', '문이\n열리지 않아', 'ko', '문이 열리지 않아'],
    ['empty lines between', '\n一行目\n\n二行目\n', 'ja', '一行目二行目'],
    ['nothing', '', 'ja', ''],
  ])('%s', (_what, text, lang, joined) => expect(joinLines(text, lang)).toBe(joined));
});

describe('splitSentences', () => {
  it('joins an English line that does not end a sentence with the next one', () => {
    expect(splitSentences('I went to the\nstore today.', 'en')).toEqual(['I went to the store today.']);
  });

  it('keeps Japanese lines apart after a full stop and joins them without a blank otherwise', () => {
    expect(splitSentences('今日は晴れ。\r\n明日は雨', 'ja')).toEqual(['今日は晴れ。', '明日は雨']);
    expect(splitSentences('今日は\n晴れ', 'ja')).toEqual(['今日は晴れ']);
  });

  it('splits one line into its sentences and drops empty lines', () => {
    expect(splitSentences('\n  Hi there.  How are you?\n\n', 'en')).toEqual(['Hi there.', 'How are you?']);
  });

  it('keeps a whole line without a platform segmenter', () => {
    disablePlatformSegmenterForTests(true);
    expect(splitSentences('Hi there. How are you?', 'en')).toEqual(['Hi there. How are you?']);
  });

  it('answers nothing for blank text', () => {
    expect(splitSentences(' \n \n', 'en')).toEqual([]);
  });
});
