import { afterEach, describe, expect, it } from 'vitest';
import {
  disablePlatformSegmenterForTests,
  isContentWord,
  isJunkWord,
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
    ['  a  b\n\tc ', 'en', 'a b c'],
    ['안녕  하세요', 'ko', '안녕 하세요'],
    ['x  y', 'th', 'x y'],
  ])('normalizeLine(%j, %s) = %j', (text, lang, out) => expect(normalizeLine(text, lang)).toBe(out));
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
const content = (segs: { normalized: string; isContent: boolean }[]) => segs.filter((s) => s.isContent).map((s) => s.normalized);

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

describe('uniqueContentWords', () => {
  const word = (i: number) => 'w' + String.fromCharCode(97 + Math.floor(i / 26)) + String.fromCharCode(97 + (i % 26)) + 'x';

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
