import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { FakeBridgeState } from '../shared/testing/fakeBridge';
import { fakeState, launch, openOverlay, pageErrors, serveDist, SHOTS, type Browser } from './harness';

let server: Awaited<ReturnType<typeof serveDist>>;
const browsers: Browser[] = [];

beforeAll(async () => {
  server = await serveDist();
  mkdirSync(SHOTS, { recursive: true });
});
afterAll(async () => {
  for (const b of browsers) await b.close();
  await server?.close();
});

async function browser(opts: Parameters<typeof launch>[0] = {}) {
  const b = await launch(opts);
  browsers.push(b);
  return b;
}

type Region = { x: number; y: number; w: number; h: number };

const lastRegions = (page: Page) =>
  fakeState(page, (s: FakeBridgeState) => {
    const calls = s.calls.filter((c) => c.cmd === 'set_interactive_regions');
    return calls.length
      ? (calls[calls.length - 1].args.regions as { x: number; y: number; w: number; h: number }[])
      : null;
  });

const hostCalls = (page: Page, cmd: string) =>
  fakeState(
    page,
    new Function('s', `return s.calls.filter((c) => c.cmd === ${JSON.stringify(cmd)}).map((c) => c.args)`) as (
      s: FakeBridgeState,
    ) => Record<string, unknown>[],
  );

const dispatch = (page: Page, event: string, payload: unknown = null) =>
  page.evaluate(
    ([e, p]) => (window as unknown as { __fakeHost: FakeBridgeState }).__fakeHost.dispatch(e as string, p),
    [event, payload] as const,
  );

const cssRect = (page: Page, testId: string) =>
  page.locator(`[data-testid="${testId}"]`).evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  });

/** Waits until a report after `since` holds the expected rectangles. */
/** The last report once it passes the check, tried for 2.5 s; `look` reads the page again before each try. */
async function reportedSoon(page: Page, check: (regions: Region[]) => boolean, look?: () => Promise<void>) {
  for (let i = 0; i < 50; i++) {
    await look?.();
    const regions = await lastRegions(page);
    if (regions && check(regions)) return regions;
    await page.waitForTimeout(50);
  }
  return lastRegions(page);
}

const scaled = (r: Region, k: number) => ({ x: r.x * k, y: r.y * k, w: r.w * k, h: r.h * k });
const close = (a: Region, b: Region) =>
  Math.abs(a.x - b.x) < 0.01 && Math.abs(a.y - b.y) < 0.01 && Math.abs(a.w - b.w) < 0.01 && Math.abs(a.h - b.h) < 0.01;

async function selectRegion(page: Page, from: [number, number], to: [number, number]) {
  await page.getByText('เลือกพื้นที่', { exact: true }).click();
  await page.mouse.move(from[0], from[1]);
  await page.mouse.down();
  await page.mouse.move((from[0] + to[0]) / 2, (from[1] + to[1]) / 2);
  await page.mouse.move(to[0], to[1]);
  await page.mouse.up();
}

describe('interactive rectangles', () => {
  it('are reported in device pixels at a ratio of 1.5', async () => {
    const page = await openOverlay(await browser({ scale: 1.5 }), server.url);
    const toolbar = await cssRect(page, 'toolbar');
    expect(toolbar.x).toBe(460);
    const regions = await reportedSoon(page, (r) => r.length === 1 && close(r[0], scaled(toolbar, 1.5)));
    expect(regions).toEqual([scaled(toolbar, 1.5)]);
    expect(regions![0].x).toBe(690);
    expect(pageErrors(page)).toEqual([]);
  });

  it('report the bubble in place of a collapsed toolbar', async () => {
    const page = await openOverlay(await browser({ scale: 1.5 }), server.url);
    await page.getByTitle('ยุบแถบ').click();
    const bubble = await cssRect(page, 'toolbar-bubble');
    expect([bubble.w, bubble.h]).toEqual([52, 52]);
    const regions = await reportedSoon(page, (r) => r.length === 1 && close(r[0], scaled(bubble, 1.5)));
    expect(regions).toEqual([scaled(bubble, 1.5)]);
  });

  it('report the caption handle but not the caption text', async () => {
    const page = await openOverlay(await browser(), server.url, {
      storage: { 'ol:displayMode': 'subtitle' },
      replies: {
        ocr_screen_region_frac: { ok: true, value: { text: 'こんにちは', lines: 1, lang: 'ja' } },
        translate_text: {
          ok: true,
          value: { text: 'สวัสดี', provider: 'backend', cached: false, source_lang: 'ja', target_lang: 'th' },
        },
      },
    });
    await dispatch(page, 'ol://auth-token', { token: 'jwt' });
    await selectRegion(page, [200, 500], [700, 600]);
    await dispatch(page, 'translate-region');
    await page.waitForSelector('[data-testid="subtitle-box"]');
    // The box may still be settling (its fade, a late font) when the first reports go out.
    let handle = await cssRect(page, 'subtitle-handle');
    const regions = await reportedSoon(
      page,
      (r) => r.length === 2 && r.some((x) => close(x, handle)),
      async () => {
        handle = await cssRect(page, 'subtitle-handle');
      },
    );
    expect(regions).toHaveLength(2);
    expect(regions!.some((r) => close(r, handle))).toBe(true);
    expect((await cssRect(page, 'subtitle-box')).h).toBeGreaterThan(handle.h + 10);
  });
});

