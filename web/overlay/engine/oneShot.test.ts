import { afterEach, describe, expect, it, vi } from 'vitest';
import { ERROR_TEXTS } from '../../shared/errors';
import { readOcrSuspectCounts } from '../../shared/ocrSuspect';
import { deferred } from '../../shared/testing/fakeHost';
import { makeHarness, REGION, type Harness } from '../testing/controllerHarness';
import { SIGN_IN_TEXT } from './texts';

let h: Harness;
afterEach(() => h?.stop());

const ocr = (text: string) => ({ text, lines: 1, lang: 'ja', line_boxes: [] });
const translated = (text: string) => ({
  text,
  provider: 'backend',
  cached: false,
  source_lang: 'ja',
  target_lang: 'th',
});

function ready(opts: Parameters<typeof makeHarness>[0] = {}) {
  h = makeHarness(opts);
  h.ctl.store.setState({ region: { ...REGION } });
  return h;
}

const sentEvents = () =>
  h.fake
    .calls()
    .filter((c) => c.cmd === 'event.emit' || c.cmd === 'event.emit_to')
    .filter((c) => !String(c.args.event).endsWith('-request'));

describe('one-shot translation', () => {
  it('reads, translates with the exact arguments and reports translated before capture', async () => {
    ready();
    h.fake.dispatch('ol://game-context', { context: 'RPG town' });
    h.fake.dispatch('ol://honorific-mode', { honorific: false });
    h.fake.dispatch('ol://glossary', { terms: [{ source: '勇者', target: 'ผู้กล้า', note: null }] });
    h.fake.reply('ocr_screen_region_frac', ocr('勇者よ、起きなさい'));
    h.fake.reply('translate_text', translated('ผู้กล้าเอ๋ย ตื่นเถิด'));

    await h.ctl.onF9();

    expect(h.fake.argsOf('ocr_screen_region_frac')).toEqual([{ ...REGION, lang: 'ja' }]);
    expect(h.fake.argsOf('translate_text')).toEqual([
      {
        text: '勇者よ、起きなさい',
        sourceLang: 'ja',
        targetLang: 'th',
        jwt: 'jwt-1',
        gameContext: 'RPG town',
        glossary: '勇者 → ผู้กล้า',
        honorific: false,
      },
    ]);
    expect(sentEvents().map((c) => [c.cmd, c.args])).toEqual([
      ['event.emit', { event: 'ol://translated', payload: null }],
      [
        'event.emit_to',
        {
          target: 'main',
          event: 'ol://capture',
          payload: {
            text: '勇者よ、起きなさい',
            translation: 'ผู้กล้าเอ๋ย ตื่นเถิด',
            sourceLang: 'ja',
            targetLang: 'th',
            gameContext: 'RPG town',
          },
        },
      ],
    ]);
    const s = h.ctl.state;
    expect(s.translation?.text).toBe('ผู้กล้าเอ๋ย ตื่นเถิด');
    expect(s.timings?.engine).toBe('win');
    expect(s.busy).toBe(false);
    expect(h.reports).toBeGreaterThan(0);
  });

  it.each([
    ['the read', 'target_lost', ERROR_TEXTS.target_lost],
    ['the read', 'cannot_render', ERROR_TEXTS.cannot_render],
    ['the read', 'ocr_pack_missing', ERROR_TEXTS.ocr_pack_missing],
    ['the read', 'engine: recognizer failed', ERROR_TEXTS.other],
    ['the translation', 'quota', ERROR_TEXTS.quota],
    ['the translation', 'too_long', ERROR_TEXTS.too_long],
    ['the translation', '<img src=x onerror=alert(1)>', ERROR_TEXTS.other],
  ])('maps a rejection of %s with %j and clears busy', async (step, error, message) => {
    ready();
    h.fake.reply('ocr_screen_region_frac', ocr('テスト'));
    if (step === 'the read') h.fake.fail('ocr_screen_region_frac', error);
    else h.fake.fail('translate_text', error);
    await h.ctl.onF9();
    expect(h.ctl.state.error).toBe(message);
    expect(h.ctl.state.busy).toBe(false);
    expect(h.ctl.state.translation).toBeNull();
    expect(h.fake.emitted('ol://translated')).toHaveLength(0);
  });

  it('is busy while the read runs', async () => {
    ready();
    const read = deferred<unknown>();
    h.fake.handle('ocr_screen_region_frac', () => read.promise);
    const run = h.ctl.onF9();
    await h.settle();
    expect(h.ctl.state.busy).toBe(true);
    expect(h.ctl.state.status).toBe('OCR…');
    read.resolve(ocr(''));
    await run;
    expect(h.ctl.state.busy).toBe(false);
  });

  it('shows the sign-in message and calls nothing when signed out', async () => {
    ready({ token: null });
    await h.ctl.onF9();
    expect(h.ctl.state.error).toBe(SIGN_IN_TEXT);
    expect(h.fake.calls('ocr_screen_region_frac')).toHaveLength(0);
    expect(h.ctl.state.busy).toBe(false);
  });

  it('does nothing without a region', async () => {
    h = makeHarness();
    await h.ctl.onF9();
    expect(h.fake.calls('ocr_screen_region_frac')).toHaveLength(0);
    expect(h.ctl.state.error).toBe('');
  });

  it('stops after an empty read without translating or sending anything', async () => {
    ready();
    h.fake.reply('ocr_screen_region_frac', ocr('  \n '));
    await h.ctl.onF9();
    expect(h.fake.calls('translate_text')).toHaveLength(0);
    expect(sentEvents()).toHaveLength(0);
    expect(h.ctl.state.timings).toMatchObject({ translateMs: 0, engine: 'win' });
  });

  it('treats a malformed read answer as an empty text', async () => {
    ready();
    h.fake.reply('ocr_screen_region_frac', { text: 42 });
    await h.ctl.onF9();
    expect(h.fake.calls('translate_text')).toHaveLength(0);
    expect(h.ctl.state.busy).toBe(false);
  });

  it('skips an all-known line once, then translates it on the next F9', async () => {
    ready({});
    h.ctl.store.setState({ sourceLang: 'en' });
    h.fake.dispatch('ol://known-words', { byLang: { en: ['cat', 'sat', 'mat'] } });
    h.fake.reply('ocr_screen_region_frac', ocr('The cat sat on the mat.'));
    h.fake.reply('translate_text', translated('แมวนั่งบนเสื่อ'));

    await h.ctl.onF9();
    expect(h.ctl.state.allKnown).toBe(true);
    expect(h.fake.calls('translate_text')).toHaveLength(0);
    expect(h.fake.emitted('ol://capture').map((e) => e.payload)).toEqual([
      { text: 'The cat sat on the mat.', translation: '', sourceLang: 'en', targetLang: 'th', gameContext: '' },
    ]);
    expect(h.fake.emitted('ol://translated')).toHaveLength(0);

    await h.ctl.onF9();
    expect(h.fake.calls('translate_text')).toHaveLength(1);
    expect(h.ctl.state.allKnown).toBe(false);
  });

  it.each([
    ['skipping off', '0', 'The cat sat.'],
    ['a line without content words', '1', '... !!'],
  ])('translates with %s', async (_, suppress, text) => {
    localStorage.setItem('ol:suppress', suppress);
    ready();
    h.ctl.store.setState({ sourceLang: 'en' });
    h.fake.dispatch('ol://known-words', { byLang: { en: ['cat', 'sat'] } });
    h.fake.reply('ocr_screen_region_frac', ocr(text));
    h.fake.reply('translate_text', translated('x'));
    await h.ctl.onF9();
    expect(h.fake.calls('translate_text')).toHaveLength(1);
  });

  it('counts a suspect line once however often it is read', async () => {
    ready();
    h.fake.reply('ocr_screen_region_frac', ocr('今日は晴X天です'));
    h.fake.reply('translate_text', translated('x'));
    await h.ctl.onF9();
    await h.ctl.onF9();
    expect(h.ctl.state.suspect).toEqual({ suspect: true, reason: 'mixed-script' });
    expect(readOcrSuspectCounts()).toEqual({ ja: { total: 1, reasons: { 'mixed-script': 1 } } });
  });

  it('translates the text typed into the correction box', async () => {
    ready();
    h.ctl.store.setState({ ocr: ocr('今日は晴X天'), suspect: { suspect: true, reason: 'mixed-script' } });
    h.ctl.openCorrection();
    expect(h.ctl.state.correctionText).toBe('今日は晴X天');
    h.ctl.setCorrectionText('  今日は晴天  ');
    h.fake.reply('translate_text', translated('วันนี้อากาศดี'));
    await h.ctl.submitCorrection();
    expect(h.ctl.state.correctionOpen).toBe(false);
    expect(h.fake.argsOf('translate_text')[0].text).toBe('今日は晴天');
    expect(h.fake.calls('ocr_screen_region_frac')).toHaveLength(0);
  });
});

