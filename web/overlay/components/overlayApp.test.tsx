import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CANNOT_RENDER_TEXT, TARGET_LOST_TEXT } from '../../shared/errors';
import { makeHarness, REGION, type Harness } from '../testing/controllerHarness';
import type { OverlayState } from '../engine/state';
import { CrossfadeText } from './CrossfadeText';
import { KnownWordHighlight } from './KnownWordHighlight';
import { OverlayApp } from './OverlayApp';
import { resultFacts } from './ResultArea';

let h: Harness;
afterEach(() => {
  vi.useRealTimers();
});

async function mount(opts: Parameters<typeof makeHarness>[0] = {}) {
  h = makeHarness({ ...opts, start: false });
  const view = render(<OverlayApp controller={h.ctl} host={h.fake.host} />);
  await act(() => h.settle());
  return view;
}

const set = (partial: Partial<OverlayState>) => act(() => h.ctl.store.setState(partial));
const translation = (text: string) => ({
  text,
  provider: 'backend',
  cached: false,
  source_lang: 'ja',
  target_lang: 'th',
});
const HOSTILE = '<img src=x onerror="window.__pwned=1"><b>bold</b>';

describe('text from the screen and the model', () => {
  it.each(['pill', 'panel', 'subtitle'] as const)('is rendered as text in %s mode', async (mode) => {
    const { container } = await mount();
    await set({
      region: { ...REGION },
      displayMode: mode,
      ocr: { text: HOSTILE, lines: 1, lang: 'ja' },
      translation: translation(HOSTILE),
    });
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(container.querySelectorAll('img:not([alt="ORLU"])')).toHaveLength(0);
    expect(container.querySelectorAll('b')).toHaveLength(0);
    expect(container.textContent).toContain(HOSTILE);
    expect((window as { __pwned?: number }).__pwned).toBeUndefined();
  });

  // A line break in the reading would be drawn as a blank in the middle of a Japanese word.
  it.each(['pill', 'panel'] as const)(
    'shows a wrapped Japanese reading without a blank at the wrap in %s mode',
    async (mode) => {
      await mount();
      await set({
        region: { ...REGION },
        displayMode: mode,
        ocr: { text: 'ストーリー\nを作った', lines: 2, lang: 'ja' },
        translation: translation('สร้างเรื่องราว'),
      });
      await act(() => new Promise((r) => setTimeout(r, 20)));
      const shown = mode === 'pill' ? screen.getByTestId('result-source') : screen.getByTestId('panel-box');
      expect(shown.textContent).toContain('ストーリーを作った');
      expect(shown.textContent).not.toMatch(/ストーリー\s/);
    },
  );

  it('shows a realtime line and an error as text too', async () => {
    const { container } = await mount();
    await set({ region: { ...REGION } });
    act(() => h.ctl.realtime.turnOn());
    act(() => h.ctl.realtime.showRealtimeLine('<i>x</i>'));
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(container.querySelectorAll('i')).toHaveLength(0);
    expect(screen.getByTestId('subtitle-box').textContent).toContain('<i>x</i>');
  });
});

