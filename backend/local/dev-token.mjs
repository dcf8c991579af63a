#!/usr/bin/env node
// Prints a signed-in session of a stand-in account as JSON, creating and
// confirming the account (with the code from the mailbox) when it does not
// exist yet. For test programs that need a user's access token.
//
//   node backend/local/dev-token.mjs --url http://127.0.0.1:54321 --mailbox FILE \
//        [--email a@example.com] [--password secret-pass]

import { readFile } from 'node:fs/promises';

function parse(argv) {
  const o = { url: 'http://127.0.0.1:54321', mailbox: null, email: 'dev@example.com', password: 'dev-password' };
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i]?.replace(/^--/, '');
    if (!(key in o) || argv[i + 1] === undefined) throw new Error(`unknown or incomplete option ${argv[i]}`);
    o[key] = argv[i + 1];
  }
  if (!o.mailbox) throw new Error("--mailbox FILE is required (the stand-in's mailbox)");
  return o;
}

async function post(o, route, body) {
  const res = await fetch(`${o.url.replace(/\/+$/, '')}/auth/v1/${route}`, {
    method: 'POST',
    headers: {
      apikey: process.env.ORLU_PUBLISHABLE_KEY || 'orlu-local-publishable-key',
      'Content-Type': 'application/json',
    },
    body: JSON.stringify(body),
  });
  return { status: res.status, json: await res.json().catch(() => ({})) };
}

async function latestCode(o) {
  const lines = (await readFile(o.mailbox, 'utf8')).split('\n').filter((l) => l.trim() !== '');
  const mails = lines.map((l) => JSON.parse(l)).filter((m) => m.to === o.email.toLowerCase() && m.kind === 'signup');
  if (mails.length === 0) throw new Error(`no sign-up code for ${o.email} in ${o.mailbox}`);
  return mails[mails.length - 1].code;
}

async function main() {
  const o = parse(process.argv.slice(2));
  let session = await post(o, 'token?grant_type=password', { email: o.email, password: o.password });
  if (session.status !== 200) {
    const code = session.json.error_code;
    if (code === 'invalid_credentials') {
      const up = await post(o, 'signup', { email: o.email, password: o.password });
      if (up.status !== 200) throw new Error(`sign-up failed: ${up.json.msg ?? up.status}`);
    } else if (code !== 'email_not_confirmed') {
      throw new Error(`sign-in failed: ${session.json.msg ?? session.status}`);
    }
    session = await post(o, 'verify', { type: 'signup', email: o.email, token: await latestCode(o) });
    if (session.status !== 200) throw new Error(`confirmation failed: ${session.json.msg ?? session.status}`);
  }
  const s = session.json;
  process.stdout.write(
    `${JSON.stringify({ access_token: s.access_token, refresh_token: s.refresh_token, expires_at: s.expires_at, user_id: s.user.id, email: s.user.email })}\n`,
  );
}

main().catch((e) => {
  console.error(`dev-token: ${e.message}`);
  process.exit(1);
});
