import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isButtonRow, letters, SceneLines, withGameMarks, withoutFlecks } from './realtimeScene';
import { normalizedDistance } from './text';
import { makeHarness, REGION, type Harness } from '../testing/controllerHarness';

let h: Harness;
let calls: string[];

beforeEach(async () => {
  vi.useFakeTimers();
  calls = [];
  h = makeHarness({ ocrLangs: ['ja', 'en-US'] });
  h.fake.handle('translate_text', (args) => {
    calls.push(String(args.text));
    return {
      text: `T(${String(args.text)})`,
      provider: 'backend',
      cached: false,
      source_lang: 'ja',
      target_lang: 'th',
    };
  });
  await h.settle();
  h.ctl.store.setState({ region: { ...REGION } });
});

afterEach(() => {
  h.stop();
  vi.useRealTimers();
});

let poll = 0;
/** One poll of the host loop, 400 ms after the one before: a frame read, or one found unchanged. */
async function pollFrame(text: string | null) {
  if (text !== null) h.fake.dispatch('ol://realtime-ocr', { text });
  h.fake.dispatch('ol://realtime-stats', { poll: ++poll, skip: 0, ocr: poll, distance: 0, changed: text !== null });
  await vi.advanceTimersByTimeAsync(400);
}

interface Entry {
  name?: string;
  line: string;
}

interface Scene {
  name: string;
  lang: string;
  entries: Entry[];
  /** What the reading shows beside the dialogue at poll i: the game's own lines, flecks. */
  around(i: number): {
    above?: string;
    below?: string;
    flecks?: string;
    apart?: string;
    against?: string;
    noName?: boolean;
  };
  /** The line as read at poll i: a glyph of it may come out wrong. */
  misread?: (line: string, i: number) => string;
  /** The frames read while the text stays: every poll (particles), or none (a still box). */
  restless: boolean;
}

const EN_BUTTONS = 'Back History Skip Auto Save Q.Save Q.Load Prefs';
const JA_BUTTONS = [
  '戻る 履歴 スキップ オート セーブ Q.セーブ Q.ロード 設定',
  '戻る 履歴 スキップ オート セーブ Qセーブ Q.ロード 設定',
];
const FLECKS = ['・', 'ー', '。', '.', ',', '、', '"', ''];

const scenes: Scene[] = [
  {
    name: 'English, the button row under the text',
    lang: 'en',
    entries: [
      { line: 'I woke up late again this morning.' },
      { line: 'Sure!' },
      { line: 'The bus had already left when I got to the stop' },
      { line: 'Ok' },
      { line: 'So I walked all the way to school in the rain.' },
    ],
    around: () => ({ below: EN_BUTTONS }),
    restless: false,
  },
  {
    name: 'Japanese, a name box above and the button row read a little differently each time',
    lang: 'ja',
    entries: [
      { name: 'シルヴィ', line: 'やっと目を覚ましたのね。' },
      { name: 'シルヴィ', line: '沈黙' },
      { name: '私', line: '今日は晴れていて気持ちがいい' },
      { name: '私', line: 'うん' },
      { name: 'シルヴィ', line: '一緒に湖まで歩いていこうよ。' },
    ],
    around: (i) => ({ below: JA_BUTTONS[i % 2] }),
    restless: true,
  },
  {
    name: 'English, snow falling over the box read as flecks',
    lang: 'en',
    entries: [
      { line: 'The snow kept falling on the quiet village' },
      { line: 'Nobody went outside that night.' },
      { line: 'Hm' },
    ],
    around: (i) => ({ flecks: FLECKS[i % FLECKS.length], below: i % 3 ? FLECKS[(i * 5) % FLECKS.length] : undefined }),
    restless: true,
  },
  {
    name: 'Japanese, snow read as marks set apart from the line and as dots against it, the name box read in every other frame',
    lang: 'ja',
    entries: [
      { name: 'アオイ', line: 'ねえ、あの橋の向こうに何か見えない' },
      { name: 'レン', line: '沈黙' },
      { name: 'アオイ', line: 'うん' },
      { name: 'レン', line: 'あれは村の灯りだ、もうすぐ着くよ。' },
    ],
    around: (i) => ({
      apart: ['。', 'ーー .', '・', '」'][i % 4],
      against: ['', '.', '・-', ''][i % 4],
      noName: i % 2 === 1,
    }),
    restless: true,
  },
  {
    name: 'Japanese, hard-edged scenery behind the box: every frame read, a glyph misread in some',
    lang: 'ja',
    entries: [
      { name: 'レン', line: '地図によると、この先に古い橋がある。' },
      { name: 'アオイ', line: '急ぎましょう、雨が強くなってきた' },
      { name: 'レン', line: '橋の向こうに村の灯りが見えてきた' },
    ],
    // Some frames read the stripes themselves as a row of lone glyphs under the text.
    around: (i) => ({ below: ['', '| 硬 画 画 男 画 画 画面 画', 'ーーニニニーニニニニニニニニ'][i % 3] }),
    misread: (line, i) => {
      const chars = Array.from(line);
      // Some frames misread a glyph, others read a stray one where an edge of the scenery
      // meets the text.
      if (i % 3 === 1 && chars.length > 8) chars[(i * 7) % chars.length] = '十';
      if (i % 3 === 2) chars.unshift('プ');
      return chars.join('');
    },
    restless: true,
  },
];