describe('presses while a translation is under way', () => {
  it('drops an earlier answer that arrives after a newer reading', async () => {
    ready();
    const lines = ['一行目', '二行目'];
    let reads = 0;
    h.fake.handle('ocr_screen_region_frac', () => ocr(lines[Math.min(reads++, 1)]));
    const first = deferred<unknown>();
    h.fake.handle('translate_text', (args) =>
      (args as { text: string }).text === lines[0] ? first.promise : translated('บรรทัดที่สอง'),
    );

    const run = h.ctl.onF9();
    await h.settle();
    void h.ctl.onF9(); // the game text changed meanwhile
    await h.settle();
    first.resolve(translated('บรรทัดที่หนึ่ง'));
    await run;
    await h.settle();

    expect(h.ctl.state.translation?.text).toBe('บรรทัดที่สอง');
    expect(h.ctl.state.ocr?.text).toBe(lines[1]);
    expect(h.ctl.state.busy).toBe(false);
    const captured = sentEvents()
      .filter((c) => c.args.event === 'ol://capture')
      .map((c) => (c.args.payload as { translation: string }).translation);
    expect(captured).toEqual(['บรรทัดที่สอง']);
  });

  it.each([
    ['answered', false],
    ['rejected', true],
  ])(
    'a burst against a held answer (%s) keeps one translation in flight and reads at most twice',
    async (_, rejects) => {
      ready();
      h.fake.reply('ocr_screen_region_frac', ocr('同じ行'));
      let inFlight = 0;
      let most = 0;
      const held = deferred<unknown>();
      let calls = 0;
      h.fake.handle('translate_text', async () => {
        inFlight++;
        most = Math.max(most, inFlight);
        try {
          return ++calls === 1 ? await held.promise : translated('บรรทัดเดิม');
        } finally {
          inFlight--;
        }
      });

      const presses: Promise<void>[] = [];
      for (let i = 0; i < 50; i++) {
        presses.push(h.ctl.onF9());
        await h.settle();
      }
      if (rejects) held.reject('network');
      else held.resolve(translated('บรรทัดเดิม'));
      await Promise.all(presses);
      await h.settle();

      expect(most).toBe(1);
      expect(h.fake.calls('ocr_screen_region_frac')).toHaveLength(2);
      expect(h.fake.calls('translate_text')).toHaveLength(2);
      expect(h.ctl.state.translation?.text).toBe('บรรทัดเดิม');
      expect(h.ctl.state.error).toBe('');
      expect(h.ctl.state.busy).toBe(false);

      // Once idle, a press reads again at once.
      await h.ctl.onF9();
      expect(h.fake.calls('ocr_screen_region_frac')).toHaveLength(3);
    },
  );
});

