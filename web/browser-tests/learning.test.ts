// The vocabulary page (in the built pages) and the review (through the development server,
// since only the progress page leads to it) in Chromium, with a deck the test serves in
// place of the backend. Screenshots are kept with the test run.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { createServer, type ViteDevServer } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  launch,
  openMain,
  pageErrors,
  routeBackend,
  serveDist,
  SHOTS,
  storedSessionJson,
  type Browser,
} from './harness';
import { makeCard } from '../main/learning/testing/cards';
import type { WordCard } from '../main/learning/common/types';

const WEB = fileURLToPath(new URL('..', import.meta.url));
const USER_ID = '00000000-0000-4000-8000-000000000001';

let dist: Awaited<ReturnType<typeof serveDist>>;
let dev: ViteDevServer;
let devUrl: string;
let browser: Browser;

beforeAll(async () => {
  mkdirSync(SHOTS, { recursive: true });
  dist = await serveDist();
  dev = await createServer({
    configFile: join(WEB, 'vite.config.ts'),
    root: WEB,
    logLevel: 'error',
    server: { host: '127.0.0.1', port: 0, hmr: false },
  });
  await dev.listen();
  devUrl = dev.resolvedUrls!.local[0].replace(/\/$/, '');
  browser = await launch({ width: 1280, height: 820 });
});
afterAll(async () => {
  await browser?.close();
  await dev?.close();
  await dist?.close();
});

const HOUR = 3_600_000;
const at = (hoursAgo: number) => new Date(Date.now() - hoursAgo * HOUR).toISOString();

const card = (n: number, fields: Partial<WordCard>) =>
  makeCard({
    id: `10000000-0000-4000-8000-${String(n).padStart(12, '0')}`,
    user_id: USER_ID,
    updated_at: at(n),
    due: at(n),
    ...fields,
  });

// A deck as a week of play leaves it.
const DECK = [
  card(1, {
    term: '勇者',
    reading: 'ゆうしゃ',
    meaning: 'ผู้กล้า',
    context: 'おはようございます、勇者さま。',
    context_translation: 'อรุณสวัสดิ์ ท่านผู้กล้า',
    seen_count: 3,
    state: 1,
    reps: 1,
    stability: 2.3,
    difficulty: 6.2,
    due: at(6),
    last_review: at(7),
  }),
  card(2, { term: '宝箱', context: '宝箱を開けた！', context_translation: 'เปิดหีบสมบัติแล้ว!' }),
  card(3, {
    term: '冒険',
    reading: 'ぼうけん',
    meaning: 'การผจญภัย',
    state: 2,
    reps: 4,
    stability: 6.1,
    difficulty: 5.4,
    last_review: at(150),
  }),
  card(4, { term: '魔王', reading: 'まおう', meaning: 'จอมมาร', context: '魔王が目を覚ました。' }),
  card(5, { term: 'dragon', lang: 'en', meaning: 'มังกร', context: 'The dragon appeared in the north!' }),
  card(6, {
    term: '剣',
    reading: 'けん',
    meaning: 'ดาบ',
    suspended: true,
    lapses: 8,
    state: 3,
    stability: 0.8,
    difficulty: 8.9,
  }),
  card(7, { term: '村', reading: 'むら', meaning: 'หมู่บ้าน', marked_known: true }),
  card(8, { term: '던전', lang: 'ko', meaning: 'ดันเจี้ยน', seen_count: 2 }),
  card(9, {
    term: '呪文',
    reading: 'じゅもん',
    meaning: 'คาถา',
    state: 2,
    reps: 9,
    stability: 34,
    difficulty: 4.1,
    due: new Date(Date.now() + 30 * 24 * HOUR).toISOString(),
  }),
  card(10, { term: '仲間', reading: 'なかま', meaning: 'เพื่อนร่วมทาง', seen_count: 2 }),
];

const SETTINGS = [
  { lang: 'ja', level: 'N4', capture_enabled: true },
  { lang: 'ko', level: null, capture_enabled: false },
];

const session = () => storedSessionJson(USER_ID);

interface Served {
  requests: { method: string; path: string; body: unknown }[];
}

