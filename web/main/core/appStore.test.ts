import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeHost, type FakeHost } from '../../shared/testing/fakeHost';
import { EVENT_NAMES } from '../../shared/events';

let fake: FakeHost;
let mod: typeof import('./appStore');

async function loadStore(stored: Record<string, string> = {}) {
  localStorage.clear();
  for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
  vi.resetModules();
  fake = createFakeHost({ label: 'main' });
  mod = await import('./appStore');
  return mod.useAppStore;
}

const tick = () => new Promise((r) => setTimeout(r, 0));

describe('settings read from storage when the page loads', () => {
  it.each([
    // [stored entries, expected honorificMode]
    [{}, true],
    [{ 'ol:honorificMode': 'false' }, false],
    [{ 'ol:honorificMode': 'true' }, true],
    [{ 'ol:honorificMode': '0' }, true],
    [{ 'ol:honorificMode': '' }, true],
    [{ 'ol:honorificMode': 'False' }, true],
  ])('honorificMode from %o is %s', async (stored, expected) => {
    const store = await loadStore(stored);
    expect(store.getState().honorificMode).toBe(expected);
  });

  it.each([
    ['missing keys take the defaults', {}, { sourceLang: 'ja', targetLang: 'th', gameContext: '' }],
    [
      'stored values are used',
      { 'ol:sourceLang': 'ko', 'ol:targetLang': 'en', 'ol:gameContext': 'a detective story' },
      { sourceLang: 'ko', targetLang: 'en', gameContext: 'a detective story' },
    ],
    [
      'an empty stored value is kept, not replaced by the default',
      { 'ol:sourceLang': '', 'ol:targetLang': '', 'ol:gameContext': '' },
      { sourceLang: '', targetLang: '', gameContext: '' },
    ],
  ])('%s', async (_name, stored, expected) => {
    const store = await loadStore(stored);
    expect(store.getState()).toMatchObject(expected);
  });

  it('starts on the home page with default appearance, stats and no language filter', async () => {
    const store = await loadStore({ 'ol:sourceLang': 'en' });
    expect(store.getState()).toMatchObject({
      page: 'home',
      learnLang: null,
      overlayRunning: false,
      cfg: { opacity: 0.66, fontScale: 1, showSource: true },
      stats: { hits: 0, misses: 0 },
      ocrLangs: [],
    });
  });
});

describe('changes are stored and sent to the right windows', () => {
  beforeEach(async () => {
    await loadStore();
  });

  // target null: every window; "overlay": that window only.
  it.each([
    [
      'setSourceLang',
      () => mod.useAppStore.getState().setSourceLang('ko'),
      EVENT_NAMES.setSourceLang,
      { lang: 'ko' },
      null,
      ['ol:sourceLang', 'ko'],
    ],
    [
      'setTargetLang',
      () => mod.useAppStore.getState().setTargetLang('en'),
      EVENT_NAMES.setTargetLang,
      { lang: 'en' },
      null,
      ['ol:targetLang', 'en'],
    ],
    [
      'setCfg',
      () => mod.useAppStore.getState().setCfg({ opacity: 0.5 }),
      EVENT_NAMES.overlayConfig,
      { opacity: 0.5, fontScale: 1, showSource: true },
      null,
      null,
    ],
    [
      'setGameContext',
      () => mod.useAppStore.getState().setGameContext('fantasy RPG'),
      EVENT_NAMES.gameContext,
      { context: 'fantasy RPG' },
      'overlay',
      ['ol:gameContext', 'fantasy RPG'],
    ],
    [
      'setHonorificMode off',
      () => mod.useAppStore.getState().setHonorificMode(false),
      EVENT_NAMES.honorificMode,
      { honorific: false },
      'overlay',
      ['ol:honorificMode', 'false'],
    ],
    [
      'setHonorificMode on',
      () => mod.useAppStore.getState().setHonorificMode(true),
      EVENT_NAMES.honorificMode,
      { honorific: true },
      'overlay',
      ['ol:honorificMode', 'true'],
    ],
  ] as const)('%s', (_name, act, event, payload, target, stored) => {
    act();
    expect(fake.emitted()).toEqual([{ event, payload, target }]);
    if (stored) expect(localStorage.getItem(stored[0])).toBe(stored[1]);
  });

  it('setCfg merges into the current appearance and always sends the whole object', () => {
    const s = mod.useAppStore.getState();
    s.setCfg({ fontScale: 1.4 });
    s.setCfg({ showSource: false });
    expect(mod.useAppStore.getState().cfg).toEqual({ opacity: 0.66, fontScale: 1.4, showSource: false });
    expect(fake.emitted().map((e) => e.payload)).toEqual([
      { opacity: 0.66, fontScale: 1.4, showSource: true },
      { opacity: 0.66, fontScale: 1.4, showSource: false },
    ]);
  });

  it('the appearance is not stored', () => {
    mod.useAppStore.getState().setCfg({ opacity: 0.3 });
    expect(localStorage.length).toBe(0);
  });

  it('a failed send does not undo the change', async () => {
    fake.fail('event.emit_to', 'window gone');
    mod.useAppStore.getState().setGameContext('kept');
    await tick();
    expect(mod.useAppStore.getState().gameContext).toBe('kept');
    expect(localStorage.getItem('ol:gameContext')).toBe('kept');
  });
});