/** A reading as the host sends it: the lines top down, joined by line feeds. */
function reading(scene: Scene, i: number, entry: Entry, typed: string): string {
  const a = scene.around(i);
  const space = scene.lang === 'ja' ? '' : ' ';
  const line = scene.misread && typed === entry.line ? scene.misread(typed, i) : typed;
  const said = `${a.flecks ?? ''}${a.flecks ? space : ''}${line}${a.against ?? ''}${a.apart ? `   ${a.apart}` : ''}`;
  const lines = [a.noName ? undefined : entry.name, a.above, said, a.below];
  return lines.filter((l): l is string => l !== undefined && l !== '').join('\n');
}

describe("the game's own lines and flecks in the marked region", () => {
  it.each(scenes)('$name: every line is sent alone, once', async (scene) => {
    h.ctl.store.setState({ sourceLang: scene.lang });
    await h.settle();
    h.ctl.toggleRealtime();
    await h.settle();
    let i = 0;
    for (const entry of scene.entries) {
      // Typed out at 20 characters a second (8 a poll), then shown for 4 s.
      const steps = Math.ceil(entry.line.length / 8);
      for (let s = 1; s <= steps; s++)
        await pollFrame(reading(scene, i++, entry, entry.line.slice(0, Math.ceil((entry.line.length * s) / steps))));
      for (let k = 0; k < 10; k++) await pollFrame(scene.restless ? reading(scene, i++, entry, entry.line) : null);
    }
    const squash = (s: string) => s.replace(/\s+/g, '');
    // The first entry may carry the game's lines: nothing has shown them to stay put yet.
    const [first, ...rest] = calls;
    expect(squash(first)).toContain(squash(scene.entries[0].line));
    // A speaker's name may come with the line or not; nothing else may, but for a glyph
    // misread.
    expect(rest).toHaveLength(scene.entries.length - 1);
    rest.forEach((c, k) => {
      const e = scene.entries[k + 1];
      const off = Math.min(
        ...[e.line, `${e.name ?? ''}${e.line}`].map((t) => normalizedDistance(letters(t), letters(c))),
      );
      expect(off, `${c} for ${e.line}`).toBeLessThanOrEqual(scene.misread ? 0.1 : 0);
    });
  });
});

describe('letters', () => {
  it.each([
    ['Hello, world!', 'helloworld'],
    ['ーーヒストリー・ー「セーブ', 'ヒストリセブ'],
    ['。、・…', ''],
    ['Q.Save 2', 'qsave2'],
  ])('%s → %s', (text, key) => {
    expect(letters(text)).toBe(key);
  });
});

describe('a line without flecks', () => {
  it.each([
    ['.  地図によると、この先に古い橋がある。   ーー .', '地図によると、この先に古い橋がある。'],
    ['ありがとう、 ・ 朝一番に ・ ー ・ 出発しよう。', 'ありがとう、 ・ 朝一番に ・ ー ・ 出発しよう。'],
    ['- I am a man, I said. -', 'I am a man, I said.'],
    ['| 硬 画 画 男 画 画 画面 画', ''],
    ['ーーニニニーニニニニニニニニ', ''],
    ['|画画画男男画画男画画男画男画画画男画画男画画男画画画', ''],
    ['ーーーニーニーーニーーニーーニーーニーーーーーーーーーーー一', ''],
    ['ははははは、はははは', 'ははははは、はははは'],
    ['あああああああ、いや', 'あああああああ、いや'],
    ['AAAAAAAAAAAAAAAAAAAH!', 'AAAAAAAAAAAAAAAAAAAH!'],
    ['レーリーニニニニニニニニニニニニニニニニニニニニニーニーーー', ''],
    ['面画画画画画画画画画画画面男画画画面画画画画画画画', ''],
    ['一二三四五六七八九十、十一十二十三十四十五', '一二三四五六七八九十、十一十二十三十四十五'],
    ['ははは', 'ははは'],
    ['・ ー 。', ''],
    ['ねえ、あの橋の向こうに何か見えない ?  ・ ー', 'ねえ、あの橋の向こうに何か見えない ?'],
    [") ss    It's a question that I've been meaning to ask.", "It's a question that I've been meaning to ask."],
    ["= i        It's a question", "It's a question"],
    ['地図によると、この先に古い橋がある。     ノ', '地図によると、この先に古い橋がある。'],
    ['Hey...   Umm...', 'Hey... Umm...'],
    ['Me   Of', 'Me Of'],
    ['What?     !!', 'What? !!'],
  ])('%s → %s', (line, out) => {
    expect(withoutFlecks(line)).toBe(out);
  });
});

