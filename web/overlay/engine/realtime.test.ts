import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ERROR_TEXTS, TARGET_LOST_TEXT, CANNOT_RENDER_TEXT } from '../../shared/errors';
import { deferred, type Deferred } from '../../shared/testing/fakeHost';
import { realtimeDisplayText, realtimeStatsLine } from './realtime';
import { makeHarness, REGION, type Harness } from '../testing/controllerHarness';
import { NO_REALTIME_TEXT, REALTIME_DETECTING_TEXT, REALTIME_IDLE_TEXT } from './texts';

let h: Harness;
let calls: { text: string; at: number; context: unknown }[];
let answer: (text: string) => unknown;

beforeEach(async () => {
  vi.useFakeTimers();
  calls = [];
  answer = (text) => ({ text: `T(${text})`, provider: 'backend', cached: false, source_lang: 'ja', target_lang: 'th' });
  h = makeHarness({ ocrLangs: ['ja', 'en-US'] });
  h.fake.handle('translate_text', (args) => {
    calls.push({ text: String(args.text), at: Date.now(), context: args.context });
    return answer(String(args.text));
  });
  await h.settle();
  h.ctl.store.setState({ region: { ...REGION } });
});

afterEach(() => {
  h.stop();
  vi.useRealTimers();
});

const frame = (text: string) => h.fake.dispatch('ol://realtime-ocr', { text });
// The host ends every captured frame with its stats: `read` is a frame that was read,
// `unchanged` one the host found the same as the frame it read last.
let poll = 0;
const stats = (changed: boolean) =>
  h.fake.dispatch('ol://realtime-stats', { poll: ++poll, skip: 0, ocr: poll, distance: 0, changed });
const read = (text: string) => {
  frame(text);
  stats(true);
};
const unchanged = () => stats(false);
const advance = (ms: number) => vi.advanceTimersByTimeAsync(ms);
const rt = () => h.ctl.state.realtime;
const texts = () => calls.map((c) => c.text);

async function turnOn() {
  h.ctl.toggleRealtime();
  await h.settle();
}

/** Commits a line at once (it ends a sentence) and waits until a call may start again. */
async function commitAndSpace(line: string) {
  frame(line);
  await advance(1500);
}

describe('stability detector', () => {
  it('commits a line typed out letter by letter once, at the frame with its full stop', async () => {
    await turnOn();
    for (const step of ['今', '今日', '今日は', '今日は晴', '今日は晴れ']) {
      frame(step);
      await advance(100);
    }
    expect(calls).toHaveLength(0);
    frame('今日は晴れ。');
    await advance(0);
    expect(texts()).toEqual(['今日は晴れ。']);
    for (let i = 0; i < 10; i++) {
      frame('今日は晴れ。');
      await advance(400);
    }
    expect(texts()).toEqual(['今日は晴れ。']);
    expect(rt().current).toBe('T(今日は晴れ。)');
  });

  it('keeps a line typed out slower than the frames come pending until a frame shows it unchanged', async () => {
    await turnOn();
    // Frames 900 ms apart (reading takes longer than the poll), the line growing in each.
    for (const step of ['アオイ', 'アオイやっと目', 'アオイやっと目を覚まし', 'アオイやっと目を覚ましたのね']) {
      read(step);
      await advance(900);
    }
    expect(calls).toHaveLength(0);
    unchanged();
    await advance(0);
    expect(texts()).toEqual(['アオイやっと目を覚ましたのね']);
    unchanged();
    read('アオイやっと目を覚ましたのね');
    await advance(3000);
    expect(texts()).toEqual(['アオイやっと目を覚ましたのね']);
  });

  it('commits a line read the same in a later frame; one flicker frame between does not replace it', async () => {
    for (const [flicker, name] of [
      [false, '世界'],
      [true, '皆さん'],
    ] as const) {
      await turnOn();
      calls.length = 0;
      read('こんにちは');
      await advance(500);
      read(`こんにちは ${name}`);
      await advance(500);
      if (flicker) {
        read('ノイズ');
        await advance(500);
      }
      expect(calls).toHaveLength(0);
      read(`こんにちは${name}`);
      await advance(0);
      expect(texts(), flicker ? 'after a flicker' : 'in a row').toEqual([`こんにちは${name}`]);
      h.ctl.toggleRealtime();
      await h.settle();
    }
  });

  it.each([
    { gap: 700, wait: 3000 },
    { gap: 1500, wait: 4500 },
  ])('when frames $gap ms apart stop coming, commits $wait ms after the last one', async ({ gap, wait }) => {
    await turnOn();
    for (const step of ['ゆっく', 'ゆっくり', 'ゆっくり話']) {
      read(step);
      await advance(gap);
    }
    read('ゆっくり話して');
    await advance(wait - 1);
    expect(calls).toHaveLength(0);
    await advance(1);
    expect(texts()).toEqual(['ゆっくり話して']);
  });

  it('ignores a frame that shrinks the pending line', async () => {
    await turnOn();
    read('ゆっくり話して');
    await advance(300);
    read('ゆっくり');
    await advance(100);
    unchanged();
    await advance(0);
    expect(calls).toHaveLength(0);
    // The longer line stays pending; only frames that stop coming commit it.
    await advance(2999);
    expect(calls).toHaveLength(0);
    await advance(1);
    expect(texts()).toEqual(['ゆっくり話して']);
  });

  it.each([
    {
      name: 'a glyph of the speaker read differently',
      frames: [
        'アオイ急ぎましょう、雨が',
        'ゲオイ急ぎましょう、雨が強くなってきた。風も冷たいし、',
        'アオイ急ぎましょう、雨が強くなってきた。風も冷たいし、早く宿を探さないと。',
      ],
      sent: ['アオイ急ぎましょう、雨が強くなってきた。風も冷たいし、早く宿を探さないと。'],
    },
    {
      name: 'the speaker missing from one frame and glyphs misread',
      frames: ['いらっつっしゃい', '宿屋いらっしゃい、今夜は部屋が空いてるよ。'],
      sent: ['宿屋いらっしゃい、今夜は部屋が空いてるよ。'],
    },
    {
      // Too unlike to grow the pending line, too alike to be another line: the pending line
      // is a cut of it and is not sent.
      name: 'the speaker misread badly',
      frames: ['アゲブイ急ぎましょう、', '7オイ急ぎましょう、雨が強くなってきた。'],
      sent: ['7オイ急ぎましょう、雨が強くなってきた。'],
    },
  ])('takes a line read with glyphs differently as the same line: $name', async ({ frames, sent }) => {
    await turnOn();
    for (const f of frames) {
      read(f);
      await advance(700);
    }
    unchanged();
    await advance(700);
    unchanged();
    await advance(3000);
    expect(texts()).toEqual(sent);
  });

  it('counts an unchanged frame as the last text read once more, also a different line', async () => {
    await turnOn();
    read('あいうえお');
    await advance(500);
    read('かきくけこさしすせそ');
    await advance(500);
    expect(calls).toHaveLength(0);
    unchanged();
    await advance(0);
    expect(texts()).toEqual(['かきくけこさしすせそ']);
  });

  it.each([
    { name: 'a line seen in one frame only', first: 'あいうえお' },
    { name: "a speaker's name alone", first: '商人' },
    { name: 'a one-unit reading', first: 'あ' },
  ])('does not send $name pushed out by a different line', async ({ first }) => {
    await turnOn();
    read(first);
    await advance(100);
    read('かきくけこ');
    await advance(50);
    read('かきくけこ');
    await advance(0);
    expect(texts()).toEqual(['かきくけこ']);
  });

  it('reads nothing while off or paused', async () => {
    frame('こんにちは。');
    await turnOn();
    await h.ctl.onF9();
    frame('さようなら。');
    await advance(1000);
    expect(calls).toHaveLength(0);
  });
});

