import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, it } from 'vitest';
import { CONTENT_SECURITY_POLICY, DIST } from './harness';

const SCRIPT = fileURLToPath(new URL('./webkit/overlay_check.py', import.meta.url));
const PYTHON = '/usr/bin/python3';

interface Result {
  calls: { kind: string; cmd: string; args: Record<string, unknown> }[];
  errors: string[];
}

it('the overlay runs in WebKitGTK under the host policy and its F9 path reaches the on-device read', () => {
  const probe = spawnSync(PYTHON, ['-c', "import gi; gi.require_version('WebKit2', '4.1')"]);
  expect(probe.status, 'needs python3-gi, gir1.2-webkit2-4.1 and xvfb').toBe(0);
  const dir = mkdtempSync(join(tmpdir(), 'orlu-webkit-'));
  try {
    const out = join(dir, 'result.json');
    const run = spawnSync('xvfb-run', ['-a', PYTHON, SCRIPT, DIST, out, CONTENT_SECURITY_POLICY], {
      encoding: 'utf8',
      timeout: 90000,
    });
    expect(existsSync(out), `no result: ${run.stderr}`).toBe(true);
    const result = JSON.parse(readFileSync(out, 'utf8')) as Result;
    expect(result.errors).toEqual([]);
    const cmds = result.calls.map((c) => c.cmd);
    expect(cmds).toContain('set_interactive_regions');
    expect(result.calls.filter((c) => c.cmd === 'event.emit_to').map((c) => c.args.event)).toEqual(
      expect.arrayContaining(['ol://auth-token-request', 'ol://known-words-request', 'ol://honorific-mode-request']),
    );
    const region = { fx: 0.1, fy: 0.1, fw: 0.4, fh: 0.4 };
    expect(result.calls.find((c) => c.cmd === 'remember_target')?.args).toEqual(region);
    expect(result.calls.find((c) => c.cmd === 'ocr_screen_region_frac')?.args).toEqual({ ...region, lang: 'ja' });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}, 100_000);
