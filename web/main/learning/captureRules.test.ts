import { describe, expect, it } from 'vitest';
import { createCaptureRules, looksMisread, spokenLine, unclosedTail } from './captureRules';
import { wordLexicon } from './common/knownWords';

const ja = wordLexicon([], 'ja');
const ko = wordLexicon([], 'ko');

describe('the speaker of a line', () => {
  it.each([
    ['a name box above the line', 'アリス\nねえ、聞いてる？', 'アリス', 'ねえ、聞いてる？', false],
    ['a name box of two words', '기사 단장\n모두 성문 앞으로 모여라!', '기사 단장', '모두 성문 앞으로 모여라!', false],
    ['a first line that is a sentence of its own', '待って。\n行かないで！', null, '待って。\n行かないで！', false],
    ['one line without a name', 'ここは霧の森の入り口よ。', null, 'ここは霧の森の入り口よ。', false],
    ['a name read into the line by a stretched dash', 'シルビーーあのさ…', 'シルビー', 'あのさ…', true],
    ['a Korean name glued with a dash', '민수——너 어디 가?', '민수', '너 어디 가?', true],
  ])('%s', (_, text, speaker, dialogue, glued) => {
    expect(spokenLine(text)).toEqual({ speaker, dialogue, glued });
  });

  it('knows a name from an earlier name box at the start of a line', () => {
    expect(spokenLine('エイリーン：もう行くね', new Set(['エイリーン']))).toEqual({
      speaker: 'エイリーン',
      dialogue: 'もう行くね',
      glued: true,
    });
  });
});

describe('signs of a misread reading', () => {
  it.each([
    ['a figure and a slash glued to the words', 'シルビー本7/今日は休み', true],
    ['a stretched dash after a kanji', '僕ーーー本当にごめん', true],
    ['a lone jamo', '그건 안 돼ㅛ.', true],
    ['a bar no game line has', '문을 열어⏐주세요.', true],
    ['a katakana word with its long vowel', 'ポーションを使いますか？', false],
    ['quotes, a dash and an ellipsis', '「待って」——もう遅い…', false],
    ['Korean with its punctuation', '여기서 잠깐 쉬시겠습니까?', false],
  ])('%s', (_, text, misread) => expect(looksMisread(text)).toBe(misread));
});

describe('a line that runs on past its last sentence', () => {
  it.each([
    ['button labels after the sentence', '좋은 친구였다. 대사록 저장하기', true],
    ['a stray syllable after it', '원한다는 걸 느꼈다. 소', true],
    ['labels glued after a Japanese sentence', '彼女は笑った。ロールバック設定', true],
    ['a line that closes its sentence', '그래, 알아.', false],
    ['two sentences, both closed', '좋아! 시도해볼게.', false],
    ['a line with no sentence mark at all', '그리고 어느 날', false],
    ['a line closed by a quote', '「待って」と彼女は言った。「行かないで」', false],
  ])('%s', (_, text, unclosed) => expect(unclosedTail(text)).toBe(unclosed));
});

