import { afterAll, beforeAll, expect, it } from 'vitest';
import { launch, openOverlay, pageErrors, serveDist, SHOTS, type Browser } from './harness';
import { mkdirSync } from 'node:fs';

let server: Awaited<ReturnType<typeof serveDist>>;
let browser: Browser;
beforeAll(async () => {
  server = await serveDist();
  browser = await launch();
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
});

it('loads', async () => {
  const page = await openOverlay(browser, server.url);
  mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: `${SHOTS}/smoke.png` });
  expect(pageErrors(page)).toEqual([]);
});
