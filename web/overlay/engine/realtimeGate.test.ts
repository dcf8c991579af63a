import { describe, expect, it } from 'vitest';
import {
  isReadableLine,
  withGameDots,
  withoutEdgeGlyphs,
  withoutFleckOverName,
  withoutKanaStreaks,
  withoutStrayLines,
  withoutTrailingFleck,
} from './realtimeGate';

describe('isReadableLine', () => {
  // What the recognizer made of sprites, the box's frame, particles and the quick menu.
  it.each([
    ['ja', 'ーーリーーーーす』0 1しプーにゃ、', 'strokes and digits among kana'],
    ['ja', ':を^パーめ-', 'symbols'],
    ['ja', 'Hyg Sts Prefs', 'another script'],
    ['ja', 'ニ一ー一ニー一二', 'strokes only'],
    ['en', 'ane EEE iL re', 'no words'],
    ['en', 'MEFS . ‘ 4 ‘ . v ! - - —_ — ~——_ co 8 Um', 'strokes and flecks'],
    ['en', 'シルビーあのさ', 'another script'],
    ['ko', '가||==//~~나', 'strokes'],
    ['ko', '가#나다', 'a symbol inside a word'],
    ['zh-Hans', 'the quick menu', 'another script'],
    ['zh-Hant', '我——_|——|他', 'strokes'],
    ['en', '.-_~', 'no letter'],
    ['ja', 'ap', 'a name box read in another script'],
    ['ja', '3', 'a digit alone'],
    ['ja', 'ヒストリーセープブプQセーブ誰定', 'a Latin letter among katakana'],
    ['ja', 'ヒストリー オ セーブ Q セーブ', 'a Latin letter among katakana, with blanks as read'],
    ['ko', '4', 'a digit alone'],
    ['zh-Hans', '一一', 'strokes alone'],
    ['zh-Hans', '-一', 'strokes alone'],
    ['en', 'e', 'one letter alone'],
    ['en', 'a.', 'one letter alone'],
  ])('%s %s is not text (%s)', (lang, line) => {
    expect(isReadableLine(line, lang)).toBe(false);
  });

  // Lines as the games write them, with their marks, dashes, names and the odd foreign word.
  it.each([
    ['ja', 'ーーそれはある人に…'],
    ['ja', '……えっと……君は……'],
    ['ja', '僕PCやコンソールのゲームが好きなんだ。'],
    ['ja', 'シルビー'],
    ['ja', 'うん'],
    ['ja', '僕'],
    ['ja', '「ねえ、あの橋の向こうに何か見えない？」'],
    ['ja', 'スーパーマーケットのセール・・・'],
    ['en', 'Hmm... I see.'],
    ['en', 'Why try? Shh, psst!'],
    ['en', "I— I don't know, maybe 20 or 30 of them."],
    ['en', 'Sylvie'],
    ['en', 'Me'],
    ['en', 'No'],
    ['ko', '안녕하세요, 선배! 오늘은 3시에 만나요.'],
    ['zh-Hans', '你好，今天下午三点见。'],
    ['zh-Hant', '「我們走吧——」'],
    // Traditional Chinese under the one Chinese choice the overlay sends ("zh").
    ['zh', '「妳說的那個遊戲，我們一起做吧。」'],
    ['zh', '這樣啊……'],
    ['zh', '嗯'],
    ['zh', '沉默'],
    ['zh', '希爾維'],
    // One glyph of a long line read as a Latin letter.
    ['ja', '何年にも渡oてたくさんのゲームを作り、多くのファンにも恵まれた。'],
  ])('%s %s is text', (lang, line) => {
    expect(isReadableLine(line, lang)).toBe(true);
  });
});

describe('withoutStrayLines', () => {
  it.each([
    [['う、うん……', 'に', 'と'], ['う、うん……']],
    [['と大学から出ると、そこに彼女がいた。', '中'], ['と大学から出ると、そこに彼女がいた。']],
    [
      ['シルビー', 'こんにちは、授業は?', 'ウー'],
      ['シルビー', 'こんにちは、授業は?'],
    ],
    // A name box as short as a glyph stays above the line; a short line alone is the line.
    [
      ['僕', 'ねえ……えっと'],
      ['僕', 'ねえ……えっと'],
    ],
    [
      ['僕', 'うん'],
      ['僕', 'うん'],
    ],
    [['あ'], ['あ']],
    [
      ['실비', '좋아!', '수'],
      ['실비', '좋아!'],
    ],
    [
      ['실비', '응'],
      ['실비', '응'],
    ],
    [
      ['僕', 'あ'],
      ['僕', 'あ'],
    ],
    // The last glyph of a line wrapped onto a line of its own, its full stop lost.
    [
      ['在我们还是孩子的时候，我们经常在这些草地上玩要，所以这里充满了回', '了'],
      ['在我们还是孩子的时候，我们经常在这些草地上玩要，所以这里充满了回', '了'],
    ],
  ])('%j → %j', (lines, kept) => {
    expect(withoutStrayLines(lines)).toEqual(kept);
  });
});