describe('region selection', () => {
  it('sends the dragged rectangle as fractions, keeps it for drags under 8 px and on Escape', async () => {
    const page = await openOverlay(await browser(), server.url);
    await selectRegion(page, [640, 360], [128, 72]);
    const remembered = await hostCalls(page, 'remember_target');
    expect(remembered).toHaveLength(1);
    const r = remembered[0] as Record<string, number>;
    expect([r.fx, r.fy, r.fw, r.fh].map((v) => +v.toFixed(4))).toEqual([0.1, 0.1, 0.4, 0.4]);
    await expect(page.locator('[data-testid="region-frame"]').count()).resolves.toBe(1);

    await selectRegion(page, [100, 100], [600, 107]);
    await page.getByText('เลือกพื้นที่', { exact: true }).click();
    await page.mouse.move(300, 300);
    await page.mouse.down();
    await page.mouse.move(500, 500);
    await page.keyboard.press('Escape');
    await page.mouse.up();
    expect(await hostCalls(page, 'remember_target')).toHaveLength(1);
    await expect(page.locator('[data-testid="selection-layer"]').count()).resolves.toBe(0);
    const frame = await cssRect(page, 'region-frame');
    expect([frame.x, frame.y, frame.w, frame.h]).toEqual([125, 69, 518, 294]);
  });
});

describe('stored preferences', () => {
  it.each([
    ['ol:subOpacity', '0.3', '0.85'],
    ['ol:subOpacity', 'abc', '0.85'],
    ['ol:subOpacity', '0.4', '0.4'],
    ['ol:subPos', '{"fx":1.2,"fy":0.5}', '{"fx":0.5,"fy":0.85}'],
    ['ol:subPos', '{"fx":0.25,"fy":0.5}', '{"fx":0.25,"fy":0.5}'],
    ['ol:displayMode', 'bubble', 'panel'],
    ['ol:suppress', 'no', '1'],
    ['ol:visionMode', 'yes', '0'],
    ['ol:subFont', 'XL', 'M'],
    ['ol:sourceLang', '', ''],
  ])('%s stored as %j is read and written back as %j', async (key, stored, written) => {
    const b = browsers[0] ?? (await browser());
    const page = await openOverlay(b, server.url, { storage: { [key]: stored } });
    await expect(page.evaluate((k) => localStorage.getItem(k), key)).resolves.toBe(written);
    await page.close();
  });
});

