// The stand-in as a process: its data survives a restart, it stops cleanly on
// SIGTERM, one data directory serves one process, and its command line.

import { describe, it, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, rm, stat, writeFile } from 'node:fs/promises';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { startStandin, makeTempDir, signedInUser, call } from './support/standin.mjs';
import { parseArgs, defaultDataDir } from '../local/args.mjs';

describe('stand-in process', () => {
  const dirs = [];
  const running = [];
  after(async () => {
    for (const s of running) await s.stop();
    for (const d of dirs) await rm(d, { recursive: true, force: true });
  });

  it('keeps accounts and rows across a restart and exits 0 on SIGTERM', async () => {
    const dir = await makeTempDir();
    dirs.push(dir);
    const first = await startStandin({ dataDir: dir });
    running.push(first);
    const user = await signedInUser(first, { password: 'kept-password' });
    assert.equal(
      (
        await user.client.rpc('orlu_capture_words', {
          p_words: [{ term: '残る', lang: 'ja', context: '', context_translation: '' }],
        })
      ).error,
      null,
    );
    assert.deepEqual(await first.stop(), { code: 0, signal: null });
    await assert.rejects(stat(path.join(dir, 'server.lock')), { code: 'ENOENT' }, 'the lock is released');

    const second = await startStandin({ dataDir: dir });
    running.push(second);
    const client = second.client();
    assert.equal((await client.auth.signInWithPassword({ email: user.email, password: 'kept-password' })).error, null);
    const cards = await client.from('orlu_cards').select('term');
    assert.deepEqual(cards.data, [{ term: '残る' }]);
    const old = await call(second, 'GET', '/rest/v1/orlu_cards?select=term', { token: user.token });
    assert.equal(old.status, 200, 'tokens signed before the restart stay valid');

    const secretFile = path.join(dir, 'jwt-secret');
    assert.equal((await stat(secretFile)).mode & 0o777, 0o600);
    const secret = (await readFile(secretFile, 'utf8')).trim();
    assert.ok(secret.length >= 32);
    assert.ok(!first.output().includes(secret) && !second.output().includes(secret), 'the secret is never printed');

    await assert.rejects(startStandin({ dataDir: dir }), /in use by process/);
    const otherDir = await makeTempDir();
    dirs.push(otherDir);
    await assert.rejects(
      startStandin({ dataDir: otherDir, port: Number(new URL(second.url).port) }),
      /could not start/,
    );
  });

  it('takes over a lock left by a process that is gone', async () => {
    const dir = await makeTempDir();
    dirs.push(dir);
    const gone = spawnSync(process.execPath, ['-e', 'process.stdout.write(String(process.pid))']).stdout.toString();
    await writeFile(path.join(dir, 'server.lock'), `${gone}\n`);
    const s = await startStandin({ dataDir: dir });
    running.push(s);
    assert.equal((await call(s, 'GET', '/auth/v1/health')).status, 200);
  });
});

describe('command line', () => {
  const env = { HOME: '/home/p' };
  const cases = [
    { argv: [], expect: { port: 54321, data: '/home/p/.local/share/orlu-backend', mailbox: null, record: null } },
    { argv: ['--port', '0', '--data', '/d'], expect: { port: 0, data: '/d' } },
    { argv: ['--port=8000', '--mailbox=/m', '--record', '/r'], expect: { port: 8000, mailbox: '/m', record: '/r' } },
  ];
  for (const tc of cases) {
    it(`reads ${JSON.stringify(tc.argv)}`, () => {
      const o = parseArgs(tc.argv, env);
      for (const [k, v] of Object.entries(tc.expect)) assert.equal(o[k], v, k);
    });
  }

  const bad = [['--port', '70000'], ['--port', 'x'], ['--port'], ['--data'], ['--verbose']];
  for (const argv of bad) {
    it(`refuses ${JSON.stringify(argv)}`, () => {
      assert.throws(() => parseArgs(argv, env));
    });
  }

  it('puts the data under the user data directory', () => {
    assert.equal(defaultDataDir({ XDG_DATA_HOME: '/x/share', HOME: '/home/p' }), '/x/share/orlu-backend');
    assert.equal(defaultDataDir({ XDG_DATA_HOME: 'relative', HOME: '/home/p' }), '/home/p/.local/share/orlu-backend');
    assert.equal(defaultDataDir({ HOME: '/home/p' }), '/home/p/.local/share/orlu-backend');
  });
});
