// The progress page, the sentence practice, the exercises and the first-sign-in questions
// in the built pages in Chromium, with a deck and sentences the test serves in place of the
// backend. Screenshots are kept with the test run.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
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
import type { PracticeSentence, WordCard } from '../main/learning/common/types';

const USER_ID = '00000000-0000-4000-8000-000000000001';
const HOUR = 3_600_000;
const DAY = 24 * HOUR;
const at = (hoursFromNow: number) => new Date(Date.now() + hoursFromNow * HOUR).toISOString();

let dist: Awaited<ReturnType<typeof serveDist>>;
let browser: Browser;

beforeAll(async () => {
  mkdirSync(SHOTS, { recursive: true });
  dist = await serveDist();
  browser = await launch({ width: 1280, height: 820 });
});
afterAll(async () => {
  await browser?.close();
  await dist?.close();
});

let n = 0;
const card = (fields: Partial<WordCard>) =>
  makeCard({
    id: `30000000-0000-4000-8000-${String(++n).padStart(12, '0')}`,
    user_id: USER_ID,
    updated_at: at(-n),
    due: at(-n),
    ...fields,
  });

// A deck after some weeks of play: every bucket, two languages, reviews spread over the week.
const DECK: WordCard[] = [
  card({ term: '勇者', reading: 'ゆうしゃ', meaning: 'ผู้กล้า', state: 1, stability: 2, reps: 2, due: at(-2) }),
  card({ term: '宝箱', reading: 'たからばこ', meaning: 'หีบสมบัติ' }),
  card({
    term: '冒険',
    reading: 'ぼうけん',
    meaning: 'การผจญภัย',
    state: 2,
    stability: 6,
    reps: 4,
    due: at((2 * DAY) / HOUR),
  }),
  card({
    term: '魔王',
    reading: 'まおう',
    meaning: 'จอมมาร',
    state: 2,
    stability: 9,
    reps: 5,
    due: at((4 * DAY) / HOUR),
  }),
  card({ term: '村', reading: 'むら', meaning: 'หมู่บ้าน', marked_known: true, seen_count: 6 }),
  card({ term: '剣', reading: 'けん', meaning: 'ดาบ', suspended: true, lapses: 8, state: 3 }),
  card({
    term: '城',
    reading: 'しろ',
    meaning: 'ปราสาท',
    state: 2,
    stability: 30,
    reps: 9,
    seen_count: 4,
    due: at((20 * DAY) / HOUR),
  }),
  card({ term: '仲間', reading: 'なかま', meaning: 'เพื่อนร่วมทาง', marked_known: true, seen_count: 3 }),
  card({ term: '森', reading: 'もり', meaning: 'ป่า', state: 2, stability: 12, reps: 6, due: at((6 * DAY) / HOUR) }),
  card({ term: 'dragon', lang: 'en', meaning: 'มังกร' }),
  card({ term: 'tower', lang: 'en', meaning: 'หอคอย', state: 1, due: at(-1) }),
  card({ term: '던전', lang: 'ko', meaning: 'ดันเจี้ยน', marked_known: true, seen_count: 2 }),
];

const sentence = (i: number, fields: Partial<PracticeSentence>): PracticeSentence => ({
  id: `40000000-0000-4000-8000-${String(i).padStart(12, '0')}`,
  user_id: USER_ID,
  source_lang: 'ja',
  target_lang: 'th',
  source_text: '',
  translation: '',
  tokens: [],
  target_word: '',
  text_hash: String(i).padStart(64, '0'),
  game_context: null,
  times_practiced: 0,
  last_practiced_at: null,
  ...fields,
});

const SENTENCES = [
  sentence(1, {
    source_text: '勇者は村を出た。',
    translation: 'ผู้กล้าออกจากหมู่บ้าน',
    tokens: ['勇者', 'は', '村', 'を', '出た'],
    target_word: '勇者',
  }),
  sentence(2, {
    source_text: '宝箱を開けた！',
    translation: 'เปิดหีบสมบัติแล้ว!',
    tokens: ['宝箱', 'を', '開け', 'た'],
    target_word: '宝箱',
  }),
];

const SETTINGS = [{ lang: 'ja', level: 'N4', capture_enabled: true }];

const session = () => storedSessionJson(USER_ID);