describe('choice of the read', () => {
  it.each([
    ['an empty recognizer list', [], 'zh-Hans', false, 'ocr_screen_region_frac'],
    ['a traditional recognizer for simplified Chinese', ['zh-Hant-TW'], 'zh-Hans', false, 'ocr_screen_region_frac'],
    ['no recognizer for the language', ['en-US'], 'ja', false, 'ocr_vision_region'],
    ['vision mode', ['ja'], 'ja', true, 'ocr_vision_region'],
  ])('%s reads with %s', async (_, langs, src, vision, cmd) => {
    ready({ ocrLangs: langs });
    await h.settle();
    h.ctl.store.setState({ sourceLang: src, visionMode: vision });
    h.fake.reply('ocr_screen_region_frac', ocr(''));
    h.fake.reply('ocr_vision_region', { text: '', ms: 5 });
    await h.ctl.onF9();
    const used = ['ocr_screen_region_frac', 'ocr_vision_region'].filter((c) => h.fake.calls(c).length > 0);
    expect(used).toEqual([cmd]);
  });

  it('shows the missing-pack message when the on-device read is refused', async () => {
    ready({ ocrLangs: ['zh-Hant-TW'] });
    await h.settle();
    h.ctl.store.setState({ sourceLang: 'zh-Hans' });
    h.fake.fail('ocr_screen_region_frac', 'ocr_pack_missing');
    await h.ctl.onF9();
    expect(h.ctl.state.error).toBe(ERROR_TEXTS.ocr_pack_missing);
  });
});

