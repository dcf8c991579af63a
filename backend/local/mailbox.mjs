// Instead of sending e-mail, the stand-in appends each one-time code to a
// mailbox file (one JSON object per line) and prints it on the console.

import { appendFile } from 'node:fs/promises';

export class Mailbox {
  constructor(file, log = console.log) {
    this.file = file;
    this.log = log;
  }

  async send({ to, kind, code, expiresAt }) {
    const entry = { at: new Date().toISOString(), to, kind, code, expires_at: expiresAt.toISOString() };
    await appendFile(this.file, JSON.stringify(entry) + '\n', { mode: 0o600 });
    this.log(`[mail] to=${to} kind=${kind} code=${code}`);
  }
}