describe('region selection', () => {
  async function drag(from: [number, number], to: [number, number]) {
    const layer = screen.getByTestId('selection-layer');
    fireEvent.mouseDown(layer, { clientX: from[0], clientY: from[1] });
    fireEvent.mouseMove(layer, { clientX: to[0], clientY: to[1] });
    fireEvent.mouseUp(layer, { clientX: to[0], clientY: to[1] });
    await act(() => h.settle());
  }
  const start = () => fireEvent.click(screen.getByText('เลือกพื้นที่'));

  it.each([
    ['top-left to bottom-right', [102.4, 76.8], [409.6, 230.4]],
    ['bottom-right to top-left', [409.6, 230.4], [102.4, 76.8]],
  ])('marks the region dragged %s as fractions of the page', async (_, from, to) => {
    await mount();
    start();
    await drag(from as [number, number], to as [number, number]);
    const r = h.ctl.state.region!;
    expect([r.fx, r.fy, r.fw, r.fh].map((v) => +v.toFixed(6))).toEqual([0.1, 0.1, 0.3, 0.2]);
    expect(h.fake.argsOf('remember_target')).toHaveLength(1);
    expect(screen.queryByTestId('selection-layer')).toBeNull();
    expect(screen.getByTestId('region-frame')).toBeTruthy();
  });

  it.each([
    ['a click without movement', [200, 200], [200, 200]],
    ['a 7 px high drag', [100, 100], [600, 107]],
    ['a 7 px wide drag', [100, 100], [107, 600]],
  ])('keeps the previous region after %s', async (_, from, to) => {
    await mount();
    await set({ region: { ...REGION } });
    start();
    await drag(from as [number, number], to as [number, number]);
    expect(h.ctl.state.region).toEqual(REGION);
    expect(h.ctl.state.selecting).toBe(false);
    expect(h.fake.calls('remember_target')).toHaveLength(0);
  });

  it.each([
    [
      'a 6 by 5 px drag over a marked region',
      true,
      [100, 100],
      [106, 105],
      'พื้นที่เล็กเกินไป ลากให้กว้างและสูงอย่างน้อย 8 พิกเซล ยังใช้พื้นที่เดิมอยู่',
    ],
    ['a 7 px wide drag with no region yet', false, [100, 100], [107, 600], 'พื้นที่เล็กเกินไป ลากให้กว้างและสูงอย่างน้อย 8 พิกเซล'],
    ['a click without movement', true, [200, 200], [200, 200], null],
  ] as const)('after %s tells the player, or not', async (_, marked, from, to, notice) => {
    await mount();
    if (marked) await set({ region: { ...REGION } });
    start();
    await drag(from as unknown as [number, number], to as unknown as [number, number]);
    if (notice) expect(screen.getByTestId('notice').textContent).toBe(notice);
    else expect(screen.queryByTestId('notice')).toBeNull();
    // A drag that marks a region ends the notice.
    start();
    await drag([102.4, 76.8], [409.6, 230.4]);
    expect(screen.queryByTestId('notice')).toBeNull();
    expect(h.fake.argsOf('remember_target')).toHaveLength(1);
  });

  it('leaves selection on Escape without changing the region', async () => {
    await mount();
    start();
    const layer = screen.getByTestId('selection-layer');
    fireEvent.mouseDown(layer, { clientX: 10, clientY: 10 });
    fireEvent.mouseMove(layer, { clientX: 300, clientY: 300 });
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByTestId('selection-layer')).toBeNull();
    expect(h.ctl.state.region).toBeNull();
  });

  it('clears the shown result when selection starts', async () => {
    await mount();
    await set({ translation: translation('x'), error: 'e', allKnown: true, lastSkipped: 'x', correctionOpen: true });
    start();
    expect(h.ctl.state).toMatchObject({
      translation: null,
      error: '',
      allKnown: false,
      lastSkipped: null,
      correctionOpen: false,
      quickOpen: false,
    });
  });

  it.each([
    ['no usable window', { ok: true, value: { found: false, state: 'no_candidate' } }, TARGET_LOST_TEXT],
    [
      'a window that cannot be captured',
      { ok: true, value: { found: false, state: 'cannot_render' } },
      CANNOT_RENDER_TEXT,
    ],
    ['a rejected call', { ok: false, error: 'boom' }, TARGET_LOST_TEXT],
  ])('keeps the region and explains %s', async (_, reply, text) => {
    await mount();
    h.fake.state.replies.remember_target = reply;
    start();
    await drag([100, 100], [300, 200]);
    expect(h.ctl.state.region).not.toBeNull();
    expect(screen.getByTestId('result-error').textContent).toBe(text);
    expect(screen.getByTestId('region-frame')).toBeTruthy();
  });

  it('enters selection on the select-region event', async () => {
    await mount();
    act(() => h.fake.dispatch('ol://select-region'));
    expect(screen.getByTestId('selection-layer')).toBeTruthy();
  });
});

