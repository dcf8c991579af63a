// Starts a stand-in for one test file: its own process, a free port and a
// temporary data directory. Talks to it with the unmodified client library.

import { spawn } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createClient } from '@supabase/supabase-js';

export const PUBLISHABLE_KEY = 'orlu-local-publishable-key';
const serverPath = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'local', 'server.mjs');

// Node 20 has no WebSocket; nothing here uses realtime, so the client gets a
// transport that refuses to be used.
class NoRealtime {
  constructor() {
    throw new Error('realtime is not used by these tests');
  }
}

export async function makeTempDir(prefix = 'orlu-backend-test-') {
  return mkdtemp(path.join(tmpdir(), prefix));
}

export async function startStandin({ env = {}, dataDir = null, port = 0 } = {}) {
  const dir = dataDir ?? (await makeTempDir());
  const mailbox = path.join(dir, 'mailbox.jsonl');
  const record = path.join(dir, 'record.jsonl');
  const proc = spawn(
    process.execPath,
    [serverPath, '--port', String(port), '--data', dir, '--mailbox', mailbox, '--record', record, '--quiet'],
    { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let output = '';
  const exited = new Promise((resolve) => proc.once('exit', (code, signal) => resolve({ code, signal })));
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`stand-in did not start:\n${output}`)), 90_000);
    const onData = (chunk) => {
      output += chunk.toString();
      if (output.length > 200_000) output = output.slice(-100_000);
      const m = /orlu-backend listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    };
    proc.stdout.on('data', onData);
    proc.stderr.on('data', onData);
    exited.then(({ code }) => {
      clearTimeout(timer);
      reject(new Error(`stand-in exited with ${code} before listening:\n${output}`));
    });
  });

  const standin = {
    url,
    dataDir: dir,
    mailbox,
    record,
    proc,
    exited,
    output: () => output,
    client(options = {}) {
      return createClient(url, PUBLISHABLE_KEY, {
        auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false, ...options.auth },
        realtime: { transport: NoRealtime },
      });
    },
    async admin(route, body) {
      const res = await fetch(`${url}/__admin/${route}`, {
        method: body === undefined ? 'GET' : 'POST',
        headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const json = await res.json();
      if (!res.ok) throw new Error(`admin ${route}: ${res.status} ${JSON.stringify(json)}`);
      return json;
    },
    async mails() {
      const text = await readFile(mailbox, 'utf8').catch(() => '');
      return text
        .split('\n')
        .filter((l) => l.trim() !== '')
        .map((l) => JSON.parse(l));
    },
    async lastCode(email, kind) {
      const found = (await standin.mails()).filter((m) => m.to === email && m.kind === kind);
      if (found.length === 0) throw new Error(`no ${kind} code for ${email} in the mailbox`);
      return found[found.length - 1].code;
    },
    async records() {
      const text = await readFile(record, 'utf8').catch(() => '');
      return text
        .split('\n')
        .filter((l) => l.trim() !== '')
        .map((l) => JSON.parse(l));
    },
    // Stops the process with SIGTERM and answers its exit status.
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
      return exited;
    },
    async remove() {
      await standin.stop();
      if (!dataDir) await rm(dir, { recursive: true, force: true });
    },
  };
  return standin;
}

let counter = 0;
export function uniqueEmail(tag = 'user') {
  counter += 1;
  return `${tag}-${process.pid}-${counter}@example.com`;
}

// Signs a new user up, confirms the code from the mailbox and answers a
// signed-in client with the user's id and access token.
export async function signedInUser(standin, { email = uniqueEmail(), password = 'secret-pass-1' } = {}) {
  const client = standin.client();
  const up = await client.auth.signUp({ email, password });
  if (up.error) throw up.error;
  const code = await standin.lastCode(email, 'signup');
  const verified = await client.auth.verifyOtp({ email, token: code, type: 'signup' });
  if (verified.error) throw verified.error;
  return {
    client,
    email,
    password,
    userId: verified.data.user.id,
    token: verified.data.session.access_token,
    session: verified.data.session,
  };
}

// A plain HTTP call with the publishable key, for what the client library
// does not send (raw bodies, bad input).
export async function call(standin, method, route, { token, body, headers = {}, raw } = {}) {
  const res = await fetch(`${standin.url}${route}`, {
    method,
    headers: {
      apikey: PUBLISHABLE_KEY,
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
      ...(body !== undefined || raw !== undefined ? { 'Content-Type': 'application/json' } : {}),
      ...headers,
    },
    body: raw ?? (body === undefined ? undefined : JSON.stringify(body)),
  });
  const text = await res.text();
  let json;
  try {
    json = text === '' ? undefined : JSON.parse(text);
  } catch {
    json = undefined;
  }
  return { status: res.status, headers: res.headers, text, json };
}