describe('cloud read', () => {
  it('sends the region with the token and hands its text over with its time', async () => {
    ready();
    h.ctl.store.setState({ visionMode: true });
    h.fake.reply('ocr_vision_region', { text: '見つけた！', ms: 812 });
    h.fake.reply('translate_text', translated('เจอแล้ว!'));
    await h.ctl.onF9();
    await h.settle();
    expect(h.fake.argsOf('ocr_vision_region')).toEqual([{ ...REGION, jwt: 'jwt-1' }]);
    expect(h.logs).toContain('[vision] round-trip 812ms — "見つけた！"');
    expect(h.ctl.state.timings).toMatchObject({ ocrMs: 812, engine: 'vision' });
    expect(h.ctl.state.ocr).toEqual({ text: '見つけた！', lines: 1, lang: 'ja' });
    expect(h.ctl.state.busy).toBe(false);
    expect(h.ctl.state.visionRunning).toBe(false);
  });

  it('keeps the previous translation when the cloud read finds no text', async () => {
    ready();
    h.ctl.store.setState({ visionMode: true, translation: translated('เดิม') });
    h.fake.reply('ocr_vision_region', { text: ' ', ms: 300 });
    await h.ctl.onF9();
    expect(h.ctl.state.translation?.text).toBe('เดิม');
    expect(h.ctl.state.busy).toBe(false);
    expect(h.fake.calls('translate_text')).toHaveLength(0);
  });

  it('maps a rejected cloud read and clears busy', async () => {
    ready();
    h.ctl.store.setState({ visionMode: true });
    h.fake.fail('ocr_vision_region', 'network');
    await h.ctl.onF9();
    expect(h.ctl.state.error).toBe(ERROR_TEXTS.network);
    expect(h.ctl.state.busy).toBe(false);
    expect(h.ctl.state.visionRunning).toBe(false);
  });

  it('clears busy when the token goes away while the cloud read runs', async () => {
    ready();
    h.ctl.store.setState({ visionMode: true });
    const cloud = deferred<unknown>();
    h.fake.handle('ocr_vision_region', () => cloud.promise);
    const run = h.ctl.onF9();
    await h.settle();
    expect(h.ctl.state.busy).toBe(true);
    h.fake.dispatch('ol://auth-token', { token: null });
    cloud.resolve({ text: 'テキスト', ms: 100 });
    await run;
    await h.settle();
    expect(h.ctl.state.error).toBe(SIGN_IN_TEXT);
    expect(h.ctl.state.busy).toBe(false);
    expect(h.fake.calls('translate_text')).toHaveLength(0);
  });

  it('reads again with the cloud from the suspect box whatever the vision setting', async () => {
    ready();
    h.fake.reply('ocr_vision_region', { text: '', ms: 1 });
    await h.ctl.readAgain();
    expect(h.fake.calls('ocr_vision_region')).toHaveLength(1);
  });
});