describe('translation step', () => {
  it('spaces two calls by 1500 ms from the start of the first', async () => {
    await turnOn();
    frame('一行目です。');
    await advance(500);
    frame('二行目の文章。');
    await advance(999);
    expect(texts()).toEqual(['一行目です。']);
    await advance(1);
    expect(texts()).toEqual(['一行目です。', '二行目の文章。']);
    expect(calls[1].at - calls[0].at).toBe(1500);
  });

  it('lets the newest committed line win the queue', async () => {
    await turnOn();
    frame('一行目です。');
    await advance(500);
    frame('二行目の文章。');
    await advance(300);
    frame('三行目の言葉！');
    await advance(2000);
    expect(texts()).toEqual(['一行目です。', '三行目の言葉！']);
  });

  it('counts a line within 15 % of the last translated one, in letters, as a duplicate; 16 % is translated', async () => {
    await turnOn();
    const base = 'あ'.repeat(100) + '。';
    await commitAndSpace(base);
    await commitAndSpace('い'.repeat(15) + 'あ'.repeat(85) + '。');
    expect(texts()).toHaveLength(1);
    expect(rt().counters.dup).toBe(1);
    await commitAndSpace('う'.repeat(16) + 'あ'.repeat(84) + '。');
    expect(texts()).toHaveLength(2);
  });

  it('answers a line met again from the cache, even as a near-duplicate of the last one', async () => {
    await turnOn();
    const x = 'か'.repeat(10) + 'あ'.repeat(89) + '。';
    const y = 'き'.repeat(10) + 'あ'.repeat(89) + '。';
    await commitAndSpace(x);
    // Off and on again forgets the last translated line but keeps the cache.
    h.ctl.toggleRealtime();
    await turnOn();
    await commitAndSpace(y);
    expect(texts()).toEqual([x, y]);
    await commitAndSpace(x);
    expect(texts()).toEqual([x, y]);
    expect(rt().current).toBe(`T(${x})`);
    expect(rt().counters.cache).toBe(1);
    const captured = h.fake.emitted('ol://capture').map((e) => (e.payload as { translation: string }).translation);
    expect(captured).toEqual([`T(${x})`, `T(${y})`, `T(${x})`]);
  });

  it('sends the last three translated lines as context, oldest first', async () => {
    await turnOn();
    for (const l of ['一つ目。', '二つ目！', '三つ目？', '四つ目…', '五つ目。']) await commitAndSpace(l);
    expect(calls[0].context).toEqual([]);
    expect(calls[4].context).toEqual([
      { source: '二つ目！', target: 'T(二つ目！)' },
      { source: '三つ目？', target: 'T(三つ目？)' },
      { source: '四つ目…', target: 'T(四つ目…)' },
    ]);
  });

  it('sends every call to translate_text with the realtime arguments', async () => {
    await turnOn();
    h.fake.dispatch('ol://glossary', { terms: [{ source: '勇者', target: 'ผู้กล้า', note: 'ตัวเอก' }] });
    frame('勇者が来た。');
    await advance(0);
    expect(h.fake.argsOf('translate_text')).toEqual([
      {
        text: '勇者が来た。',
        sourceLang: 'ja',
        targetLang: 'th',
        jwt: 'jwt-1',
        gameContext: '',
        glossary: '勇者 → ผู้กล้า (ตัวเอก)',
        context: [],
        honorific: true,
      },
    ]);
    expect(h.fake.emitted('ol://translated')).toHaveLength(0);
  });

  it('skips an all-known line, clearing the current line, and captures it untranslated', async () => {
    h.ctl.store.setState({ sourceLang: 'en', ocrLangs: ['en-US'] });
    await turnOn();
    h.fake.dispatch('ol://known-words', { byLang: { en: ['hello', 'world'] } });
    await commitAndSpace('Brand new words.');
    await commitAndSpace('Hello world!');
    expect(texts()).toEqual(['Brand new words.']);
    expect(rt().current).toBe('');
    expect(h.fake.emitted('ol://capture').map((e) => e.payload)).toContainEqual({
      text: 'Hello world!',
      translation: '',
      sourceLang: 'en',
      targetLang: 'th',
      gameContext: '',
    });
  });

  it('translates the next repeat again after the target language changed', async () => {
    await turnOn();
    await commitAndSpace('最初の文。');
    await commitAndSpace('次の文だよ。');
    h.ctl.setTargetLang('en');
    await commitAndSpace('最初の文。');
    expect(texts()).toEqual(['最初の文。', '次の文だよ。', '最初の文。']);
    expect(rt().counters.cache).toBe(0);
  });

  it('keeps the cache when the game context arrives unchanged, empties it for a reordered glossary', async () => {
    h.fake.dispatch('ol://glossary', {
      terms: [
        { source: 'a', target: 'b', note: null },
        { source: 'c', target: 'd', note: null },
      ],
    });
    await turnOn();
    await commitAndSpace('最初の文。');
    await commitAndSpace('次の文だよ。');
    h.fake.dispatch('ol://game-context', { context: '' });
    await commitAndSpace('最初の文。');
    expect(calls).toHaveLength(2);
    h.fake.dispatch('ol://glossary', {
      terms: [
        { source: 'c', target: 'd', note: null },
        { source: 'a', target: 'b', note: null },
      ],
    });
    await commitAndSpace('次の文だよ。');
    expect(calls).toHaveLength(3);
  });
});