describe('toolbar position', () => {
  it.each([
    [1280, 460],
    [300, 16],
  ])('starts on a %i px page at x %i', async (width, x) => {
    const page = await openOverlay(await browser({ width, height: 600 }), server.url);
    expect((await cssRect(page, 'toolbar')).x).toBe(x);
  });

  it('stays inside the page while dragged, expanded and collapsed', async () => {
    const page = await openOverlay(await browser({ width: 1280, height: 720 }), server.url);
    const drag = async (testId: string, by: [number, number]) => {
      const r = await cssRect(page, testId);
      const start: [number, number] = [r.x + 20, r.y + 15];
      await page.mouse.move(...start);
      await page.mouse.down();
      await page.mouse.move(start[0] + by[0] / 2, start[1] + by[1] / 2);
      await page.mouse.move(start[0] + by[0], start[1] + by[1]);
      await page.mouse.up();
    };
    await drag('toolbar-header', [2000, -500]);
    expect(await cssRect(page, 'toolbar')).toMatchObject({ x: 1280 - 360, y: 0 });
    await drag('toolbar-header', [-3000, 3000]);
    expect(await cssRect(page, 'toolbar')).toMatchObject({ x: 0, y: 720 - 40 });
    await page.getByTitle('ยุบแถบ').click();
    await drag('toolbar-bubble', [3000, 0]);
    expect(await cssRect(page, 'toolbar-bubble')).toMatchObject({ x: 1280 - 52, y: 720 - 40 });
    await expect(page.locator('[data-testid="toolbar-bubble"]').count()).resolves.toBe(1);
  });
});

async function translatedPage(opts: {
  mode: string;
  text: string;
  region: [[number, number], [number, number]];
  fontScale?: number;
  showSource?: boolean;
  storage?: Record<string, string>;
}) {
  const page = await openOverlay(browsers[0] ?? (await browser()), server.url, {
    storage: { 'ol:displayMode': opts.mode, ...opts.storage },
    replies: {
      ocr_screen_region_frac: {
        ok: true,
        value: {
          text: '勇者よ、目を覚ましなさい。',
          lines: 1,
          lang: 'ja',
          line_boxes: [{ text: 'x', bbox: { x: 0, y: 0, w: 1, h: 1 }, words: [] }],
        },
      },
      translate_text: {
        ok: true,
        value: { text: opts.text, provider: 'backend', cached: false, source_lang: 'ja', target_lang: 'th' },
      },
    },
  });
  await page.addStyleTag({ content: 'body { background: #1e293b !important; }' });
  await dispatch(page, 'ol://auth-token', { token: 'jwt' });
  await dispatch(page, 'ol://known-words', { byLang: { ja: ['勇者'] } });
  if (opts.fontScale !== undefined || opts.showSource !== undefined) {
    await dispatch(page, 'ol://overlay-config', {
      opacity: 0.8,
      fontScale: opts.fontScale ?? 1,
      showSource: opts.showSource ?? true,
    });
  }
  await selectRegion(page, ...opts.region);
  await dispatch(page, 'translate-region');
  await page.waitForSelector(opts.mode === 'panel' ? '[data-testid="panel-text"]' : '[data-testid="result-facts"]');
  await page.waitForTimeout(300);
  return page;
}

const panelFontSize = (page: Page) =>
  page.locator('[data-testid="panel-text"]').evaluate((el) => parseFloat(getComputedStyle(el).fontSize));

describe('panel auto-fit', () => {
  it('starts at 22 x the font scale for a short translation', async () => {
    const page = await translatedPage({
      mode: 'panel',
      text: 'สั้น',
      region: [
        [200, 200],
        [700, 300],
      ],
      fontScale: 1.6,
    });
    expect(await panelFontSize(page)).toBe(35);
  });

  it('shrinks a long translation over a low region, to no less than 14 px', async () => {
    const long = 'ข้อความยาวมาก '.repeat(120);
    const page = await translatedPage({
      mode: 'panel',
      text: long,
      region: [
        [200, 600],
        [500, 660],
      ],
    });
    expect(await panelFontSize(page)).toBe(14);
  });

  it('shrinks a medium translation just enough to fit', async () => {
    const text = 'ผู้กล้าเอ๋ย ตื่นขึ้นมาเถิด โลกกำลังรอเจ้าอยู่ '.repeat(7);
    const page = await translatedPage({
      mode: 'panel',
      text,
      region: [
        [200, 500],
        [700, 560],
      ],
      showSource: false,
    });
    const size = await panelFontSize(page);
    expect(size).toBeGreaterThan(14);
    expect(size).toBeLessThan(22);
    const available = 0.94 * 720 - 500 - 22;
    const height = await page.locator('[data-testid="panel-text"]').evaluate((el) => el.scrollHeight);
    expect(height).toBeLessThanOrEqual(available);
  });
});

