// Runs the local backend stand-in (backend/local) as a child process on a free port
// with its own data directory, and reads the one-time codes it "mails".
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const STANDIN_KEY = 'orlu-local-publishable-key';
/**
 * How long a stand-in may take to start: its database starts in-process, and several test
 * files start one each at the same time on a machine that other work shares.
 */
export const STANDIN_START_MS = 180_000;
/** The limit of a set-up hook that starts a stand-in and signs in. */
export const STANDIN_HOOK_MS = STANDIN_START_MS + 30_000;
// (not `new URL(…, import.meta.url)`: the bundler rewrites that form into an asset address)
const SERVER = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'backend', 'local', 'server.mjs');

export interface Standin {
  url: string;
  lastCode(email: string, kind: 'signup' | 'recovery'): Promise<string>;
  stop(): Promise<void>;
}

export async function startStandin(env: Record<string, string> = {}): Promise<Standin> {
  const dir = await mkdtemp(join(tmpdir(), 'orlu-main-standin-'));
  const mailbox = join(dir, 'mailbox.jsonl');
  const proc: ChildProcess = spawn(
    process.execPath,
    [SERVER, '--port', '0', '--data', dir, '--mailbox', mailbox, '--quiet'],
    {
      env: { ...process.env, ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    },
  );
  let output = '';
  const exited = new Promise<void>((resolve) => proc.once('exit', () => resolve()));
  const url = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`backend stand-in did not start:\n${output}`)), STANDIN_START_MS);
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      const m = /orlu-backend listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    };
    proc.stdout!.on('data', onData);
    proc.stderr!.on('data', onData);
    void exited.then(() => {
      clearTimeout(timer);
      reject(new Error(`backend stand-in exited before listening:\n${output}`));
    });
  });

  return {
    url,
    async lastCode(email, kind) {
      const text = await readFile(mailbox, 'utf8').catch(() => '');
      const found = text
        .split('\n')
        .filter((l) => l.trim() !== '')
        .map((l) => JSON.parse(l) as { to: string; kind: string; code: string })
        .filter((m) => m.to === email && m.kind === kind);
      if (found.length === 0) throw new Error(`no ${kind} code for ${email}`);
      return found[found.length - 1].code;
    },
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
      await exited;
      await rm(dir, { recursive: true, force: true });
    },
  };
}

let counter = 0;
export const uniqueEmail = (tag: string) => `${tag}-${process.pid}-${++counter}@example.com`;