describe('failures', () => {
  it('pauses after five failures in a row', async () => {
    answer = () => {
      throw 'network';
    };
    await turnOn();
    for (let i = 0; i < 4; i++) await commitAndSpace(`失敗${'あいうえお'[i]}の行。`);
    expect(rt().paused).toBe(false);
    expect(rt().error).toBe(ERROR_TEXTS.network);
    await commitAndSpace('失敗五の行。');
    expect(rt().paused).toBe(true);
    expect(h.fake.calls('stop_realtime').length).toBeGreaterThan(0);
  });

  it('does not pause after four failures and a success', async () => {
    let n = 0;
    answer = () => {
      n += 1;
      if (n === 5) return { text: 'ok' };
      throw 'network';
    };
    await turnOn();
    for (let i = 0; i < 9; i++) await commitAndSpace(`行${'あいうえおかきくけ'[i]}です。`);
    expect(calls).toHaveLength(9);
    expect(rt().paused).toBe(false);
  });

  // The backend stopped and started again: realtime must not stay paused on an old error.
  it('a pause after a run of failures ends by itself once a translation succeeds again', async () => {
    let down = true;
    answer = (text) => {
      if (down) throw 'network';
      return { text: `T(${text})` };
    };
    await turnOn();
    for (let i = 0; i < 5; i++) await commitAndSpace(`失敗${'あいうえお'[i]}の行。`);
    expect(rt().paused).toBe(true);
    const starts = h.fake.calls('start_realtime').length;

    // Still down: the failed line is tried again now and then, and realtime stays paused.
    await advance(5000);
    expect(calls).toHaveLength(6);
    expect(calls[5].text).toBe('失敗おの行。');
    expect(rt()).toMatchObject({ paused: true, error: ERROR_TEXTS.network });
    await advance(5000);
    expect(calls).toHaveLength(7);

    down = false;
    await advance(5000);
    await h.settle();
    expect(rt()).toMatchObject({ on: true, paused: false, error: '' });
    expect(realtimeDisplayText(rt())).toBe('T(失敗おの行。)');
    expect(h.fake.calls('start_realtime').length).toBe(starts + 1);
    // Once running again nothing more is retried.
    await advance(20000);
    expect(calls).toHaveLength(8);
  });

  it.each([
    ['quota', 'quota'],
    ['auth', 'auth'],
    ['the player', null],
  ] as const)('a pause by %s is never ended by a retry', async (_who, kind) => {
    answer = () => {
      if (kind) throw kind;
      return { text: 'ok' };
    };
    await turnOn();
    await commitAndSpace('一度だけ。');
    if (!kind) await h.ctl.onF9();
    expect(rt().paused).toBe(true);
    const made = calls.length;
    await advance(30000);
    expect(calls).toHaveLength(made);
    expect(rt().paused).toBe(true);
  });

  it("the player's own choice while recovering wins over a late answer", async () => {
    const late = deferred<unknown>();
    let n = 0;
    answer = () => {
      n += 1;
      if (n <= 5) throw 'network';
      return late.promise;
    };
    await turnOn();
    for (let i = 0; i < 5; i++) await commitAndSpace(`失敗${'あいうえお'[i]}の行。`);
    await advance(5000);
    expect(calls).toHaveLength(6);
    // Resumed by hand before the retry answered.
    h.ctl.toggleRealtime();
    await h.settle();
    expect(rt()).toMatchObject({ on: true, paused: false });
    late.resolve({ text: 'late' });
    await h.settle();
    expect(realtimeDisplayText(rt())).not.toBe('late');
  });

  it.each(['quota', 'auth'] as const)('pauses at once on %s', async (kind) => {
    answer = () => {
      throw kind;
    };
    await turnOn();
    await commitAndSpace('一度だけ。');
    expect(rt().paused).toBe(true);
    expect(rt().error).toBe(ERROR_TEXTS[kind]);
  });

  it('gives up on a call after 9000 ms with the "other" message and counts it', async () => {
    answer = () => new Promise(() => {});
    await turnOn();
    frame('返事がない。');
    await advance(8999);
    expect(rt().translating).toBe(true);
    expect(realtimeDisplayText(rt())).toBe('กำลังแปล…');
    await advance(1);
    expect(rt().error).toBe(ERROR_TEXTS.other);
    expect(rt().translating).toBe(false);
    answer = (text) => ({ text: `T(${text})` });
    frame('次は大丈夫。');
    await advance(0);
    expect(texts()).toEqual(['返事がない。', '次は大丈夫。']);
    expect(rt().current).toBe('T(次は大丈夫。)');
  });

  it('ignores the late answer of an abandoned call and keeps the current call in flight', async () => {
    const pending: Deferred<unknown>[] = [];
    answer = () => {
      const d = deferred<unknown>();
      pending.push(d);
      return d.promise;
    };
    await turnOn();
    frame('古い行です。');
    await advance(0);
    await h.ctl.onF9();
    await h.ctl.onF9();
    await advance(1500);
    frame('新しい行です。');
    await advance(0);
    expect(texts()).toEqual(['古い行です。', '新しい行です。']);

    await advance(1500);
    pending[0].resolve({ text: 'stale' });
    await advance(0);
    expect(rt().current).toBe('');
    expect(rt().translating).toBe(true);

    frame('三番目の行。');
    await advance(0);
    expect(texts()).toHaveLength(2);

    pending[1].resolve({ text: 'fresh' });
    await advance(0);
    expect(rt().current).toBe('fresh');
    expect(texts()).toEqual(['古い行です。', '新しい行です。', '三番目の行。']);
  });

  it('ignores a failure of an abandoned call', async () => {
    const first = deferred<unknown>();
    answer = () => first.promise;
    await turnOn();
    frame('古い行です。');
    await advance(0);
    h.ctl.toggleRealtime();
    await turnOn();
    first.reject('quota');
    await advance(0);
    expect(rt().paused).toBe(false);
    expect(rt().error).toBe('');
  });
});