async function serveDeck(page: Page): Promise<Served> {
  const served: Served = { requests: [] };
  await routeBackend(page, (method, url, body) => {
    served.requests.push({ method, path: url.pathname + url.search, body });
    if (url.pathname === '/rest/v1/orlu_cards' && method === 'GET') {
      return { body: Number(url.searchParams.get('offset') ?? 0) > 0 ? [] : DECK };
    }
    if (url.pathname === '/rest/v1/orlu_learner_settings' && method === 'GET') return { body: SETTINGS };
    // A player who has answered the first-sign-in questions.
    if (url.pathname === '/rest/v1/orlu_onboarding' && method === 'GET') return { body: [{ onboarded_at: at(200) }] };
    if (url.pathname === '/functions/v1/translate') {
      const items = ((body as { items?: { word: string }[] })?.items ?? []).map((i) => ({
        word: i.word,
        meaning: i.word === '宝箱' ? 'หีบสมบัติ' : null,
        reading: i.word === '宝箱' ? 'たからばこ' : null,
      }));
      return { body: { items } };
    }
    if (url.pathname === '/functions/v1/ol-heartbeat')
      return { body: { session_id: '20000000-0000-4000-8000-000000000001' } };
    if (method === 'PATCH') return { body: [{ id: 'x' }] };
    return undefined;
  });
  return served;
}

/** The main area shows everything without a sideways scroll bar. */
const overflowsSideways = (page: Page) =>
  page.evaluate(() => {
    const main = document.querySelector('main')!;
    return main.scrollWidth > main.clientWidth;
  });

describe('the vocabulary page', () => {
  it('lists the deck with its figures, levels and controls', async () => {
    const main = await openMain(browser, `${dist.url}/index.html`, {
      storage: { 'sb-orlu-auth-token': session() },
      beforeLoad: async (p) => void (await serveDeck(p)),
    });
    await main.getByRole('button', { name: 'คลังคำศัพท์' }).click();
    await main.waitForSelector('[data-testid="card-row"]');
    expect(await main.locator('[data-testid="card-row"]').count()).toBe(DECK.length);
    expect(await main.getByTestId('card-count').textContent()).toBe(String(DECK.length));
    // N5 and N4 of the Japanese list plus the one card marked known.
    expect(await main.getByTestId('figure-known').textContent()).toContain('~1,356');
    // Six steps side by side on a window this wide.
    const tops = await main
      .locator('[data-testid="level-picker-ja"] button')
      .evaluateAll((bs) => bs.map((b) => b.getBoundingClientRect().top));
    expect(new Set(tops).size).toBe(1);
    expect(await overflowsSideways(main)).toBe(false);
    await main.screenshot({ path: join(SHOTS, 'vocabulary-top.png') });
    await main.evaluate(() => document.querySelector('main')!.scrollTo(0, 1e6));
    await main.waitForTimeout(200);
    await main.screenshot({ path: join(SHOTS, 'vocabulary-list.png') });
    expect(pageErrors(main)).toEqual([]);
  });
});

describe('the review', () => {
  async function openReview() {
    let served: Served = { requests: [] };
    const page = await openMain(browser, `${devUrl}/main/testing/pages/pageAt.html?page=recall`, {
      storage: { 'sb-orlu-auth-token': session() },
      beforeLoad: async (p) => void (served = await serveDeck(p)),
    });
    await page.waitForSelector('[data-testid="review-card"]');
    return { page, served };
  }

  it('shows a card, reveals it with Space and grades it with a key', async () => {
    const { page, served } = await openReview();
    // Due cards first (the Learning one is due earliest), then the new ones.
    expect(await page.getByTestId('review-progress').textContent()).toBe('1/7');
    expect(await page.getByTestId('review-card').textContent()).toContain('勇者');
    await page.screenshot({ path: join(SHOTS, 'review-card.png') });

    await page.keyboard.press('Space');
    await page.waitForSelector('[data-testid="review-answer"]');
    expect(await page.getByTestId('review-answer').textContent()).toContain('อรุณสวัสดิ์ ท่านผู้กล้า');
    await page.screenshot({ path: join(SHOTS, 'review-answer.png') });

    await page.keyboard.press('3');
    await page.waitForFunction(() => document.querySelector('[data-testid="review-progress"]')?.textContent === '2/7');
    const patch = () => served.requests.find((r) => r.method === 'PATCH' && r.path.includes(DECK[0].id));
    await expect.poll(patch).toBeTruthy();
    const graded = patch();
    expect(graded?.path).toContain(`user_id=eq.${USER_ID}`);
    expect(graded?.body).toMatchObject({ reps: 2 });
    expect(pageErrors(page)).toEqual([]);
  });

  it('fills in a missing meaning while the run goes on', async () => {
    const { page } = await openReview();
    for (let i = 0; i < 2; i++) {
      await page.keyboard.press('Enter');
      await page.keyboard.press('4');
    }
    await page.waitForFunction(() =>
      document.querySelector('[data-testid="review-card"]')?.textContent?.includes('宝箱'),
    );
    await page.keyboard.press('Space');
    await page.waitForFunction(() =>
      document.querySelector('[data-testid="review-answer"]')?.textContent?.includes('หีบสมบัติ'),
    );
    expect(await page.getByTestId('review-answer').textContent()).toContain('たからばこ');
    await page.screenshot({ path: join(SHOTS, 'review-enriched.png') });
  });
});