describe('words a line gives as cards', () => {
  it('never takes a word seen only among the button labels read after a line, however often', () => {
    const rules = createCaptureRules();
    const lines = [
      '좋은 친구였다. 대사록 저장하기',
      '내일 또 보자. 대사록 저장하기',
      '우리는 서로 도우 저잔그기 - 0 저장하기',
      '그녀가 웃었다. 되감기 대사록',
    ];
    const picked = lines.map((l) => rules.pick(l, 'ko', ko));
    for (const p of picked) expect(p.words).toEqual([]);
    expect(picked[0].waiting).toEqual(expect.arrayContaining(['친구', '대사록']));
    // The words of the sentence itself become cards once a clean line has them.
    expect(rules.pick('친구였다.', 'ko', ko).words).toEqual(['친구']);
    expect(rules.pick('그녀가 웃었다.', 'ko', ko).words).toEqual(['그녀', '웃다']);
  });

  it('drops the unlisted rest of a word the reading broke, not only holds it', () => {
    expect(createCaptureRules().pick('ふ配しないで、すぐ戻るから。', 'ja', ja).waiting).toEqual(['すぐ', '戻る']);
  });

  it('never takes the name box, nor later a word seen only as a speaker, but keeps a listed word that spoke', () => {
    const rules = createCaptureRules();
    expect(rules.pick('エイリーン\n一緒に帰ろうよ。', 'ja', ja).words).toEqual(['一緒', '帰る']);
    expect(rules.pick('先生\n静かにしなさい。', 'ja', ja).words).toEqual(['静か']);
    const again = rules.pick('エイリーンの傘を持ってきた。', 'ja', ja);
    expect([...again.words, ...again.waiting]).not.toContain('エイリーン');
    expect(rules.pick('先生が来た。', 'ja', ja).words).toContain('先生');
  });

  it('gives nothing from a reading that is not text', () => {
    const rules = createCaptureRules();
    expect(rules.pick('##%&*@!ー=', 'ja', ja)).toEqual({ words: [], waiting: [], confirmable: [] });
    expect(rules.pick('하ㄴ늘이 맑다', 'ko', ko)).toEqual({ words: [], waiting: [], confirmable: [] });
  });

  it('holds a word no list knows until another line has it; the same line again is no second sighting', () => {
    const rules = createCaptureRules();
    const first = rules.pick('数授の部屋はどこですか？', 'ja', ja);
    // The listed words beside the unknown kanji run wait with it: the run may be a misread.
    expect(first.words).toEqual([]);
    expect(first.waiting).toEqual(['数授', '部屋', 'どこ']);
    expect(rules.pick('数授の部屋はどこですか？', 'ja', ja)).toMatchObject({
      words: [],
      waiting: ['数授', '部屋', 'どこ'],
    });
    expect(rules.pick('数授の部屋は、どこですか', 'ja', ja)).toMatchObject({
      words: [],
      waiting: ['数授', '部屋', 'どこ'],
    });
    expect(rules.pick('数授は優しい人だ。', 'ja', ja).words).toContain('数授');
    // Said by a second, different line, the run is a word and holds nothing back any more.
    expect(rules.pick('数授の部屋はどこですか？', 'ja', ja).words).toEqual(['数授', '部屋', 'どこ']);
    // Each language keeps its own.
    expect(rules.pick('동굴에 들어가면 돌아올 수 없어.', 'ko', ko).waiting).toEqual(['동굴']);
  });

  it('makes no card at once from a misread reading, not even of a listed word', () => {
    const rules = createCaptureRules();
    expect(rules.pick('0l제 가자.', 'ko', ko)).toEqual({ words: [], waiting: ['제', '가다'], confirmable: [] });
    expect(rules.pick('빨리 가자.', 'ko', ko).words).toEqual(['빨리', '가다']);
  });

  it('holds back a listed word cut from a misread run, or from a line whose pieces no word explains, until a line has it clean', () => {
    const rules = createCaptureRules();
    expect(rules.pick('回復業を飲んだ。', 'ja', ja)).toEqual({
      words: ['回復', '飲む'],
      waiting: ['業'],
      confirmable: [],
    });
    expect(rules.pick('回復業がもうない。', 'ja', ja).words).not.toContain('業');
    expect(rules.pick('それは彼の業だ。', 'ja', ja).words).toContain('業');
    // A counter after its number is a word of its own, not a misread.
    expect(rules.pick('猫が二匹いる。', 'ja', ja)).toEqual({ words: ['猫', '二', '匹'], waiting: [], confirmable: [] });
    // A kanji no list knows, standing between kana, is a rare word, not a misread: the line's
    // listed words are cards at once.
    expect(rules.pick('あの頃は楽しかった。', 'ja', ja).words).toEqual(['楽しい']);
    for (const line of ['集中できなかっ中川た', '晩三士ゴールド', 'ある日のことうプ']) {
      expect(rules.pick(line, 'ja', ja).words, line).toEqual([]);
    }
  });

  it('holds back the listed words beside a kanji run no list knows, until a clean line or a second sighting of the run', () => {
    const rules = createCaptureRules();
    // 出染 for 馴染: every character is real, only the run tells the reading went wrong.
    expect(rules.pick('出染のあるよい色だ。', 'ja', ja)).toMatchObject({ words: [], waiting: ['出染', 'よい', '色'] });
    expect(rules.pick('色が好きだ。', 'ja', ja).words).toEqual(['色', '好き']);
    expect(rules.wholeText('出染のあるよい色だ。', 'ja', ja)).toBeNull();
    // A compound of listed words or of a word and an affix, and a name from a name box, are no
    // sign of a misread.
    for (const [line, words] of [
      ['僕達は歩いた。', ['歩く']],
      ['数年が過ぎた。', ['過ぎる']],
      ['対話的な本だ。', ['本']],
    ] as const) {
      expect(rules.pick(line, 'ja', ja).words, line).toEqual(words);
    }
    rules.pick('葛城\n部屋に入った。', 'ja', ja);
    expect(rules.pick('葛城さんの部屋だ。', 'ja', ja).words).toEqual(['部屋']);
  });

  it('lets a run enrichment confirmed release the listed words its line held back, and only those', () => {
    const rules = createCaptureRules();
    const line = '数授の部屋はどこですか？';
    expect(rules.pick(line, 'ja', ja)).toMatchObject({ words: [], confirmable: ['数授'] });
    expect(rules.confirmed(line, 'ja', ja, ['数授'])).toEqual(['部屋', 'どこ']);
    // Once confirmed, the run holds back nothing in a later line either.
    expect(rules.pick('数授と本を読んだ。', 'ja', ja).words).toEqual(['数授', '本', '読む']);
    // A second run nobody confirmed still holds its line back; a misread line gives nothing.
    expect(rules.confirmed('数授と出染の色だ。', 'ja', ja, ['数授'])).toEqual([]);
    expect(rules.confirmed('シルビー本7/数授の部屋', 'ja', ja, ['数授'])).toEqual([]);
    expect(rules.confirmed(line, 'ja', ja, [])).toEqual([]);
  });

  it('lets a Korean word read from a row of one syllable wait for a longer line', () => {
    const rules = createCaptureRules();
    // 애! read for 좋아!, and a stray 개 under a row read as a name box.
    for (const [text, word] of [
      ['애!', '애'],
      ['저기\n개', '개'],
      ['실비\n응?', '응'],
      ['뭐? 난데없이 무슨 소리\n야?', '야'],
    ]) {
      const picked = rules.pick(text, 'ko', ko);
      expect(picked.words, text).not.toContain(word);
      expect(picked.waiting, text).toContain(word);
      expect(rules.wholeText(text, 'ko', ko), text).toBeNull();
    }
    // Said in a longer line, the same one-syllable words are cards at once.
    expect(rules.pick('애가 울고 있어.', 'ko', ko).words).toEqual(['애', '울다']);
    expect(rules.pick('응, 알았어.', 'ko', ko).words).toEqual(['응', '알다']);
    expect(rules.pick('개가 짖는다.', 'ko', ko).words).toContain('개');
    // A longer row of the same line saying the word vouches for it.
    expect(rules.pick('응, 그래.\n응.', 'ko', ko).words).toContain('응');
  });

  it('offers a word no list knows from a clean line once for confirmation, never one from a misread line', () => {
    const rules = createCaptureRules();
    const line = '数授の部屋はどこですか？';
    expect(rules.pick(line, 'ja', ja).confirmable).toEqual(['数授']);
    expect(rules.pick(line, 'ja', ja).confirmable).toEqual([]);
    rules.unasked('ja', ['数授']);
    expect(rules.pick(line, 'ja', ja).confirmable).toEqual(['数授']);
    expect(rules.pick('シルビー本7/プロポデズ', 'ja', ja).confirmable).toEqual([]);
  });

  it('takes English words as they come: its list holds no plurals or past forms', () => {
    expect(createCaptureRules().pick('The dragon sleeps.', 'en', wordLexicon([], 'en')).words).toEqual([
      'dragon',
      'sleeps',
    ]);
  });
});

