// Serves the built pages over http on 127.0.0.1 and opens them in Debian's Chromium with
// the fake host bridge installed before any page script runs.
import { createServer, type Server } from 'node:http';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { storedSession } from '../main/testing/sessionObject';
import { installFakeBridge, type FakeBridgeConfig, type FakeBridgeState } from '../shared/testing/fakeBridge';

export const DIST = fileURLToPath(new URL('../dist-browser', import.meta.url));
export const SHOTS = process.env.ORLU_SHOTS_DIR ?? join(tmpdir(), 'orlu-browser-shots');
const CHROMIUM = process.env.ORLU_CHROMIUM ?? '/usr/bin/chromium';

// The policy the host serves the pages with (backend on its local default address).
export const CONTENT_SECURITY_POLICY =
  "default-src 'self'; connect-src 'self' http://127.0.0.1:54321 ws://127.0.0.1:54321; img-src 'self' data:; " +
  "script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self' data:; object-src 'none'; base-uri 'self'; frame-ancestors 'none'";

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.json': 'application/json',
};

export async function serveDist(): Promise<{ url: string; close(): Promise<void> }> {
  if (!existsSync(join(DIST, 'overlay.html'))) throw new Error(`no build in ${DIST}: run the page build first`);
  const server: Server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    const file = normalize(join(DIST, path === '/' ? 'index.html' : path));
    if (!file.startsWith(DIST + sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {
      'content-type': TYPES[extname(file)] ?? 'application/octet-stream',
      'content-security-policy': CONTENT_SECURITY_POLICY,
    });
    res.end(readFileSync(file));
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(() => r())) };
}

export interface Browser {
  context: BrowserContext;
  close(): Promise<void>;
}

export async function launch(opts: { width?: number; height?: number; scale?: number } = {}): Promise<Browser> {
  const dir = mkdtempSync(join(tmpdir(), 'orlu-chromium-'));
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: opts.width ?? 1280, height: opts.height ?? 720 },
    deviceScaleFactor: opts.scale ?? 1,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** A page whose errors (script errors, console errors, security policy reports) are kept. */
async function newWatchedPage(browser: Browser): Promise<Page> {
  const page = await browser.context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  (page as Page & { errors: string[] }).errors = errors;
  await page.exposeFunction('__reportViolation', (text: string) => errors.push(`security policy: ${text}`));
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      (window as unknown as { __reportViolation(t: string): void }).__reportViolation(
        `${e.violatedDirective} ${e.blockedURI}`,
      );
    });
  });
  return page;
}

async function seedStorage(page: Page, storage: Record<string, string>) {
  await page.addInitScript(
    ({ storage }: { storage: Record<string, string> }) => {
      // Pages of one browser share their storage; every test starts from its own.
      localStorage.clear();
      for (const [k, v] of Object.entries(storage)) localStorage.setItem(k, v);
    },
    { storage },
  );
}

/**
 * Opens the main window's page at `path` with the fake host; the backend's address is
 * answered by the test (`routeBackend`), so nothing leaves the machine.
 */
export async function openMain(
  browser: Browser,
  url: string,
  config: FakeBridgeConfig & { storage?: Record<string, string>; beforeLoad?: (page: Page) => Promise<void> } = {},
): Promise<Page> {
  const page = await newWatchedPage(browser);
  await config.beforeLoad?.(page);
  const replies = {
    translator_stats: { ok: true, value: { hits: 0, misses: 0 } },
    overlay_visible: { ok: true, value: false },
    ocr_available_languages: { ok: true, value: ['ja', 'en-US'] },
    ...(config.replies ?? {}),
  };
  await seedStorage(page, config.storage ?? {});
  const cfg: FakeBridgeConfig = { label: 'main', version: config.version ?? '1.0.11', replies };
  await page.addInitScript({ content: `(${installFakeBridge.toString()})(window, ${JSON.stringify(cfg)});` });
  await page.goto(url);
  await page.waitForSelector('nav');
  return page;
}

export interface BackendAnswer {
  status?: number;
  body?: unknown;
}

/**
 * Answers every request to the backend's address from `answer`, with the headers a
 * cross-origin backend sends; unanswered requests get an empty list.
 */
export async function routeBackend(
  page: Page,
  answer: (method: string, url: URL, body: unknown) => BackendAnswer | undefined,
) {
  await page.route('http://127.0.0.1:54321/**', async (route) => {
    const req = route.request();
    const cors = {
      'access-control-allow-origin': req.headers()['origin'] ?? '*',
      'access-control-allow-methods': 'GET, POST, PATCH, PUT, DELETE, OPTIONS',
      'access-control-allow-headers': req.headers()['access-control-request-headers'] ?? '*',
      'access-control-expose-headers': 'content-range',
    };
    if (req.method() === 'OPTIONS') return route.fulfill({ status: 204, headers: cors });
    let body: unknown = null;
    try {
      body = req.postData() ? JSON.parse(req.postData()!) : null;
    } catch {
      body = req.postData();
    }
    const a = answer(req.method(), new URL(req.url()), body) ?? {};
    return route.fulfill({
      status: a.status ?? 200,
      headers: { ...cors, 'content-type': 'application/json' },
      body: JSON.stringify(a.body ?? []),
    });
  });
}

/** Opens the overlay page with the fake host answering the given commands. */
export async function openOverlay(
  browser: Browser,
  baseUrl: string,
  config: FakeBridgeConfig & { storage?: Record<string, string> } = {},
): Promise<Page> {
  const page = await newWatchedPage(browser);
  const replies = {
    ocr_available_languages: { ok: true, value: ['ja', 'en-US'] },
    os_info: { ok: true, value: { build: 0, is_windows_11: false } },
    set_interactive_regions: { ok: true, value: null },
    remember_target: { ok: true, value: { found: true, state: 'found' } },
    start_realtime: { ok: true, value: null },
    stop_realtime: { ok: true, value: null },
    ...(config.replies ?? {}),
  };
  await seedStorage(page, config.storage ?? {});
  const cfg: FakeBridgeConfig = { label: config.label ?? 'overlay', version: config.version, replies };
  await page.addInitScript({ content: `(${installFakeBridge.toString()})(window, ${JSON.stringify(cfg)});` });
  await page.goto(`${baseUrl}/overlay.html`);
  await page.waitForSelector('[data-testid="toolbar"]');
  return page;
}

export const pageErrors = (page: Page): string[] => (page as Page & { errors: string[] }).errors;

/** State of the fake host inside the page. */
export function fakeState<T>(page: Page, pick: (s: FakeBridgeState) => T): Promise<T> {
  return page.evaluate(`(${pick.toString()})(window.__fakeHost)`) as Promise<T>;
}

/** A signed-in session in the client's storage format, for `openMain`'s storage. */
export function storedSessionJson(userId: string, email = 'mali@example.com'): string {
  return JSON.stringify(storedSession('browser-test-token', email, userId));
}