describe('withoutTrailingFleck', () => {
  it.each([
    ['zh-Hans', '啊？于', '啊？'],
    ['zh-Hans', '知道，我知道。本人', '知道，我知道。'],
    ['zh-Hans', '有一天……-', '有一天……'],
    ['zh-Hans', '挺好……-兰', '挺好……'],
    [
      'ko',
      '하지만 최근에... 나는 내가 무언가를 더 원한다는 걸 느껴. 소',
      '하지만 최근에... 나는 내가 무언가를 더 원한다는 걸 느껴.',
    ],
    [
      'en',
      "I've had a lot of other thoughts on my mind...thoughts that culminate in a question. a",
      "I've had a lot of other thoughts on my mind...thoughts that culminate in a question.",
    ],
    // What the game wrote after its sentence stays.
    ['ja', 'はい。うん', 'はい。うん'],
    ['ja', '「はい」', '「はい」'],
    ['zh-Hans', '我们走吧。好吗？', '我们走吧。好吗？'],
    ['ko', '좋아. 가자', '좋아. 가자'],
    ['en', 'Wait. I', 'Wait.'],
    ['en', 'I know, I know.', 'I know, I know.'],
    ['en', 'Umm... Will you...', 'Umm... Will you...'],
  ])('%s %s → %s', (lang, text, out) => {
    expect(withoutTrailingFleck(text, lang)).toBe(out);
  });
});

describe('withoutEdgeGlyphs', () => {
  it.each([
    ['ja', 'だから、私と結婚しう4', 'だから、私と結婚しう'],
    ['ja', 'そしてある日のこと3', 'そしてある日のこと'],
    ['ja', 'そしてある日のこと う 4', 'そしてある日のこと う'],
    ['ja', 'なんだって2? ? ?', 'なんだって? ? ?'],
    ['ja', 'えっ2！！', 'えっ！！'],
    ['ja', '第3章', '第3章'],
    ['ja', 'あと3?', 'あと3?'],
    ['ja', '午後3時', '午後3時'],
    ['en', 'Level 10', 'Level 10'],
    ['ko', '레벨3', '레벨3'],
  ])('%s %s → %s', (lang, line, kept) => {
    expect(withoutEdgeGlyphs(line, lang)).toBe(kept);
  });
});

describe('withoutKanaStreaks', () => {
  it.each([
    [
      ['僕', 'う、うん……', 'ェランーンージーンー'],
      ['僕', 'う、うん……'],
    ],
    // A word wrapped where a small kana begins the next line of the box.
    [
      ['ねぇ……え', 'っと、あのさ。'],
      ['ねぇ……え', 'っと、あのさ。'],
    ],
    // What the box shows begins with no small kana: one there is a fleck of its edge.
    [['っデう、うん……'], ['デう、うん……']],
    [
      ['ッ 僕', 'ねぇ……えっと'],
      ['僕', 'ねぇ……えっと'],
    ],
    // A gasp of small kana alone is the line.
    [['っ！'], ['っ！']],
  ])('%j → %j', (lines, kept) => {
    expect(withoutKanaStreaks(lines, 'ja')).toEqual(kept);
  });
});

describe('withoutFleckOverName', () => {
  it.each([
    [
      ['시', '실비', '그렇다면 게임북같은 거야?'],
      ['실비', '그렇다면 게임북같은 거야?'],
    ],
    // A one-glyph name over a short line of dialogue, and over a line that wrapped.
    [
      ['僕', 'シルビー...'],
      ['僕', 'シルビー...'],
    ],
    [
      ['僕', 'えっと。', 'それで？'],
      ['僕', 'えっと。', 'それで？'],
    ],
    [
      ['나', '음, 그러니까', '내일 보자.'],
      ['나', '음, 그러니까', '내일 보자.'],
    ],
  ])('%j → %j', (lines, out) => {
    expect(withoutFleckOverName(lines)).toEqual(out);
  });
});

describe('withGameDots', () => {
  it.each([
    ['ko', '음.… 너 말야.…', '음... 너 말야...'],
    ['ko', '하지만 최근에….', '하지만 최근에...'],
    ['ko', '괜찮았어…', '괜찮았어...'],
    ['en', 'Well... I see.', 'Well... I see.'],
    ['en', 'Wait…', 'Wait…'],
    ['ja', 'えっと….', 'えっと….'],
  ])('%s %s → %s', (lang, line, out) => {
    expect(withGameDots(line, lang)).toBe(out);
  });
});
