// The settings page and its help dialogs in Chromium, signed in, with a glossary answered
// by routed backend requests: nothing runs past the page's edge, the dialogs fit the
// window, and screenshots are kept for a look.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { FakeBridgeState } from '../shared/testing/fakeBridge';
import {
  launch,
  openMain,
  pageErrors,
  routeBackend,
  serveDist,
  SHOTS,
  storedSessionJson,
  type BackendAnswer,
  type Browser,
} from './harness';

const USER = '00000000-0000-4000-8000-0000000000aa';

let server: Awaited<ReturnType<typeof serveDist>>;
let browser: Browser;

beforeAll(async () => {
  server = await serveDist();
  browser = await launch({ width: 1280, height: 800 });
  mkdirSync(SHOTS, { recursive: true });
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
});

let seq = 0;
const term = (title: string, category: string | null, source: string, target: string, note: string | null) => ({
  id: `00000000-0000-4000-8000-${String(++seq).padStart(12, '0')}`,
  user_id: USER,
  title_key: title,
  source_term: source,
  target_term: target,
  note,
  category,
  created_at: `2026-01-01T10:00:${String(seq).padStart(2, '0')}Z`,
});

const GLOSSARY = [
  term('Lumina Tactics', 'เกม', 'Aria', 'อาเรีย', 'หญิง หัวหน้าหน่วยอัศวินแสง ใจร้อนแต่ใจดี'),
  term('Lumina Tactics', 'เกม', 'Kaito', 'ไคโตะ', 'ชาย นักดาบ พูดน้อย'),
  term('Lumina Tactics', 'เกม', 'Order of Dawn', 'ภาคีรุ่งอรุณ', 'องค์กรอัศวิน'),
  term('Lumina Tactics', 'เกม', 'Starheart Crystal', 'ผลึกหัวใจดารา', null),
  term('NOVA9 Starlight Runway', 'K-pop', 'Novies', 'โนวี่ส์', 'ชื่อแฟนคลับ'),
];

function backendAnswer(method: string, url: URL): BackendAnswer {
  if (url.pathname === '/rest/v1/orlu_glossary_terms' && method === 'GET') return { body: GLOSSARY };
  if (url.pathname === '/functions/v1/ol-heartbeat') return { body: { session_id: 's1' } };
  // The frame also reads the learning tables and the first-sign-in answers: an account that
  // answered them once and has no cards yet, so no dialog covers the page.
  if (url.pathname === '/rest/v1/orlu_onboarding' && method === 'GET')
    return { body: [{ onboarded_at: '2026-01-01T00:00:00Z' }] };
  if (url.pathname.startsWith('/rest/v1/orlu_') && method === 'GET') return { body: [] };
  return { status: 404, body: { message: 'not routed in this test' } };
}

const PACKS = {
  supported: true,
  packs: [
    { key: 'en-US', installed: true },
    { key: 'ja', installed: true },
    { key: 'ko', installed: false },
    { key: 'zh-Hans-CN', installed: false },
    { key: 'zh-Hant-TW', installed: false },
  ],
  installing_key: 'ko',
  installing_secs: 75,
  last_key: null,
  last_status: null,
  timeout_secs: 900,
};

async function openSettings(): Promise<Page> {
  const main = await openMain(browser, server.url, {
    version: '1.0.11',
    storage: {
      'sb-orlu-auth-token': storedSessionJson(USER),
      'ol:glossaryTitle': 'Lumina Tactics',
      'ol:gameContext': 'Lumina Tactics เกม JRPG วางแผนการรบ โลกแฟนตาซียุคกลาง ตัวละครหลักพูดเป็นกันเอง อัศวินพูดสุภาพแบบโบราณ',
      'ol:ocrSuspectCounts': JSON.stringify({
        ja: { total: 4, reasons: { 'mixed-script': 3, symbols: 1 } },
        ko: { total: 1, reasons: { other: 1 } },
      }),
    },
    replies: {
      ocr_available_languages: { ok: true, value: ['en-US', 'ja', 'th'] },
      ocr_packs_status: { ok: true, value: PACKS },
      update_support: { ok: true, value: { supported: true, version: '1.0.11' } },
      log_info: {
        ok: true,
        value: {
          dir: '/home/mali/.local/share/com.orlu.app/logs',
          file: '/home/mali/.local/share/com.orlu.app/logs/orlu.log',
          exists: true,
          bytes: 48213,
          last_error: null,
        },
      },
    },
    beforeLoad: (page) => routeBackend(page, backendAnswer),
  });
  await main.getByRole('button', { name: 'ตั้งค่า' }).click();
  await main.getByRole('heading', { name: 'ตั้งค่า', level: 1 }).waitFor();
  await main.locator('input[value="Starheart Crystal"]').waitFor();
  await main.evaluate(() => document.fonts.ready);
  return main;
}

/** Elements with text of their own whose box reaches past the right edge of the page column. */
const overflowing = (page: Page) =>
  page.evaluate(() => {
    const column = document.querySelector('main > div') as HTMLElement;
    const right = column.getBoundingClientRect().right;
    const out: string[] = [];
    for (const el of column.querySelectorAll<HTMLElement>('*')) {
      const own = [...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent!.trim() !== '');
      if (!own) continue;
      const r = el.getBoundingClientRect();
      if (r.width > 0 && (r.right > right + 1 || el.scrollWidth > el.clientWidth + 1))
        out.push(el.textContent!.slice(0, 60));
    }
    return out;
  });