describe('idle, pause and the host loop', () => {
  it('shows detection, goes idle after 10 s, pauses and resumes on F9', async () => {
    await turnOn();
    h.fake.dispatch('ol://realtime-stats', { poll: 3, skip: 2, ocr: 1, distance: 0, changed: false });
    expect(realtimeDisplayText(rt())).toBe(REALTIME_DETECTING_TEXT);
    await advance(10000);
    expect(rt().idle).toBe(true);
    expect(realtimeDisplayText(rt())).toBe(REALTIME_IDLE_TEXT);
    expect(realtimeStatsLine(rt())).toBe('OCR 1 · แปล 0 · cache 0 · ซ้ำ 0 · ข้าม 2 · รอข้อความ');
    await h.ctl.onF9();
    expect(rt()).toMatchObject({ idle: false, paused: true });
    expect(realtimeStatsLine(rt())).toMatch(/ · พัก$/);
    const starts = h.fake.calls('start_realtime').length;
    await h.ctl.onF9();
    await h.settle();
    expect(rt().paused).toBe(false);
    expect(h.fake.calls('start_realtime').length).toBe(starts + 1);
  });

  it('keeps the shown line when going idle and ends idle for a line that differs enough', async () => {
    await turnOn();
    frame('見えている行。');
    await advance(10000);
    expect(rt().idle).toBe(true);
    expect(realtimeDisplayText(rt())).toBe('T(見えている行。)');
    frame('見えている行！');
    await advance(0);
    expect(calls).toHaveLength(1);
    frame('まったく別の内容です。');
    await advance(0);
    expect(rt().idle).toBe(false);
    expect(calls).toHaveLength(2);
  });

  it('a click on the paused button resumes realtime; a click while running turns it off', async () => {
    await turnOn();
    await h.ctl.onF9();
    await h.settle();
    expect(rt()).toMatchObject({ on: true, paused: true });
    const starts = h.fake.calls('start_realtime').length;
    h.ctl.toggleRealtime();
    await h.settle();
    expect(rt()).toMatchObject({ on: true, paused: false });
    expect(h.fake.calls('start_realtime').length).toBe(starts + 1);
    h.ctl.toggleRealtime();
    await h.settle();
    expect(rt()).toMatchObject({ on: false, paused: false });
  });

  it('starts the host loop with the region and language, stops it when paused, restarts it for a new language', async () => {
    const loop = () =>
      h.fake
        .calls()
        .filter((c) => c.cmd === 'start_realtime' || c.cmd === 'stop_realtime')
        .map((c) => [c.cmd, c.args]);
    const before = loop().length;
    await turnOn();
    expect(loop().slice(before)).toEqual([
      ['stop_realtime', {}],
      ['start_realtime', { ...REGION, lang: 'ja' }],
    ]);
    await h.ctl.onF9();
    await h.settle();
    expect(loop().slice(before + 2)).toEqual([['stop_realtime', {}]]);
    await h.ctl.onF9();
    h.ctl.setSourceLang('en');
    await h.settle();
    expect(loop().slice(-2)).toEqual([
      ['stop_realtime', {}],
      ['start_realtime', { ...REGION, lang: 'en' }],
    ]);
  });

  it('stays off with a notice when the source language has no local pack', async () => {
    h.ctl.store.setState({ sourceLang: 'ko' });
    h.ctl.toggleRealtime();
    await h.settle();
    expect(rt().on).toBe(false);
    expect(h.ctl.state.notice).toBe(NO_REALTIME_TEXT);
    expect(h.fake.calls('start_realtime')).toHaveLength(0);
  });

  it('clears the one-shot result when turned on', async () => {
    h.ctl.store.setState({
      translation: { text: 'x', provider: 'b', cached: false, source_lang: 'ja', target_lang: 'th' },
      error: 'e',
      allKnown: true,
    });
    await turnOn();
    expect(h.ctl.state).toMatchObject({ translation: null, error: '', allKnown: false, suspect: null });
  });

  it.each([
    ['target_lost', TARGET_LOST_TEXT],
    ['cannot_render', CANNOT_RENDER_TEXT],
  ])('ends on a lost target (%s) with its message in the toolbar', async (payload, text) => {
    await turnOn();
    h.fake.dispatch('ol://target-lost', payload);
    await h.settle();
    expect(rt().on).toBe(false);
    expect(h.ctl.state.error).toBe(text);
  });

  it('shows the line before as the previous line for 2 s when lines follow quickly', async () => {
    const first = deferred<unknown>();
    answer = () => first.promise;
    await turnOn();
    frame('一行目です。');
    await advance(1000);
    first.resolve({ text: 'T1' });
    answer = (text) => ({ text: `T(${text})` });
    await advance(0);
    frame('二行目です！');
    await advance(500);
    expect(rt().current).toBe('T(二行目です！)');
    expect(rt().previous).toBe('T1');
    await advance(1999);
    expect(rt().previous).toBe('T1');
    await advance(1);
    expect(rt().previous).toBeNull();
  });

  it('shows no previous line when the lines are more than 1500 ms apart', async () => {
    await turnOn();
    await commitAndSpace('一行目です。');
    await advance(100);
    frame('二行目です！');
    await advance(0);
    expect(rt().current).toBe('T(二行目です！)');
    expect(rt().previous).toBeNull();
  });
});

