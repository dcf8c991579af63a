// The import check of the pages, run on small trees: what it must refuse and what it lets
// pass. The real tree is checked by the test script.
import { afterEach, describe, expect, it } from 'vitest';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const checker = join(dirname(fileURLToPath(import.meta.url)), '../../../tools/check_web_layers.mjs');
let dirs: string[] = [];
afterEach(() => {
  for (const d of dirs) rmSync(d, { recursive: true, force: true });
  dirs = [];
});

function run(files: Record<string, string>) {
  const web = mkdtempSync(join(tmpdir(), 'orlu-layers-'));
  dirs.push(web);
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(web, path)), { recursive: true });
    writeFileSync(join(web, path), text);
  }
  const r = spawnSync(process.execPath, [checker, web], { encoding: 'utf8' });
  return { status: r.status, out: r.stdout };
}

const base = {
  'shared/host.ts': 'export const host = 1;\n',
  'main/core/appStore.ts': "import { host } from '../../shared/host';\nexport const app = host;\n",
  'main/account/authStore.ts': "import { app } from '../core/appStore';\nexport const auth = app;\n",
  'main/app/Sidebar.tsx': "import { auth } from '../account/authStore';\nexport const Sidebar = auth;\n",
};

describe('the import check of the pages', () => {
  it('lets imports down the layers and tests across them pass', () => {
    const r = run({
      ...base,
      'main/core/appStore.test.ts': "import { Sidebar } from '../app/Sidebar';\nexport const t = Sidebar;\n",
    });
    expect(r).toEqual({ status: 0, out: 'web layering holds\n' });
  });

  it.each([
    [
      'an import up a layer',
      'main/account/SignedInView.tsx',
      "import { Sidebar } from '../app/Sidebar';\n",
      'app (layer 3) lies above account (layer 1)',
    ],
    [
      'a dynamic import up a layer',
      'main/core/load.ts',
      "export const load = () => import('../account/authStore');\n",
      'account (layer 1) lies above core (layer 0)',
    ],
    [
      'one window importing the other',
      'main/core/overlayBits.ts',
      "import { x } from '../../overlay/x';\n",
      'which is in overlay/',
    ],
    [
      'shared code importing a window',
      'shared/bad.ts',
      "import { app } from '../main/core/appStore';\n",
      'which is in main/',
    ],
    ['shipped code importing test code', 'main/core/fake.ts', "import { t } from '../testing/fakes';\n", 'test code'],
    ['a folder in no layer', 'main/newplace/thing.ts', 'export const thing = 1;\n', 'not in any layer'],
  ])('refuses %s', (_what, path, text, says) => {
    const r = run({
      ...base,
      'overlay/x.ts': 'export const x = 1;\n',
      'main/testing/fakes.ts': 'export const t = 1;\n',
      [path]: text,
    });
    expect(r.status).toBe(1);
    expect(r.out).toContain(path);
    expect(r.out).toContain(says);
  });
});