describe('marks as the game wrote them', () => {
  it.each([
    ['え?', 'ja', 'え？'],
    ['本当!?', 'ja', '本当！？'],
    ['なんだって？??', 'ja', 'なんだって？？？'],
    ['なんだって? ? ?', 'ja', 'なんだって？ ？ ？'],
    ['ラーメン? OK?', 'ja', 'ラーメン？ OK?'],
    ['你好!', 'zh-Hans', '你好！'],
    ['Really?', 'ja', 'Really?'],
    ['え?', 'en', 'え?'],
  ])('%s (%s) → %s', (line, language, out) => {
    expect(withGameMarks(line, language)).toBe(out);
  });
});

describe('scene lines', () => {
  const B = 'Back History Skip Auto Save';
  it.each([
    {
      name: 'a row beside two unrelated lines is scenery',
      commits: [
        ['Good morning.', B],
        ['Where are we going?', B],
      ],
      then: ['Ok', B],
      dialogue: ['Ok'],
    },
    {
      name: 'a first line that stays while the second is typed is not',
      commits: [
        ['I looked outside.', B],
        ['I looked outside.', 'The snow had', B],
        ['I looked outside.', 'The snow had stopped.', B],
      ],
      then: ['I looked outside.', 'The snow had stopped.', B],
      dialogue: ['I looked outside.', 'The snow had stopped.', B],
    },
    {
      name: 'flecks read as a letter beside a line teach nothing',
      commits: [
        ['The snow kept falling.', 'a'],
        ['The snow kept falling.', '・x'],
        ['The snow kept falling.', 'ー'],
      ],
      then: ['The snow kept falling.'],
      dialogue: ['The snow kept falling.'],
    },
    {
      name: 'a row read a little differently is still the row',
      commits: [
        ['Good morning.', B],
        ['Where are we going?', 'Back Hist0ry Skip Auto Save'],
      ],
      then: ['Ok', 'Back History Skip Aut0 Save'],
      dialogue: ['Ok'],
    },
    {
      name: 'a line typed under another while the name box above it is read, misread and missed is not',
      commits: [
        ['アオゴイ', 'やっと目を覚ましたのね。'],
        ['アオゴイ', 'やっと目を覚ましたのね。よかった。'],
        ['やっと目を覚ましたのね。よかった。', '三日も眠っていたのよ、心配したわ。'],
        ['アッイ', 'やっと目を覚ましたのね。よかった。', '三日も眠っていたのよ、心配したわ。'],
      ],
      then: ['アオイ', 'やっと目を覚ましたのね。よかった。', '三日も眠っていたのよ、心配したわ。'],
      dialogue: ['アオイ', 'やっと目を覚ましたのね。よかった。', '三日も眠っていたのよ、心配したわ。'],
    },
    {
      name: 'a line under a name box misread another way in the next reading is not',
      commits: [
        ['アオゴイ', '窓の外を見て、星がとてもきれいよ。'],
        ['アッイ', '窓の外を見て、星がとてもきれいよ。', '明日はきっと晴れて歩きやすいわね。'],
      ],
      then: ['アオイ', '窓の外を見て、星がとてもきれいよ。', '明日はきっと晴れて歩きやすいわね。'],
      dialogue: ['アオイ', '窓の外を見て、星がとてもきれいよ。', '明日はきっと晴れて歩きやすいわね。'],
    },
    {
      name: 'a row under short lines is scenery',
      commits: [
        ['沈黙', B],
        ['はい', B],
      ],
      then: ['うん', B],
      dialogue: ['うん'],
    },
    {
      name: 'a row read alone in the empty box, then under a name box, then under a speaker and their line, is scenery',
      commits: [
        ['戻る 履歴 スキップ オート'],
        ['アオイ', '戻る 履歴 スキップ オート'],
        ['アオイ', 'ねえ、あの橋の', '戻る 履歴 スキップ オート'],
      ],
      then: ['アオイ', 'ねえ、あの橋の向こうに何か見えない？', '戻る 履歴 スキップ オート'],
      dialogue: ['アオイ', 'ねえ、あの橋の向こうに何か見えない？'],
    },
    {
      name: 'a row read alone in the empty box, then under a line whose name box was missed, is scenery',
      commits: [['戻る 履歴 スキップ オート'], ['ねえ、あの橋の向こうに何か見えない?', '戻る 履歴 スキップ オート']],
      then: ['レン', '沈黙', '戻る 履歴 スキップ オート'],
      dialogue: ['レン', '沈黙'],
    },
    {
      name: 'a line read alone while the name box was missed, then under it, is not',
      commits: [['ねえ、あの橋の向こうに何か見えない？'], ['アオイ', 'ねえ、あの橋の向こうに何か見えない？']],
      then: ['アオイ', 'ねえ、あの橋の向こうに何か見えない？'],
      dialogue: ['アオイ', 'ねえ、あの橋の向こうに何か見えない？'],
    },
    {
      name: 'a line read alone, then with the next line typed under it, is not',
      commits: [['I looked outside.'], ['I looked outside.', 'The snow had stopped.']],
      then: ['Someone said', 'I looked outside.', 'The snow had stopped.'],
      dialogue: ['Someone said', 'I looked outside.', 'The snow had stopped.'],
    },
    {
      name: 'the same short reply from the next speaker is theirs, not the scene',
      commits: [
        ['アオイ', 'ねえ、あの橋の向こうに何か見えない？'],
        ['レン', 'うん'],
        ['アオイ', 'うん'],
      ],
      then: ['レン', 'うん'],
      dialogue: ['レン', 'うん'],
    },
    {
      name: 'a short reply said in turn by two speakers, in English',
      commits: [
        ['Aoi', 'Are you coming with us tonight?'],
        ['Ren', 'Sure!'],
        ['Aoi', 'Sure!'],
      ],
      then: ['Ren', 'Sure!'],
      dialogue: ['Ren', 'Sure!'],
    },
    {
      name: 'the row read another way once the scenery behind the box changed is still the row',
      commits: [
        ['さて、エイリーン教授の授業は面白い。', 'ヒストリーセープQセーブき和1'],
        ['それはある人に問い掛けたい質問だった。', 'ヒストリーセープQセーブき和1'],
      ],
      then: ['彼女は素晴しい子だった。', 'ヒストリーオー|セープoOセーブ認定'],
      dialogue: ['彼女は素晴しい子だった。'],
    },
    {
      name: 'a line sharing a word with the row is not the row',
      commits: [
        ['さて、エイリーン教授の授業は面白い。', 'ヒストリーセープQセーブ'],
        ['それはある人に問い掛けたい質問だった。', 'ヒストリーセープQセーブ'],
      ],
      then: ['ヒストリーはありません。', 'ヒストリーセープQセーブ'],
      dialogue: ['ヒストリーはありません。'],
    },
    {
      name: 'an English line sharing letters with the row is not the row',
      commits: [
        ['Good morning.', 'History Save Q.Save Prefs'],
        ['Where are we going?', 'History Save Q.Save Prefs'],
      ],
      then: ['The dialogue history is empty.', 'History Gave O.Save'],
      dialogue: ['The dialogue history is empty.'],
    },
    {
      name: 'a name box over two entries stays over what its speaker says; the row under them goes',
      commits: [
        ['アオイ', 'やっと目を覚ましたのね。', B],
        ['アオイ', '三日も眠っていたのよ。', B],
      ],
      then: ['アオイ', '心配したわ。', B],
      dialogue: ['アオイ', '心配したわ。'],
    },
  ])('$name', ({ commits, then, dialogue }) => {
    const scene = new SceneLines();
    for (const lines of commits) scene.learn(lines);
    expect(scene.dialogue(then)).toEqual(dialogue);
  });
});