describe('display modes', () => {
  it.each(['pill', 'panel', 'subtitle'])('draws the %s mode (screenshot kept with the test run)', async (mode) => {
    const page = await translatedPage({
      mode,
      text: 'ผู้กล้าเอ๋ย ตื่นขึ้นมาเถิด',
      region: [
        [300, 420],
        [980, 520],
      ],
    });
    if (mode === 'pill')
      await expect(page.locator('[data-testid="panel-box"], [data-testid="subtitle-box"]').count()).resolves.toBe(0);
    if (mode === 'panel')
      await expect(page.locator('[data-testid="known-highlight"]').textContent()).resolves.toContain('· รู้ 1/');
    if (mode === 'subtitle') await expect(page.locator('[data-testid="subtitle-box"]').count()).resolves.toBe(1);
    await page.screenshot({ path: join(SHOTS, `mode-${mode}.png`) });
    expect(pageErrors(page)).toEqual([]);
  });
});

// A rectangle of a couple of glyphs is a region still: the tag must stay one line above it,
// and the result must lay out as a box of words rather than a column, on the page.
describe('a tiny region', () => {
  const box = (page: Page, id: string) =>
    page.locator(`[data-testid="${id}"]`).evaluate((el) => el.getBoundingClientRect().toJSON());

  it.each([
    [
      'in the middle',
      [
        [600, 300],
        [624, 320],
      ],
    ],
    [
      'at the right edge',
      [
        [1250, 300],
        [1274, 320],
      ],
    ],
  ] as const)('lays out the panel %s', async (_where, region) => {
    const page = await translatedPage({
      mode: 'panel',
      text: 'ผู้กล้าเอ๋ย ตื่นขึ้นมาเถิด โลกกำลังรอเจ้าอยู่',
      region: region as never,
    });
    const panel = await box(page, 'panel-box');
    expect(panel.width).toBeGreaterThanOrEqual(240);
    expect(panel.left).toBeGreaterThanOrEqual(0);
    expect(panel.right).toBeLessThanOrEqual(1280);
    expect(panel.height).toBeLessThan(200);
    await page.screenshot({ path: join(SHOTS, `tiny-region-panel-${region[0][0]}.png`) });
  });

  it.each(['pill', 'panel', 'subtitle'])('keeps the region tag on one line in %s mode', async (mode) => {
    // In subtitle mode the frame shows beside a translation only with its hiding turned off.
    const page = await translatedPage({
      mode,
      text: 'ผู้กล้าเอ๋ย ตื่นขึ้นมาเถิด',
      region: [
        [600, 300],
        [624, 320],
      ],
      storage: { 'ol:hideRegionSub': '0' },
    });
    const tag = await page.getByText('พื้นที่ที่เลือก', { exact: true }).evaluate((el) => el.getBoundingClientRect().toJSON());
    expect(tag.height).toBeLessThanOrEqual(18);
    expect(tag.width).toBeGreaterThan(24);
    if (mode === 'subtitle') {
      const sub = await box(page, 'subtitle-box');
      expect(sub.width).toBeGreaterThan(100);
    }
  });
});