interface Served {
  requests: { method: string; path: string; body: unknown }[];
}

async function open({ onboarded = true } = {}): Promise<{ page: Page; served: Served }> {
  const served: Served = { requests: [] };
  const page = await openMain(browser, `${dist.url}/index.html`, {
    storage: { 'sb-orlu-auth-token': session() },
    beforeLoad: (p) =>
      routeBackend(p, (method, url, body) => {
        served.requests.push({ method, path: url.pathname + url.search, body });
        const first = Number(url.searchParams.get('offset') ?? 0) === 0;
        if (url.pathname === '/rest/v1/orlu_cards' && method === 'GET') return { body: first ? DECK : [] };
        if (url.pathname === '/rest/v1/orlu_sentences' && method === 'GET') return { body: first ? SENTENCES : [] };
        if (url.pathname === '/rest/v1/orlu_learner_settings' && method === 'GET') return { body: SETTINGS };
        if (url.pathname === '/rest/v1/orlu_onboarding' && method === 'GET')
          return { body: onboarded ? [{ onboarded_at: at(-300) }] : [] };
        if (url.pathname === '/functions/v1/ol-heartbeat')
          return { body: { session_id: '20000000-0000-4000-8000-000000000001' } };
        if (method === 'PATCH') return { body: [{ id: 'x' }] };
        return undefined;
      }),
  });
  return { page, served };
}

const overflowsSideways = (page: Page) =>
  page.evaluate(() => {
    const main = document.querySelector('main')!;
    return main.scrollWidth > main.clientWidth;
  });

async function openProgress() {
  const opened = await open();
  await opened.page.getByRole('button', { name: 'ความคืบหน้า' }).first().click();
  await opened.page.waitForSelector('[data-testid="progress-page"]');
  await opened.page.waitForFunction(() =>
    document.querySelector('[data-testid="launch-sentences"]')?.textContent?.includes('2'),
  );
  return opened;
}

describe('the progress page', () => {
  it('shows the launchers, buckets, levels and the week of reviews', async () => {
    const { page } = await openProgress();
    expect(await page.getByTestId('known-card').textContent()).toContain('4');
    expect(await page.getByTestId('level-ja').textContent()).toContain('N4');
    const bars = await page.locator('[data-testid="bucket-bar"] > div').count();
    expect(bars).toBe(5);
    expect(await overflowsSideways(page)).toBe(false);
    await page.screenshot({ path: join(SHOTS, 'progress-top.png') });
    await page.evaluate(() => document.querySelector('main')!.scrollTo(0, 1e6));
    await page.waitForTimeout(200);
    await page.screenshot({ path: join(SHOTS, 'progress-bottom.png') });
    expect(pageErrors(page)).toEqual([]);
  });
});

describe('the sentence practice', () => {
  it('rebuilds a sentence from its tiles, shows a meaning and counts the practice when done', async () => {
    const { page, served } = await openProgress();
    await page.getByTestId('launch-sentences').getByRole('button').click();
    await page.waitForSelector('[data-testid="sentence-item"]');
    await page.screenshot({ path: join(SHOTS, 'practice-item.png') });

    for (let i = 0; i < SENTENCES.length; i++) {
      const shown = await page.getByTestId('sentence-translation').textContent();
      const s = SENTENCES.find((x) => x.translation === shown)!;
      for (const token of s.tokens) {
        await page
          .getByTestId('tile-bank')
          .getByRole('button', { name: token, exact: true })
          .and(page.locator(':enabled'))
          .first()
          .click();
      }
      if (i === 0) {
        await page.screenshot({ path: join(SHOTS, 'practice-placed.png') });
        await page.getByTestId('answer-line').getByRole('button', { name: 'ดูความหมาย' }).click();
        await page.waitForSelector('[data-testid="meaning-popup"]');
        await page.screenshot({ path: join(SHOTS, 'practice-meaning.png') });
        await page.getByRole('dialog').getByRole('button', { name: 'ปิด' }).click();
      }
      await page.getByRole('button', { name: 'ตรวจ' }).click();
      await page.waitForSelector('[data-testid="answer-box"][data-right="true"]');
      if (i === 0) await page.screenshot({ path: join(SHOTS, 'practice-right.png') });
      await page.getByRole('button', { name: 'ต่อไป' }).click();
    }
    await page.waitForSelector('[data-testid="wordbank-done"]');
    expect(await page.getByTestId('wordbank-first-try').textContent()).toContain('2/2');
    await page.screenshot({ path: join(SHOTS, 'practice-done.png') });
    const updates = () =>
      served.requests.filter((r) => r.method === 'PATCH' && r.path.startsWith('/rest/v1/orlu_sentences'));
    await expect.poll(() => updates().length).toBe(2);
    expect(updates().every((u) => u.path.includes(`user_id=eq.${USER_ID}`))).toBe(true);
    expect(pageErrors(page)).toEqual([]);
  });
});