describe('what a reading hands to translation', () => {
  it.each([
    ['ja', 'ーーリーーーーす』0 1しプーにゃ、'],
    ['ja', ':を^パーめ-'],
    ['en', 'ane EEE iL re'],
    ['en', 'MEFS . ‘ 4 ‘ . v ! - - —_ — ~——_ co 8 Um'],
  ])('a %s reading that is not text, %s, is never a request, a subtitle, context or a capture', async (lang, junk) => {
    h.ctl.store.setState({ sourceLang: lang });
    await h.settle();
    await turnOn();
    for (let i = 0; i < 4; i++) {
      read(junk);
      await advance(400);
      unchanged();
      await advance(400);
    }
    await advance(3000);
    expect(calls).toHaveLength(0);
    expect(rt().current).toBe('');
    expect(h.fake.emitted('ol://capture')).toHaveLength(0);
    // The next line goes out alone, with nothing of the junk as its context.
    const line = lang === 'ja' ? '今日は晴れ。' : 'It is sunny today.';
    read(`${line}\n${junk}`);
    await advance(0);
    expect(texts()).toEqual([line]);
    expect(calls[0].context).toEqual([]);
  });

  it('does not take a name box for a line when the line under it did not read as text', async () => {
    await turnOn();
    read('レン');
    await advance(80);
    // The line being typed under the name comes out as no text in some frames.
    read('レン\n地図にQよ');
    await advance(80);
    unchanged();
    await advance(80);
    read('レン\n地図によると、この先に古い橋がある。');
    await advance(2000);
    expect(texts()).toEqual(['レン\n地図によると、この先に古い橋がある。']);
  });

  it.each([
    ['ja', 'シルビー', 'ねぇ……えっと、あのさ。'],
    ['en', 'Sylvie', 'Hey, you know what?'],
  ])('keeps the %s name box apart from the line with a line break', async (lang, name, line) => {
    h.ctl.store.setState({ sourceLang: lang });
    await h.settle();
    await turnOn();
    // The line itself wraps onto a second line of the box.
    const [start, end] = [line.slice(0, 5), line.slice(5)];
    read(`${name}\n${start}\n${end}`);
    await advance(0);
    expect(texts()).toEqual([`${name}\n${line}`]);
    const captured = h.fake.emitted('ol://capture').map((e) => (e.payload as { text: string }).text);
    expect(captured).toEqual([`${name}\n${line}`]);
  });
});

describe('a heading over a speech in quotation marks', () => {
  // Story panels of a strategy game: the heading in the speaker's colour, then the speech,
  // in quotation marks and wrapped over the rows beside the portrait.
  it.each([
    [
      'ja',
      'スロンは首を振った……',
      '“戦争はまだ続いている。森の下、首都で',
      '起こっている残虐な戦争を嫌い、逃げ出している。”',
    ],
    ['ja', 'スロンは考え込んだ様子で言った……', '“少し前にボルドレスが来た。故郷に近い', '場所へ移動するべきだと。”'],
    [
      'en',
      'Thron shakes his head…',
      '"The war is still going on. Under the',
      'forest, in the capital, a terrible war rages."',
    ],
  ])('keeps the %s heading %s apart from the speech under it', async (lang, heading, start, end) => {
    h.ctl.store.setState({ sourceLang: lang });
    await h.settle();
    await turnOn();
    // Shown whole at once and read the same in the frames after.
    for (let i = 0; i < 3; i++) {
      read(`${heading}\n${start}\n${end}`);
      await advance(500);
    }
    await advance(2000);
    expect(texts()).toHaveLength(1);
    const [first, ...said] = texts()[0].split('\n');
    expect(first).toBe(heading);
    expect(said.join('').replace(/\s+/gu, '')).toBe(`${start}${end}`.replace(/\s+/gu, ''));
  });
});

describe("a speech's quotation closed over the box's button", () => {
  it.each([
    ['ja', 'スロンは言った……', ['“ある眠れない夜、私は丘に登り、', '北を睨んだ。”'], 'はい'],
    ['en', 'Thron says…', ['"During another sleepless night, I went', 'up to the hill and gazed north."'], 'OK'],
    ['en', 'Thron sighs…', ['“It has been months.', 'We are still hiding.”'], 'ok 1'],
    // A quotation mark misread at the end of a row inside the speech.
    ['en', 'Thron says…', ['“I see the castle on fire"', 'and we hide here, far', 'from it, and wait."'], 'OK'],
  ])('%s: sends %s and the speech without the button read under it, %s', async (lang, heading, speech, button) => {
    h.ctl.store.setState({ sourceLang: lang });
    await h.settle();
    await turnOn();
    for (let i = 0; i < 3; i++) {
      read([heading, ...speech, button].join('\n'));
      await advance(500);
    }
    await advance(2000);
    expect(texts()).toHaveLength(1);
    expect(texts()[0].replace(/\s+/gu, '')).toBe([heading, ...speech].join('').replace(/\s+/gu, ''));
  });

  it.each([
    [
      'a second speech that opens under the first',
      ['「待って。」', '「どこへ行くの？', 'まだ話は', '終わっていない。」'],
    ],
    ['narration that goes on after the quotation', ['「ねえ、知ってる？」', 'と彼女は言った。']],
  ])('keeps %s', async (_what, lines) => {
    await turnOn();
    for (let i = 0; i < 3; i++) {
      read(lines.join('\n'));
      await advance(500);
    }
    await advance(2000);
    expect(texts().map((t) => t.replace(/\s+/gu, ''))).toEqual([lines.join('')]);
  });
});