describe('the text practice sentences come from', () => {
  it.each([
    ['the line under its name box', 'アリス\nねえ、聞いてる？', 'ねえ、聞いてる？'],
    ['a line with no name box as it is', '彼女はずっと泣いていた。', '彼女はずっと泣いていた。'],
    ['nothing from a name read into the line', 'シルビーーあのさ、今日ひま？', null],
    ['nothing from a misread reading', 'シルビー本7/今日は休みだよ。', null],
    ['nothing from a reading that is not text', '##%&*@!ー=', null],
    ['nothing from a line with kana read after its end', 'う、うん……にと', null],
    ['a stammer, and a final particle after a pause', 'う、うん……そうだね……よ', 'う、うん……そうだね……よ'],
    ['nothing from a line whose pieces no word explains', 'ある日のことうプ', null],
    ['nothing from a line with a kanji cut from a misread run', '回復業を飲んだ。', null],
    ['nothing from a line whose kanji run no list knows and no other line said', '出染がある。', null],
    ['a line with a rare word of kana between kanji', 'あの頃は楽しかった。', 'あの頃は楽しかった。'],
  ])('%s', (_, text, whole) => expect(createCaptureRules().wholeText(text, 'ja', ja)).toBe(whole));

  it.each([
    ['a Korean line as it is', '좋은 친구였다.', '좋은 친구였다.'],
    ['nothing from one that runs on into button labels', '좋은 친구였다. 대사록 저장하기', null],
    ['nothing from one with a lone figure among its words', '서로 도우 저잔그기 - 0 처장', null],
    ['nothing from a name box cut off at its colon', '하:', null],
    ['nothing from a line cut off at a bare stem', '나는 그 모든 것을 한 쪽 귀로 들고 인정할수 없', null],
  ])('%s', (_, text, whole) => expect(createCaptureRules().wholeText(text, 'ko', ko)).toBe(whole));
});