describe('the exercises', () => {
  it('runs its items to the end', async () => {
    const { page } = await openProgress();
    await page.getByTestId('launch-exercises').getByRole('button').click();
    await page.waitForSelector('[data-testid="quiz-playing"]');
    const shot = new Set<string>();
    for (let guard = 0; guard < 20 && (await page.getByTestId('quiz-playing').count()) > 0; guard++) {
      const kind = (await page
        .locator('[data-testid^="quiz-"]:not([data-testid="quiz-playing"])')
        .first()
        .getAttribute('data-testid'))!;
      if (!shot.has(kind)) await page.screenshot({ path: join(SHOTS, `exercise-${kind.slice(5)}.png`) });
      if (kind === 'quiz-matching') {
        const terms = await page.getByTestId('match-term').allTextContents();
        for (const t of terms) {
          const meaning = DECK.find((c) => c.term === t)!.meaning!;
          await page.getByTestId('match-term').filter({ hasText: t }).click();
          await page.getByTestId('match-meaning').filter({ hasText: meaning }).click();
        }
      } else {
        await page.getByTestId('choice').first().click();
      }
      await page.waitForSelector('[data-testid="answer-box"]');
      if (!shot.has(kind)) await page.screenshot({ path: join(SHOTS, `exercise-${kind.slice(5)}-answered.png`) });
      shot.add(kind);
      await page.getByRole('button', { name: 'ถัดไป' }).click();
    }
    await page.waitForSelector('[data-testid="quiz-done"]');
    await page.screenshot({ path: join(SHOTS, 'exercise-done.png') });
    expect(pageErrors(page)).toEqual([]);
  });
});

describe('the first-sign-in questions', () => {
  it('walk a new player through the steps and store the answers', async () => {
    const { page, served } = await open({ onboarded: false });
    await page.waitForSelector('[data-testid="onboarding"]');
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(SHOTS, 'onboarding-welcome.png') });
    await page.getByRole('button', { name: 'เริ่มเลย' }).click();
    await page.getByRole('button', { name: 'ดูซีรีส์ / หนัง' }).click();
    await page.getByRole('button', { name: 'เล่นเกม' }).click();
    await page.mouse.move(0, 400);
    await page.waitForTimeout(600);
    await page.screenshot({ path: join(SHOTS, 'onboarding-reason.png') });
    await page.getByRole('button', { name: 'ถัดไป' }).click();
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(SHOTS, 'onboarding-language.png') });
    await page.getByRole('button', { name: 'ถัดไป' }).click();
    await page.waitForSelector('[data-testid="level-picker-ja"]');
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(SHOTS, 'onboarding-level.png') });
    await page.getByRole('button', { name: 'ถัดไป' }).click();
    await page.getByRole('button', { name: /ปกติ/ }).click();
    expect(await page.getByRole('button', { name: /ปกติ/ }).getAttribute('aria-pressed')).toBe('true');
    await page.mouse.move(0, 400);
    await page.waitForTimeout(600);
    await page.screenshot({ path: join(SHOTS, 'onboarding-goal.png') });
    await page.getByRole('button', { name: 'เสร็จ' }).click();
    await page.waitForSelector('[data-testid="onboarding"]', { state: 'detached' });
    const saved = served.requests.find((r) => r.method === 'POST' && r.path.startsWith('/rest/v1/orlu_onboarding'));
    expect(saved?.body).toMatchObject({ user_id: USER_ID, learn_reason: 'drama,games', daily_goal: 'normal' });
    expect(pageErrors(page)).toEqual([]);
  });
});