describe('one request per line', () => {
  it('does not send a line again when it is read without what came with it the time before', async () => {
    await turnOn();
    for (const text of [
      'シルビー\nねぇ、今日は何の日か知ってる？\n戻る 履歴 スキップ オート セーブ',
      'シルビー\nねぇ、今日は何の日か知ってる？',
      'ねぇ、今日は何の日か知ってる？',
    ]) {
      read(text);
      await advance(400);
      unchanged();
      await advance(1600);
    }
    // The first reading cannot tell the buttons from the line yet; the line goes out once all the same.
    expect(calls).toHaveLength(1);
  });

  it.each([
    { name: 'read the same', again: ['シルビー\nねぇ、今日は何の日か知ってる？'] },
    {
      name: 'with the name box missed, then read',
      again: ['ねぇ、今日は何の日か知ってる？', 'シルビー\nねぇ、今日は何の日か知ってる？'],
    },
    { name: 'with a glyph misread', again: ['シルビー\nねぇ、今日は何の目か知ってる？'] },
  ])('does not send a line again while its call is slow to answer: $name', async ({ again }) => {
    const slow = deferred<unknown>();
    answer = () => slow.promise;
    await turnOn();
    read('シルビー\nねぇ、今日は何の日か知ってる？');
    await advance(100);
    expect(calls).toHaveLength(1);
    // A busy machine: the answer takes seconds while the host keeps reading the box.
    for (const text of again) {
      for (let i = 0; i < 3; i++) {
        read(text);
        await advance(400);
        unchanged();
        await advance(400);
      }
    }
    slow.resolve({ text: 'T', provider: 'backend', cached: false, source_lang: 'ja', target_lang: 'th' });
    await advance(3000);
    expect(calls).toHaveLength(1);
    expect(h.fake.emitted('ol://capture')).toHaveLength(1);
  });
});