describe('settings page', () => {
  it('shows every section signed in, with nothing cut at the right edge', async () => {
    const page = await openSettings();
    const titles = await page.locator('main h2').allTextContents();
    expect(titles).toEqual([
      'ภาษา',
      'คำเรียกเกาหลี',
      'บริบทเนื้อหา',
      'คำแปลเฉพาะ (Glossary)',
      'ระดับภาษา (โหมดเรียนรู้)',
      'ปุ่มลัด',
      'เครื่อง OCR',
      'ตรวจสอบ OCR (วินิจฉัย)',
      'อัปเดต',
      'บันทึกการทำงาน',
      'หน้าตาโอเวอร์เลย์',
      'การเริ่มทำงาน',
    ]);
    // the running install, a download in progress and the glossary of the stored title
    await page.evaluate(() =>
      (window as unknown as { __fakeHost: FakeBridgeState }).__fakeHost.dispatch('update-progress', {
        downloaded: 7340032,
        total: 20971520,
        percent: 35,
      }),
    );
    await page.getByTestId('update-progress').waitFor();
    expect(await page.getByTestId('pack-installing').textContent()).toContain('ผ่านไป 1:15');
    expect(await page.locator('[data-testid="glossary-entry"]').count()).toBe(4);
    expect(await overflowing(page)).toEqual([]);
    expect(await page.evaluate(() => document.fonts.check('16px Kanit', 'ตั้งค่า'))).toBe(true);

    await page.screenshot({ path: join(SHOTS, 'settings-top.png') });
    await page.locator('main').evaluate((m) => m.scrollTo(0, m.scrollHeight));
    await page.screenshot({ path: join(SHOTS, 'settings-bottom.png') });
    // the whole page in one picture: a window as tall as the page
    const height = await page.locator('main').evaluate((m) => m.scrollHeight + 44);
    await page.setViewportSize({ width: 1280, height });
    await page.screenshot({ path: join(SHOTS, 'settings-full.png') });
    await page.setViewportSize({ width: 1280, height: 800 });
    expect(pageErrors(page)).toEqual([]);
    await page.close();
  });

  it.each([
    ['ดูตัวอย่าง / วิธีเขียน', 'วิธีเขียนบริบท', 'help-context.png'],
    ['ดูตัวอย่าง / วิธีใช้', 'วิธีใช้ Glossary (ให้ AI ช่วยทำรายการ)', 'help-glossary.png'],
  ])('the help dialog of "%s" fits the window and its body scrolls', async (button, title, shot) => {
    const page = await openSettings();
    await page.getByRole('button', { name: button }).click();
    const dialog = page.getByRole('dialog', { name: title });
    await dialog.waitFor();
    const box = (await dialog.boundingBox())!;
    expect(box.height).toBeLessThanOrEqual(800 * 0.85 + 1);
    expect(box.y).toBeGreaterThanOrEqual(0);
    const body = dialog.locator('div.overflow-y-auto');
    expect(await body.evaluate((el) => el.scrollHeight > el.clientHeight)).toBe(true);
    const cut = await dialog.evaluate((d) =>
      [...d.querySelectorAll<HTMLElement>('h2, h3, p, pre, li')]
        .filter((el) => el.scrollWidth > el.clientWidth + 1)
        .map((el) => el.textContent!.slice(0, 60)),
    );
    expect(cut).toEqual([]);
    await page.screenshot({ path: join(SHOTS, shot) });
    await body.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await page.screenshot({ path: join(SHOTS, shot.replace('.png', '-end.png')) });
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await page.close();
  });

  it('the new-title form with its category chips and the delete confirmation fit their place', async () => {
    const page = await openSettings();
    await page.getByRole('button', { name: 'เพิ่มหัวข้อ' }).click();
    await page.getByPlaceholder('ชื่อเกม / เพลง / บทความ').fill('Neon Shinobi 2099');
    await page.getByRole('button', { name: 'K-pop' }).click();
    await page.getByPlaceholder('ชื่อเกม / เพลง / บทความ').scrollIntoViewIfNeeded();
    expect(await overflowing(page)).toEqual([]);
    await page.screenshot({ path: join(SHOTS, 'glossary-new-title.png') });
    await page.getByRole('button', { name: 'ยกเลิก' }).click();
    await page.getByRole('combobox', { name: 'หมวด' }).selectOption('เกม');
    await page.getByRole('button', { name: 'ลบหมวด (ทั้งหัวข้อและคำแปล)' }).click();
    const dialog = page.getByRole('dialog', { name: 'ลบหมวด' });
    expect(await dialog.locator('p').textContent()).toBe(
      'ลบหมวด “เกม”?\nจะลบ 1 หัวข้อ (Lumina Tactics) และคำแปลทั้งหมด 4 คำ\nกู้คืนไม่ได้',
    );
    await page.screenshot({ path: join(SHOTS, 'glossary-confirm.png') });
    await dialog.getByRole('button', { name: 'ยกเลิก' }).click();
    await page.close();
  });
});