describe('toolbar', () => {
  it('expands the bubble on a click but not after a drag', async () => {
    await mount();
    fireEvent.click(screen.getByTitle('ยุบแถบ'));
    const bubble = screen.getByTestId('toolbar-bubble');
    fireEvent.mouseDown(bubble, { clientX: 480, clientY: 40, button: 0 });
    fireEvent.mouseMove(window, { clientX: 520, clientY: 60 });
    fireEvent.mouseUp(window, { clientX: 520, clientY: 60 });
    fireEvent.click(bubble);
    expect(h.ctl.state.collapsed).toBe(true);
    expect(h.ctl.state.toolbarPos).toEqual({ x: 500, y: 40 });
    fireEvent.mouseDown(bubble, { clientX: 510, clientY: 50, button: 0 });
    fireEvent.mouseUp(window, { clientX: 510, clientY: 50 });
    fireEvent.click(bubble);
    expect(h.ctl.state.collapsed).toBe(false);
  });

  it('disables translate without a region and while busy', async () => {
    await mount();
    const button = () => screen.getByText('แปล (F9)').closest('button')!;
    expect(button().disabled).toBe(true);
    await set({ region: { ...REGION } });
    expect(button().disabled).toBe(false);
    await set({ busy: true, status: 'OCR…' });
    expect(button().disabled).toBe(true);
    expect(screen.getByTestId('result-prompt').textContent).toBe('OCR…');
  });

  it('hides the overlay window from its close button', async () => {
    await mount();
    fireEvent.click(screen.getByTitle('ปิดโอเวอร์เลย์ (F10)'));
    expect(h.windows.hideOverlay).toHaveBeenCalledTimes(1);
  });

  it('shows the click-through state from the host', async () => {
    await mount();
    expect(screen.getByTestId('click-through-dot').title).toBe('คลิกทะลุไปหน้าต่างด้านหลัง');
    act(() => h.fake.dispatch('click-through-changed', false));
    expect(screen.getByTestId('click-through-dot').title).toBe('แถบกำลังรับคลิก');
  });

  it.each([
    ['an empty recognizer list', [], 'ja', false],
    ['a recognizer for the language', ['ja'], 'ja', false],
    ['no recognizer for the language', ['en-US'], 'ja', true],
  ])('with %s the missing-pack notice shows: %s', async (_, langs, src, shown) => {
    await mount({ ocrLangs: langs });
    await set({ sourceLang: src });
    expect(screen.queryByTestId('no-pack-notice') !== null).toBe(shown);
  });

  it('offers sign-in and a recheck, but no settings link outside Windows 11', async () => {
    await mount({ ocrLangs: ['en-US'], token: null });
    expect(screen.queryByText('เพิ่มภาษาในการตั้งค่า')).toBeNull();
    fireEvent.click(screen.getByText('เปิดหน้าเข้าสู่ระบบ'));
    expect(h.windows.showMain).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByText('ตรวจอีกครั้ง'));
    await act(() => h.settle());
    expect(screen.getByTestId('notice').textContent).toBe('ตรวจแล้ว ถ้ายังไม่ขึ้นให้เปิดแอปใหม่อีกครั้ง');
    await set({ isWindows11: true });
    fireEvent.click(screen.getByText('เพิ่มภาษาในการตั้งค่า'));
    expect(h.windows.openUrl).toHaveBeenCalledWith('ms-settings:regionlanguage-adddisplaylanguage');
  });

  it('refreshes the recognizer list on window focus', async () => {
    await mount();
    const before = h.fake.calls('ocr_available_languages').length;
    fireEvent.focus(window);
    expect(h.fake.calls('ocr_available_languages').length).toBe(before + 1);
  });

  it('counts the known words of the source language', async () => {
    await mount();
    act(() => h.fake.dispatch('ol://known-words', { byLang: { ja: ['猫', '犬'] } }));
    expect(screen.getByText('รู้แล้ว 2 คำ')).toBeTruthy();
  });

  it('logs the system build at start', async () => {
    await mount();
    expect(h.logs).toContain('[os] build 0, windows 11 = false');
  });
});

describe('caption box and quick settings', () => {
  it('moves the caption anchor by its handle, stays inside the page and stores it', async () => {
    await mount();
    await set({ region: { ...REGION }, displayMode: 'subtitle', translation: translation('ย้ายได้') });
    await act(() => new Promise((r) => setTimeout(r, 30)));
    const handle = screen.getByTestId('subtitle-handle');
    // jsdom's page is 1024 x 768; the default anchor sits at (512, 652.8).
    fireEvent.mouseDown(handle, { clientX: 522, clientY: 662 });
    expect(screen.getByTestId('drag-layer')).toBeTruthy();
    fireEvent.mouseMove(window, { clientX: 266, clientY: 393 });
    const { fx, fy } = h.ctl.state.subPos;
    expect([fx, +fy.toFixed(3)]).toEqual([0.25, 0.5]);
    expect(JSON.parse(localStorage.getItem('ol:subPos')!)).toEqual({ fx, fy });
    fireEvent.mouseMove(window, { clientX: 5000, clientY: -100 });
    fireEvent.mouseUp(window);
    expect(h.ctl.state.subPos).toEqual({ fx: 1, fy: 0 });
    expect(screen.queryByTestId('drag-layer')).toBeNull();
    fireEvent.click(screen.getByTitle('ปรับหน้าตาด่วน'));
    fireEvent.click(screen.getByText('รีเซ็ตตำแหน่งกล่อง'));
    expect(h.ctl.state.subPos).toEqual({ fx: 0.5, fy: 0.85 });
  });

  it('changes the appearance locally without telling the main window', async () => {
    await mount();
    fireEvent.click(screen.getByTitle('ปรับหน้าตาด่วน'));
    const before = h.fake.calls().length;
    fireEvent.click(screen.getByTestId('quick-panel').querySelector('[role="switch"]')!);
    fireEvent.change(screen.getAllByRole('slider')[1], { target: { value: '1.25' } });
    expect(h.ctl.state.appearance).toEqual({ opacity: 0.66, fontScale: 1.25, showSource: false });
    expect(screen.getByText('1.25×')).toBeTruthy();
    expect(
      h.fake
        .calls()
        .slice(before)
        .filter((c) => c.cmd.startsWith('event.')),
    ).toEqual([]);
  });

  it('hides the region frame in subtitle mode while a translation shows, unless turned off', async () => {
    await mount();
    await set({ region: { ...REGION }, displayMode: 'subtitle', translation: translation('x') });
    expect(screen.queryByTestId('region-frame')).toBeNull();
    await set({ hideRegionSub: false });
    expect(screen.getByTestId('region-frame')).toBeTruthy();
    await set({ hideRegionSub: true, displayMode: 'panel' });
    expect(screen.getByTestId('region-frame')).toBeTruthy();
  });
});