describe("the game's own rows in the box", () => {
  // Readings of a box marked edge to edge, as the host hands them over on a busy machine: the
  // game's buttons along the bottom edge read differently from one entry to the next, a fleck
  // or two between them and the line.
  const JA_MENU = 'ヒストリーヤーブフブ  Qロセーブさはい';
  const EN_MENU = 'History          Auto Save O.Save             Prefs';

  /** Each entry as its frames were read while it was typed; the last one then stays. */
  async function play(lang: string, entries: string[][]) {
    h.ctl.store.setState({ sourceLang: lang, ocrLangs: ['ja', 'en-US', 'ko', 'zh-Hans-CN'] });
    await h.settle();
    await turnOn();
    for (const frames of entries) {
      for (const text of frames) {
        read(text);
        await advance(400);
      }
      unchanged();
      await advance(1600);
    }
  }

  it.each([
    {
      name: 'ja, the row under a line typed further',
      lang: 'ja',
      readings: [
        [
          '大学から出ると、そこに彼女が\nヒストリーセープ 0セーブ',
          '大学から出ると、そこに彼女がいた。\n中\nヒストリーセープ 0セーブ',
        ],
      ],
      sent: ['大学から出ると、そこに彼女がいた。'],
    },
    {
      name: 'ja, a sentence wrapped onto a line of its own above the row',
      lang: 'ja',
      readings: [
        [
          `僕\n君なら手伝えると思うんだ… 君が絵を書くのが好き\n${JA_MENU}`,
          `僕\n君なら手伝えると思うんだ… 君が絵を書くのが好きなことは知ってるか\nら。\n${JA_MENU}`,
        ],
      ],
      sent: ['僕\n君なら手伝えると思うんだ…君が絵を書くのが好きなことは知ってるから。'],
    },
    {
      name: 'en, the row under a line typed further',
      lang: 'en',
      readings: [
        [
          `I've\n${EN_MENU}`,
          `I've known Sylvie since we were kids. She's got a big h\n${EN_MENU}`,
          `I've known Sylvie since we were kids. She's got a big heart and\nshe's always been a good friend to me.\n${EN_MENU}`,
        ],
      ],
      sent: ["I've known Sylvie since we were kids. She's got a big heart and she's always been a good friend to me."],
    },
    {
      name: 'en, the name box read with a fleck more while the line under it is typed further',
      lang: 'en',
      readings: [
        [
          `Me\nAre you\n${EN_MENU}`,
          `Me\nAre you going home now? Wanna walk\n${EN_MENU}`,
          `Me Of\n             Are you going home now? Wanna walk back with me?\n3\n${EN_MENU}`,
        ],
      ],
      sent: ['Me Of\nAre you going home now? Wanna walk back with me?'],
    },
    {
      name: 'ko, the rest of the row read on lines of its own under it',
      lang: 'ko',
      readings: [
        [
          '그리고 아마도 네가 내게 도움이 될 것 같아.…네가\n대사록               저장하기 6 저장',
          '그리고 아마도 네가 내게 도움이 될 것 같아.…네가 어떻게 그림을 그리는지 아니까.\n대사록               저장하기 6 저장\n서지\n1자가기',
        ],
      ],
      sent: ['그리고 아마도 네가 내게 도움이 될 것 같아...네가 어떻게 그림을 그리는지 아니까.'],
    },
    {
      name: 'zh, the row read with glyphs more at its edges than when it was learnt',
      lang: 'zh-Hans',
      readings: [
        ['她心胸宽广\n保存 快存', '她心胸宽广，一直是我的好朋友。\n保存 快存'],
        ['不仅仅是聊天，不\n动”保存 “快存', '不仅仅是聊天，不仅仅是下课后一起回家。\n动 ”保存 “”快存论置'],
      ],
      sent: ['她心胸宽广，一直是我的好朋友。', '不仅仅是聊天，不仅仅是下课后一起回家。'],
    },
    {
      name: 'ja, the row under a line read once more with its last glyph typed',
      lang: 'ja',
      readings: [
        [
          '大学から出ると、そこに彼女がい\nヒストリーセーブプ 0セーブさきはい',
          '大学から出ると、そこに彼女がいた。\n中\nヒストリーセーブプ 0セーブさきはい',
        ],
      ],
      sent: ['大学から出ると、そこに彼女がいた。'],
    },
    {
      // Each reading of the row is like the one before it more than like the first.
      name: 'ja, the row read a third way, like its second reading more than its first',
      lang: 'ja',
      readings: [
        [
          '大学から出ると、そこに彼女が\nヒストリーォートセーブ OOセーブ',
          '大学から出ると、そこに彼女がいた。\nヒストリーォートセーブ OOセーブ',
        ],
        ['しかし最近僕は思う…もっと求めたいものがあると。\nヒストリーォートセーブ OOセーブ'],
        ['少しして、僕達は近所から離れた原っぱに着いた。\nヒストリーセーブ Qセーブ夫定'],
        ['僕\nビジュアルノベルのイラストを担当しない?\nヒストリーセープブ 0Qセーブ夫定'],
      ],
      sent: [
        '大学から出ると、そこに彼女がいた。',
        'しかし最近僕は思う…もっと求めたいものがあると。',
        '少しして、僕達は近所から離れた原っぱに着いた。',
        '僕\nビジュアルノベルのイラストを担当しない？',
      ],
    },
    {
      name: 'ja, a line under its name box with flecks far off its end',
      lang: 'ja',
      readings: [
        ['あなたの優柔不断は知っているから。\nヒストリーセーブ Qセープブ'],
        ['シルビー\nだから、私と結婚してくれない?                                   3 4\nヒストリーセーブ Qセープブ'],
      ],
      sent: ['あなたの優柔不断は知っているから。', 'シルビー\nだから、私と結婚してくれない？'],
    },
  ])('never sends the buttons with the line: $name', async ({ lang, readings, sent }) => {
    await play(lang, readings);
    expect(texts()).toEqual(sent);
  });

  it('sends a short line shown over the buttons, which do not read as text', async () => {
    await play('ja', [[`彼女に尋ね\n${JA_MENU}`, `彼女に層ねるんだ!\n${JA_MENU}`], [`沈黙\n${JA_MENU}`]]);
    expect(texts()).toEqual(['彼女に層ねるんだ！', '沈黙']);
  });

  it('sends a short line over a row of buttons read as no text in a way not seen before', async () => {
    await play('ja', [
      ['彼女に尋ね\nヒストリーォートセーブ OOセーブ', '彼女に層ねるんだ!\nヒストリーォートセーブ OOセーブ'],
      [`沈黙\n${JA_MENU}`],
    ]);
    unchanged();
    await advance(400);
    unchanged();
    await advance(0);
    expect(texts()).toEqual(['彼女に層ねるんだ！', '沈黙']);
  });

  it("keeps the speaker's name box when a fleck over it was read as a glyph once", async () => {
    const menu = '대사록               저장하기 6 저장';
    await play('ko', [
      [`실비\n여어!수업은 어때?\n${menu}`],
      [`나\n비주얼 노블은 그림과 음악으로 이야기를 전달해.\n${menu}`],
      [`시\n실비\n그렇다면 게임북같은 거야?\n${menu}`],
      [`나\n정확해!나는 작동할 거라 생각하는 다른 많은 아이디어들을 가지고 있어.\n${menu}`],
      [`실비\n2\n글써, 좋아!시도해볼게. 단지 내가 널 실망하게 하지 않았으면 좋겠네.\n${menu}`],
      [`실비\n그래서 나랑 결혼할 거야?\n${menu}`],
    ]);
    expect(texts()).toHaveLength(6);
    expect(texts()[2]).toBe('실비\n그렇다면 게임북같은 거야?');
    expect(texts().slice(-2)).toEqual([
      '실비\n글써, 좋아!시도해볼게. 단지 내가 널 실망하게 하지 않았으면 좋겠네.',
      '실비\n그래서 나랑 결혼할 거야?',
    ]);
  });

  it("sends the speaker's name as seen before when its name box is misread with flecks beside it", async () => {
    const menu = 'ヒストリーセーブ Qセープブ';
    await play('ja', [
      [`シルビー\nもちろんよ!\n${menu}`],
      [`ちろんさ!本当はずっとプロポーズしたかった。\n${menu}`],
      [`シンルビーっ2\n分かっているわ\n2\n${menu}`],
      // Another speaker whose name holds no known one is left as read.
      [`アオイ\nそうね。\n${menu}`],
    ]);
    expect(texts()).toEqual([
      'シルビー\nもちろんよ！',
      'ちろんさ！本当はずっとプロポーズしたかった。',
      'シルビー\n分かっているわ',
      'アオイ\nそうね。',
    ]);
  });

  // Each short line as the host hands it over once the entry stays, after a long one, with its
  // name box above it or alone; the name box read before the line under it is typed is not sent.
  it.each([
    { lang: 'ja', long: '少しして、僕達は近所から離れた原っぱに着いた。', name: '僕', short: 'うん' },
    { lang: 'ja', long: '彼女が僕を見て笑ったのを見て、緊張が解けた。', name: null, short: '沈黙' },
    { lang: 'ko', long: '잠시 후에, 우리는 우리가 사는 동네 밖에 있는 초원에 다다랐다.', name: '실비', short: '응' },
    { lang: 'zh', long: '过了一会儿，我们就到了我俩居住的小区外的草地上。', name: '我', short: '嗯' },
    { lang: 'zh', long: '過了一小會兒，我們來到了我們共同居住的社群外面的草地上。', name: '希爾薇', short: '嗯' },
    { lang: 'en', long: 'It is a scenic view I have grown used to.', name: 'Me', short: '...' },
    { lang: 'ja', long: '彼女が僕を見て笑ったのを見て、緊張が解けた。', name: '僕', short: '……' },
    { lang: 'ko', long: '잠시 후에, 우리는 우리가 사는 동네 밖에 있는 초원에 다다랐다.', name: '나', short: '...' },
    { lang: 'en', long: 'It is a scenic view I have grown used to.', name: 'Sylvie', short: 'Sure!' },
  ])('sends the $lang short line "$short" under $name whole, never its name box alone', async (c) => {
    const named = c.name ? `${c.name}\n${c.short}` : c.short;
    // The name box shows a moment before the line under it, and is read so once.
    await play(c.lang, [[c.long], c.name ? [c.name, named] : [named]]);
    unchanged();
    await advance(400);
    unchanged();
    await advance(1600);
    expect(texts()).toEqual([c.long, named]);
  });

  it('sends no line read torn apart, with wide gaps between its pieces', async () => {
    await play('ko', [
      ['어렸을 때 우리는, 이 초원에서 많이 놀았고, 그래서 추억으로 가득 차 있다.'],
      [
        '그녀가 미소로 돌아본다. 그런 그녀의 모습을 보니 내 긴장감이 녹아내',
        "긴\n녀가 미소    다     의        장감이 녹'  리는 것을 느끼\n다.",
      ],
    ]);
    expect(texts()[0]).toBe('어렸을 때 우리는, 이 초원에서 많이 놀았고, 그래서 추억으로 가득 차 있다.');
    expect(texts().filter((t) => t.includes("장감이 녹'"))).toEqual([]);
    expect(texts().filter((t) => t.startsWith('긴'))).toEqual([]);
  });

  it('sends the dialogue over a row of scenery read torn apart', async () => {
    await play('ja', [
      ['少しして、僕達は近所から離れた原っぱに着いた。\nニ ニ ニ ニ   ニニ   二'],
      ['馴染のあるよい景色だ。ここはとくに秋にきれいになる。\nニ ニ ニ ニ   ニニ   二'],
    ]);
    expect(texts()).toEqual([
      '少しして、僕達は近所から離れた原っぱに着いた。',
      '馴染のあるよい景色だ。ここはとくに秋にきれいになる。',
    ]);
  });

  it.each([
    { lang: 'en', long: 'It is a scenic view I have grown used to.', after: '...' },
    { lang: 'ja', long: '彼女が僕を見て笑ったのを見て、緊張が解けた。', after: '……' },
    {
      lang: 'en',
      long: 'It is a scenic view I have grown used to.',
      after: 'It is a scenic view I have grown used to.\n..',
    },
  ])('sends no dots without a name box over them: $after', async ({ lang, long, after }) => {
    await play(lang, [[long], [after]]);
    unchanged();
    await advance(2000);
    expect(texts()).toEqual([long]);
  });

  it.each([
    {
      lang: 'en',
      readings: [['Sylvie\nHi there! How was class?'], ['Me\nGood...'], ['ie\n         Sure!']],
      last: 'Sylvie\nSure!',
    },
    // Two known names the cut one could belong to: it is left as read.
    {
      lang: 'en',
      readings: [['Sylvie\nHi there! How was class?'], ['Annie\nGood...'], ['ie\n         Sure!']],
      last: 'ie\nSure!',
    },
  ])(
    'sends the name seen before when its name box is read with one end lost: $last',
    async ({ lang, readings, last }) => {
      await play(lang, readings);
      expect(texts()).toHaveLength(3);
      expect(texts()[2]).toBe(last);
    },
  );

  it('sends no name box read alone, one glyph without a mark, before its line was typed', async () => {
    const menu = '대사록                      저장하기 6 저장';
    await play('ko', [
      [`잠시 후에, 우리는 우리가 사는 동네 밖에 있는 초원에 다다랐다.\n${menu}`],
      [`어렸을 때 우리는, 이 초원에서 많이 놀았고, 그래서 추억으로 가득 차 있다.\n${menu}`],
      [`나\n${menu}`],
      [`조용.\n${menu}`],
    ]);
    expect(texts()).toEqual([
      '잠시 후에, 우리는 우리가 사는 동네 밖에 있는 초원에 다다랐다.',
      '어렸을 때 우리는, 이 초원에서 많이 놀았고, 그래서 추억으로 가득 차 있다.',
      '조용.',
    ]);
  });

  it("keeps the speaker's name box over each of their lines", async () => {
    await play('ja', [
      [`僕\nえっと……君は……\n${JA_MENU}`],
      [`僕\nビジュアルノベルのイラストを担当しない?\n${JA_MENU}`],
      [`シルビー\nよ、けど\n${JA_MENU}`],
      [`僕\nPCやコンソールでできるビデオゲームの一種だよ。\n${JA_MENU}`],
    ]);
    expect(texts()).toEqual([
      '僕\nえっと……君は……',
      '僕\nビジュアルノベルのイラストを担当しない？',
      'シルビー\nよ、けど',
      '僕\nPCやコンソールでできるビデオゲームの一種だよ。',
    ]);
  });
});