describe('a row of buttons by its shape', () => {
  it.each([
    ['en', 'History     Auto Save O.Save      Prefs'],
    ['en', 'Histor,              Gave OO Save          Prets'],
    ['ja', '”乱g            ヒストリーオートセーブ Oセーブ'],
    ['ko', '대사록               저장하기 6 저장'],
    ['ko', '저잔가기 - @ 저자'],
    ['ko', '대사록       져장하기'],
    ['ko', '대사록       자동지행 저장하기 _ 0 저장'],
  ])('%s %s is the game’s buttons', (lang, line) => {
    expect(isButtonRow(line, lang)).toBe(true);
  });

  it.each([
    ['en', 'Hey...   Umm...'],
    ['ja', '沈黙   。'],
    ['ja', 'うん   ・ ー'],
    ['en', 'Wait - what are you doing here, Sylvie?'],
    ['en', 'I guess - maybe later'],
    ['ko', '나 혼자서는 만들기 어려울 거야.'],
    ['ko', '안녕하세요, 선배 오늘은 3시에 만나요'],
    ['ja', 'ねえ、あの橋の向こうに何か見えない'],
    ['zh-Hans', '你好 今天 下午 三点 见'],
    // A line that ends its sentence, with flecks read far off its end.
    ['ja', 'だから、私と結婚してくれない?                                   3 4'],
  ])('%s %s is no row of buttons', (lang, line) => {
    expect(isButtonRow(line, lang)).toBe(false);
  });
});