describe('hand-over with the main window', () => {
  it('sends the five requests in order, each with an empty payload, after listening', () => {
    h = makeHarness();
    const requests = h.fake.emitted().filter((e) => e.event.endsWith('-request'));
    expect(requests).toEqual([
      { event: 'ol://auth-token-request', payload: {}, target: 'main' },
      { event: 'ol://known-words-request', payload: {}, target: 'main' },
      { event: 'ol://game-context-request', payload: {}, target: 'main' },
      { event: 'ol://glossary-request', payload: {}, target: 'main' },
      { event: 'ol://honorific-mode-request', payload: {}, target: 'main' },
    ]);
  });

  it('repeats only the requests still unanswered', async () => {
    vi.useFakeTimers();
    try {
      h = makeHarness();
      h.fake.dispatch('ol://auth-token', { token: 't' });
      h.fake.dispatch('ol://known-words', { byLang: {} });
      h.fake.dispatch('ol://glossary', { terms: [] });
      await vi.advanceTimersByTimeAsync(2000);
      const requests = h.fake
        .emitted()
        .filter((e) => e.event.endsWith('-request'))
        .map((e) => e.event);
      expect(requests.slice(5)).toEqual(['ol://game-context-request', 'ol://honorific-mode-request']);
      h.fake.dispatch('ol://game-context', { context: '' });
      h.fake.dispatch('ol://honorific-mode', { honorific: true });
      await vi.advanceTimersByTimeAsync(20000);
      expect(h.fake.emitted().filter((e) => e.event.endsWith('-request'))).toHaveLength(7);
    } finally {
      vi.useRealTimers();
    }
  });

  it('removes its listeners when stopped', async () => {
    h = makeHarness();
    h.stop();
    h.fake.dispatch('ol://auth-token', { token: 'late' });
    expect(h.ctl.state.token).toBe('jwt-1');
  });

  it.each([
    ['a null token', { token: null }, null],
    ['an empty token', { token: '' }, null],
    ['a token', { token: 'abc' }, 'abc'],
    ['a malformed payload', 'abc', null],
  ])('stores %s', (_, payload, token) => {
    h = makeHarness();
    h.fake.dispatch('ol://auth-token', payload);
    expect(h.ctl.state.token).toBe(token);
  });

  it('replaces all known words per language', () => {
    h = makeHarness();
    h.fake.dispatch('ol://known-words', { byLang: { ja: ['猫'], en: ['cat'] } });
    h.fake.dispatch('ol://known-words', { byLang: { ko: ['학교', 3] } });
    expect(Object.keys(h.ctl.state.knownWords)).toEqual(['ko']);
    expect([...h.ctl.state.knownWords.ko]).toEqual(['학교']);
  });

  it('replaces the whole appearance and keeps its values in range', () => {
    h = makeHarness();
    h.fake.dispatch('ol://overlay-config', { opacity: 0.5, fontScale: 9, showSource: false });
    expect(h.ctl.state.appearance).toEqual({ opacity: 0.5, fontScale: 1.6, showSource: false });
    h.fake.dispatch('ol://overlay-config', { opacity: 0.8 });
    expect(h.ctl.state.appearance).toEqual({ opacity: 0.8, fontScale: 1, showSource: true });
  });

  it('takes the languages sent by the main window and stores them', () => {
    h = makeHarness();
    h.fake.dispatch('ol://set-source-lang', { lang: 'ko' });
    h.fake.dispatch('ol://set-target-lang', { lang: 'en' });
    expect([h.ctl.state.sourceLang, h.ctl.state.targetLang]).toEqual(['ko', 'en']);
    expect([localStorage.getItem('ol:sourceLang'), localStorage.getItem('ol:targetLang')]).toEqual(['ko', 'en']);
  });
});