describe('a pause in typing', () => {
  it.each([
    { lang: 'ja', cut: 'アオイ\nやっと目を', whole: 'アオイ\nやっと目を覚ましたのね' },
    { lang: 'en', cut: 'And', whole: 'And so, we become a visual novel creating duo' },
  ])('does not send the $lang line cut where the game stopped typing for a moment', async ({ lang, cut, whole }) => {
    h.ctl.store.setState({ sourceLang: lang });
    await h.settle();
    await turnOn();
    read(cut);
    // Something moves in the box: the host looks again soon and finds the text as it was.
    await advance(80);
    unchanged();
    await advance(80);
    unchanged();
    await advance(160);
    read(whole);
    await advance(80);
    unchanged();
    await advance(400);
    unchanged();
    await advance(2000);
    expect(texts()).toEqual([whole]);
  });

  it('sends a line that ends no sentence once it stayed as it is', async () => {
    await turnOn();
    read('沈黙');
    await advance(80);
    unchanged();
    await advance(80);
    unchanged();
    expect(calls).toHaveLength(0);
    await advance(240);
    unchanged();
    await advance(0);
    expect(texts()).toEqual(['沈黙']);
  });
});

describe('a host loop starved of time', () => {
  it('sends the line read last when the frames stop, not the one it replaced on screen', async () => {
    await turnOn();
    // Frames come seconds apart and stop: each entry is read once, the first of them before
    // it was fully typed.
    read('考え事で頭がいっぱいになった。そしてそれらは最終的に一つの質問へと');
    await advance(1300);
    read('それはある人に問い掛けたい質問だった。');
    await advance(6000);
    expect(texts()).toEqual(['それはある人に問い掛けたい質問だった。']);
  });

  it('sends a whole sentence read once, seconds before the next entry was read', async () => {
    await turnOn();
    read('脚を引き摺る音で、講義が終ったことに気付いた。');
    await advance(7000);
    read('考え事で頭がいっぱいになった。そしてそれらは最終的に一つの質問へと');
    await advance(1300);
    read('それはある人に問い掛けたい質問だった。');
    await advance(5000);
    read('彼女は素晴しい子だった。僕は彼女の全てを子供の頃から知って');
    await advance(1000);
    read('彼女は素晴しい子だった。僕は彼女の全てを子供の頃から知っていた。');
    await advance(3000);
    expect(texts()).toEqual([
      '脚を引き摺る音で、講義が終ったことに気付いた。',
      'それはある人に問い掛けたい質問だった。',
      '彼女は素晴しい子だった。僕は彼女の全てを子供の頃から知っていた。',
    ]);
  });
});