// WCAG's relative luminance and contrast ratio of two sRGB colours.
function luminance([r, g, b]: number[]): number {
  const lin = (c: number) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
const contrast = (a: number[], b: number[]) => {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
};

describe('the control card over a bright scene', () => {
  it('keeps every label and status at AA contrast on the card at its lowest opacity', async () => {
    const page = await openOverlay(await browser(), server.url, { storage: { 'ol:displayMode': 'panel' } });
    await page.addStyleTag({ content: 'body { background: #ffffff !important; }' });
    await dispatch(page, 'ol://overlay-config', { opacity: 0.2, fontScale: 1, showSource: true });
    await dispatch(page, 'ol://known-words', { byLang: { ja: Array.from({ length: 702 }, (_, i) => `語${i}`) } });
    await selectRegion(page, [300, 420], [980, 520]);
    await page.getByTestId('realtime-toggle').click();
    await dispatch(page, 'ol://realtime-stats', { poll: 3, skip: 2, ocr: 1, distance: 0, changed: false });
    await page.getByText('เนื้อหายาก (Vision)').click();
    await page.getByTestId('realtime-stats').waitFor();
    const texts = await page.locator('[data-testid="toolbar"]').evaluate((bar) => {
      const wanted = ['จาก', 'เป็น', 'โหมด', 'รู้แล้ว 702 คำ', 'กด F9 แปลทีละภาพ · เรียลไทม์ใช้ OCR ปกติ'];
      const out: { text: string; color: string; shadow: string }[] = [];
      for (const el of bar.querySelectorAll<HTMLElement>('*')) {
        const own = [...el.childNodes]
          .filter((n) => n.nodeType === Node.TEXT_NODE)
          .map((n) => n.textContent!.trim())
          .join('');
        if (wanted.includes(own) || el.dataset.testid === 'realtime-stats') {
          const cs = getComputedStyle(el);
          out.push({ text: el.textContent!, color: cs.color, shadow: cs.textShadow });
        }
      }
      return out;
    });
    expect(texts.length).toBeGreaterThanOrEqual(6);
    const rgb = (css: string) =>
      css
        .match(/\d+(\.\d+)?/g)!
        .slice(0, 3)
        .map(Number);
    for (const t of texts) {
      // The halo is the card's colour at full strength: the text's own background whatever the game shows.
      expect(t.shadow, t.text).toContain('rgb(8, 13, 28)');
      expect(contrast(rgb(t.color), [8, 13, 28]), t.text).toBeGreaterThanOrEqual(4.5);
    }
    await page.locator('[data-testid="toolbar"]').screenshot({ path: join(SHOTS, 'toolbar-bright-scene.png') });
  });
});

describe('security policy', () => {
  it('loads, reads and translates under the host policy without a violation', async () => {
    const page = await translatedPage({
      mode: 'pill',
      text: 'ทดสอบ',
      region: [
        [300, 420],
        [980, 520],
      ],
    });
    const fonts = await page.evaluate(async () => {
      await document.fonts.ready;
      return [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family);
    });
    expect(fonts.length).toBeGreaterThan(0);
    expect(await hostCalls(page, 'ocr_screen_region_frac')).toHaveLength(1);
    expect(pageErrors(page)).toEqual([]);
  });
});

describe('realtime row', () => {
  // Lines of text an element's own text is laid out on.
  const textLines = (page: Page, testId: string) =>
    page.locator(`[data-testid="${testId}"]`).evaluate((el) => {
      const tops = new Set<number>();
      const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (!node.textContent?.trim()) continue;
        const range = document.createRange();
        range.selectNodeContents(node);
        for (const r of range.getClientRects()) if (r.width > 0) tops.add(Math.round(r.top));
      }
      return tops.size;
    });

  it('keeps the realtime label on one line and every count of the stats in view', async () => {
    const page = await openOverlay(await browser(), server.url);
    await selectRegion(page, [200, 400], [900, 560]);
    await page.locator('[data-testid="realtime-toggle"]').click();
    for (const paused of [false, true]) {
      if (paused) await dispatch(page, 'translate-region');
      await dispatch(page, 'ol://realtime-stats', {
        poll: 123456,
        skip: 98765,
        ocr: 12345,
        distance: 9,
        changed: false,
      });
      await page.waitForTimeout(100);
      const toggle = page.locator('[data-testid="realtime-toggle"]');
      await expect(toggle.textContent()).resolves.toBe(paused ? 'พัก' : 'เรียลไทม์');
      expect(await textLines(page, 'realtime-toggle'), 'the label on one line').toBe(1);
      expect(await toggle.evaluate((el) => el.scrollWidth <= el.clientWidth)).toBe(true);

      const stats = page.locator('[data-testid="realtime-stats"]');
      const text = await stats.textContent();
      expect(text).toMatch(/ข้าม 98765/);
      if (paused) expect(text).toMatch(/ · พัก$/);
      expect(await stats.evaluate((el) => el.scrollWidth <= el.clientWidth), 'nothing of the stats cut off').toBe(true);
      const toolbar = await cssRect(page, 'toolbar');
      const box = await cssRect(page, 'realtime-stats');
      expect(box.x + box.w).toBeLessThanOrEqual(toolbar.x + toolbar.w);
      await page
        .locator('[data-testid="toolbar"]')
        .screenshot({ path: join(SHOTS, `realtime-row-${paused ? 'paused' : 'on'}.png`) });
    }
    expect(pageErrors(page)).toEqual([]);
  });
});