describe('game context is cut to 500 UTF-16 units', () => {
  beforeEach(async () => {
    await loadStore();
  });

  const emoji = '😀'; // two UTF-16 units
  it.each([
    ['600 letters', 'x'.repeat(600), 'x'.repeat(500)],
    ['exactly 500', 'y'.repeat(500), 'y'.repeat(500)],
    ['a pair ending at unit 500 stays whole', 'a'.repeat(498) + emoji + 'tail', 'a'.repeat(498) + emoji],
    ['a pair across the cut is dropped whole', 'a'.repeat(499) + emoji + 'tail', 'a'.repeat(499)],
    ['Thai text', 'ก'.repeat(700), 'ก'.repeat(500)],
  ])('%s', (_name, input, expected) => {
    mod.useAppStore.getState().setGameContext(input);
    expect(mod.useAppStore.getState().gameContext).toBe(expected);
    expect(localStorage.getItem('ol:gameContext')).toBe(expected);
    expect(fake.emitted(EVENT_NAMES.gameContext)[0].payload).toEqual({ context: expected });
    // no lone surrogate anywhere in what is kept
    expect(expected.isWellFormed()).toBe(true);
  });
});

describe('answers to the overlay start-up requests', () => {
  it.each([
    [
      EVENT_NAMES.gameContextRequest,
      { 'ol:gameContext': 'stored context' },
      EVENT_NAMES.gameContext,
      { context: 'stored context' },
    ],
    [
      EVENT_NAMES.honorificModeRequest,
      { 'ol:honorificMode': 'false' },
      EVENT_NAMES.honorificMode,
      { honorific: false },
    ],
  ])(
    '%s is answered to the overlay with the current value, signed in or not',
    async (request, stored, answer, payload) => {
      await loadStore(stored);
      fake.dispatch(request, {});
      expect(fake.emitted()).toEqual([{ event: answer, payload, target: 'overlay' }]);
    },
  );

  it('answers with the value as changed since the page loaded', async () => {
    await loadStore();
    mod.useAppStore.getState().setGameContext('changed');
    fake.dispatch(EVENT_NAMES.gameContextRequest, {});
    expect(fake.emitted(EVENT_NAMES.gameContext).map((e) => e.payload)).toEqual([
      { context: 'changed' },
      { context: 'changed' },
    ]);
  });
});

describe('the glossary request', () => {
  const row = (title: string, source: string, note: string | null = null) => ({
    id: `${title}-${source}`,
    user_id: 'u',
    title_key: title,
    source_term: source,
    target_term: `${source}-th`,
    note,
    category: null,
    created_at: '2026-01-01T00:00:00Z',
  });

  it('is answered with the entries of the stored active title, and with none once signed out', async () => {
    await loadStore({ 'ol:glossaryTitle': 'Lumina' });
    const { useGlossaryStore } = await import('../glossary/glossaryStore');
    useGlossaryStore.setState({ terms: [row('Lumina', 'Aria', 'หญิง'), row('Other', 'x'), row('Lumina', 'Kaito')] });
    fake.dispatch(EVENT_NAMES.glossaryRequest, {});
    useGlossaryStore.getState().clear();
    fake.dispatch(EVENT_NAMES.glossaryRequest, {});
    await tick();
    expect(fake.emitted(EVENT_NAMES.glossary)).toEqual([
      {
        event: EVENT_NAMES.glossary,
        target: 'overlay',
        payload: {
          terms: [
            { source: 'Aria', target: 'Aria-th', note: 'หญิง' },
            { source: 'Kaito', target: 'Kaito-th', note: null },
          ],
        },
      },
      { event: EVENT_NAMES.glossary, target: 'overlay', payload: { terms: [] } },
      { event: EVENT_NAMES.glossary, target: 'overlay', payload: { terms: [] } },
    ]);
  });
});

describe('host figures', () => {
  beforeEach(async () => {
    await loadStore();
  });

  it('refreshStats, refreshRunning and refreshOcrLangs take the host answers', async () => {
    fake.reply('translator_stats', { hits: 3, misses: 1 });
    fake.reply('overlay_visible', true);
    fake.reply('ocr_available_languages', ['en-US', 'ja']);
    const s = mod.useAppStore.getState();
    await Promise.all([s.refreshStats(), s.refreshRunning(), s.refreshOcrLangs()]);
    expect(mod.useAppStore.getState()).toMatchObject({
      stats: { hits: 3, misses: 1 },
      overlayRunning: true,
      ocrLangs: ['en-US', 'ja'],
    });
  });

  it.each([
    ['a rejected command', (f: FakeHost, cmd: string) => f.fail(cmd, 'boom')],
    ['a malformed answer', (f: FakeHost, cmd: string) => f.reply(cmd, 'nonsense')],
  ])('%s leaves the fields unchanged', async (_name, breakIt) => {
    mod.useAppStore.setState({ stats: { hits: 7, misses: 2 }, overlayRunning: true, ocrLangs: ['ko'] });
    for (const cmd of ['translator_stats', 'overlay_visible', 'ocr_available_languages']) breakIt(fake, cmd);
    const s = mod.useAppStore.getState();
    await Promise.all([s.refreshStats(), s.refreshRunning(), s.refreshOcrLangs(), s.toggleOverlay()]);
    expect(mod.useAppStore.getState()).toMatchObject({
      stats: { hits: 7, misses: 2 },
      overlayRunning: true,
      ocrLangs: ['ko'],
    });
  });

  it.each([
    [false, true],
    [true, false],
  ])('toggleOverlay with the overlay visible=%s asks for %s', async (visible, next) => {
    fake.reply('overlay_visible', visible);
    fake.reply('set_overlay_visible', null);
    await mod.useAppStore.getState().toggleOverlay();
    expect(fake.argsOf('set_overlay_visible')).toEqual([{ visible: next }]);
    expect(mod.useAppStore.getState().overlayRunning).toBe(next);
  });

  it('toggleOverlay keeps the old state when showing fails', async () => {
    fake.reply('overlay_visible', false);
    fake.fail('set_overlay_visible', 'no window');
    await mod.useAppStore.getState().toggleOverlay();
    expect(mod.useAppStore.getState().overlayRunning).toBe(false);
  });
});