describe('result area', () => {
  it('lists languages, timings and boxes under a translation', () => {
    expect(
      resultFacts({
        translation: translation('x'),
        timings: { ocrMs: 123.6, translateMs: 1460, engine: 'win' },
        ocr: {
          text: 'a',
          lines: 2,
          lang: 'ja',
          line_boxes: [
            { text: 'a', bbox: { x: 0, y: 0, w: 1, h: 1 }, words: [{ text: 'a', bbox: { x: 0, y: 0, w: 1, h: 1 } }] },
            { text: 'b', bbox: { x: 0, y: 0, w: 1, h: 1 }, words: [] },
          ],
        },
      }),
    ).toEqual(['JA → TH', 'OCR 124ms', 'แปล 1.5s', 'boxes 2บรรทัด/1คำ']);
    expect(
      resultFacts({
        translation: translation('x'),
        timings: { ocrMs: 800, translateMs: 0, engine: 'vision' },
        ocr: null,
      }),
    ).toEqual(['JA → TH', 'Vision 800ms']);
  });

  it('points to the screen in panel and subtitle modes and shows the all-known line', async () => {
    await mount();
    await set({ region: { ...REGION }, translation: translation('แปลแล้ว'), displayMode: 'subtitle' });
    expect(screen.getByTestId('result-elsewhere').textContent).toBe('แสดงคำแปลบนหน้าจอ (โหมดคำบรรยาย) ดูที่พื้นที่ที่เลือก');
    await set({ translation: null, allKnown: true });
    expect(screen.getByTestId('result-all-known').textContent).toBe('อ่านได้ทุกคำแล้ว กด F9 อีกครั้งเพื่อแปล');
  });

  it('labels the suspect box by its reason and hides re-reading in realtime', async () => {
    await mount();
    await set({ suspect: { suspect: true, reason: 'symbols' } });
    expect(screen.getByTestId('suspect-box').textContent).toContain('OCR อาจอ่านเพี้ยน (อักขระแปลก)');
    expect(screen.getByText('อ่านใหม่')).toBeTruthy();
    await set({ region: { ...REGION } });
    act(() => h.ctl.realtime.turnOn());
    expect(screen.queryByText('อ่านใหม่')).toBeNull();
  });
});

describe('fades and highlights', () => {
  it('cross-fades a changed text for 180 ms', async () => {
    vi.useFakeTimers();
    const { rerender } = render(<CrossfadeText text="old" />);
    rerender(<CrossfadeText text="new" />);
    expect(screen.getByTestId('crossfade-out').textContent).toBe('old');
    act(() => vi.advanceTimersByTime(180));
    expect(screen.queryByTestId('crossfade-out')).toBeNull();
    expect(screen.getByText('new')).toBeTruthy();
  });

  it('keeps the caption box with its last text while it fades out', async () => {
    await mount();
    await set({ region: { ...REGION }, displayMode: 'subtitle', translation: translation('บรรทัดสุดท้าย') });
    await act(() => new Promise((r) => setTimeout(r, 30)));
    expect(screen.getByTestId('subtitle-box').style.opacity).toBe('1');
    await set({ subHidden: true });
    expect(screen.getByTestId('subtitle-box').style.opacity).toBe('0');
    expect(screen.getByTestId('subtitle-box').textContent).toContain('บรรทัดสุดท้าย');
    await act(() => new Promise((r) => setTimeout(r, 200)));
    expect(screen.queryByTestId('subtitle-box')).toBeNull();
  });

  it('dims known words, underlines the others and counts them', () => {
    render(
      <KnownWordHighlight text="The cat sat on a mat." language="en" known={new Set(['cat'])} font="sans-serif" />,
    );
    const el = screen.getByTestId('known-highlight');
    expect([...el.querySelectorAll('[data-known="1"]')].map((e) => e.textContent)).toEqual(['cat']);
    expect([...el.querySelectorAll('[data-known="0"]')].map((e) => e.textContent)).toEqual(['sat', 'mat']);
    expect(el.textContent).toContain('· รู้ 1/3 คำ');
  });
});
