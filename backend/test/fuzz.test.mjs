// Malformed and hostile requests against one stand-in: the requests that once
// made it answer 500, then a seeded generated run over every route. No answer
// may be a 5xx or tell anything about the stand-in's insides, and afterwards
// the stand-in still serves and keeps users apart.
//
// ORLU_FUZZ_SEED and ORLU_FUZZ_REQUESTS change the run; a failure names the
// seed and the request's index, and ORLU_FUZZ_ONLY=index,... sends just those
// requests of the same run again.

import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { decodeJwt } from 'jose';
import { startStandin, signedInUser, call } from './support/standin.mjs';
import {
  seededRandom,
  tokenPool,
  generateRequest,
  describeRequest,
  headSize,
  HEAD_LIMIT,
  send,
  rawCase,
  sendRaw,
  leaks,
} from './support/fuzz.mjs';

const SECRET = 'fuzz-signing-secret-of-at-least-32-characters';
const SEED = Number(process.env.ORLU_FUZZ_SEED ?? 20);
const REQUESTS = Number(process.env.ORLU_FUZZ_REQUESTS ?? 3000);
// A list of indexes sends only those requests of the run.
const ONLY = process.env.ORLU_FUZZ_ONLY ? process.env.ORLU_FUZZ_ONLY.split(',').map(Number) : null;
const RAW_SHARE = 0.08;
const CONCURRENCY = 4;

describe('malformed and hostile requests', () => {
  let standin;
  let users;
  let tokens;
  let agent;
  let origin;

  before(async () => {
    standin = await startStandin({
      env: { ORLU_JWT_SECRET: SECRET, ORLU_RATE_PER_MINUTE: '0', ORLU_EMAIL_INTERVAL_SECONDS: '0' },
    });
    origin = standin.url;
    users = [];
    for (let i = 0; i < 3; i += 1) {
      const u = await signedInUser(standin);
      users.push({ ...u, sessionId: decodeJwt(u.token).session_id });
      // A row of each user in every table, for the run's reads to find, or not.
      const rows = {
        orlu_glossary_terms: { title_key: 'T', source_term: `s${i}`, target_term: `t${i}` },
        orlu_cards: { term: `w${i}`, lang: 'ja' },
        orlu_learner_settings: { lang: 'ja', level: 'N5' },
        orlu_sentences: {
          source_lang: 'ja',
          target_lang: 'th',
          source_text: `文${i}`,
          translation: 'x',
          tokens: ['文'],
          target_word: '文',
          text_hash: String(i).repeat(64),
        },
        orlu_onboarding: { daily_goal: 'chill' },
      };
      for (const [table, row] of Object.entries(rows)) {
        const insert = await u.client.from(table).insert(row);
        assert.equal(insert.error, null, table);
      }
    }
    tokens = await tokenPool({ secret: SECRET, users });
    agent = new http.Agent({ keepAlive: false, maxSockets: CONCURRENCY });
  });
  after(async () => {
    agent?.destroy();
    await standin?.remove();
  });

  const deepData = '{"a":'.repeat(10_000) + 'null' + '}'.repeat(10_000);
  const onceFailed = [
    {
      name: 'TRACE to a function with only the publishable key',
      request: () => ({ method: 'TRACE', path: '/functions/v1/translate' }),
      status: 405,
      code: (j) => j.error,
      expected: 'method_not_allowed',
    },
    {
      name: 'a sign-up whose data nests 10,000 deep',
      request: () => ({
        method: 'POST',
        path: '/auth/v1/signup',
        body: Buffer.from(`{"email":"deep@example.com","password":"secret-pass-1","data":${deepData}}`),
      }),
      status: 400,
      code: (j) => j.code,
      expected: 'bad_json',
    },
    {
      name: 'a select of 3,001 columns',
      request: () => ({
        method: 'GET',
        path: '/rest/v1/orlu_cards',
        query: [['select', Array(3001).fill('id').join(',')]],
        token: users[0].token,
      }),
      status: 400,
      code: (j) => j.code,
      expected: 'PGRST100',
    },
    {
      name: 'a select of 400 stars',
      request: () => ({
        method: 'GET',
        path: '/rest/v1/orlu_cards',
        query: [['select', Array(400).fill('*').join(',')]],
        token: users[0].token,
      }),
      status: 400,
      code: (j) => j.code,
      expected: 'PGRST100',
    },
    {
      name: 'a term too long for the unique index it is part of',
      request: () => ({
        method: 'POST',
        path: '/rest/v1/orlu_cards',
        body: {
          term: Array.from({ length: 4000 }, (_, i) => String.fromCodePoint(0x4e00 + ((i * 7919) % 20000))).join(''),
          lang: 'ja',
        },
        token: users[0].token,
      }),
      status: 400,
      code: (j) => j.code,
      expected: '54000',
    },
    {
      name: 'an admin body over 64 KB',
      request: () => ({
        method: 'POST',
        path: '/__admin/fail',
        body: { function: 'translate', body: 'x'.repeat(70_000) },
      }),
      status: 413,
      code: (j) => typeof j.error,
      expected: 'string',
    },
    {
      name: 'a filter on a boolean column with a value that is no boolean',
      request: () => ({
        method: 'GET',
        path: '/rest/v1/orlu_cards',
        query: [['marked_known', 'eq.maybe']],
        token: users[0].token,
      }),
      status: 400,
      code: (j) => j.code,
      expected: '22P02',
    },
    {
      name: 'a sign-up whose metadata holds a NUL',
      request: () => ({
        method: 'POST',
        path: '/auth/v1/signup',
        body: { email: 'nul@example.com', password: 'secret-pass-1', data: { name: 'a\u0000b' } },
      }),
      status: 400,
      code: (j) => j.code,
      expected: 'validation_failed',
    },
    {
      name: 'a reset for an address with a NUL',
      request: () => ({ method: 'POST', path: '/auth/v1/recover', body: { email: 'a\u0000@example.com' } }),
      status: 400,
      code: (j) => j.msg,
      expected: 'Unable to validate email address: invalid format',
    },
    ...['sub is not a uuid', 'session_id is not a uuid'].flatMap((kind) => [
      {
        name: `a REST request with a token whose ${kind}`,
        request: () => ({ method: 'GET', path: '/rest/v1/orlu_cards', token: tokens[kind] }),
        status: 401,
        code: (j) => j.code,
        expected: 'PGRST301',
      },
      {
        name: `a function call with a token whose ${kind}`,
        request: () => ({
          method: 'POST',
          path: '/functions/v1/translate',
          body: { text: '猫', target: 'th' },
          token: tokens[kind],
        }),
        status: 401,
        code: (j) => j.error,
        expected: 'unauthorized',
      },
      {
        name: `the current user with a token whose ${kind}`,
        request: () => ({ method: 'GET', path: '/auth/v1/user', token: tokens[kind] }),
        status: 403,
        code: (j) => j.code,
        expected: 'bad_jwt',
      },
    ]),
  ];

  for (const tc of onceFailed) {
    it(`refuses ${tc.name} with ${tc.status}`, async () => {
      const res = await send(origin, tc.request(), agent);
      assert.equal(res.status, tc.status, res.text);
      assert.equal(tc.code(JSON.parse(res.text)), tc.expected, res.text);
      assert.deepEqual(leaks(res.text, [SECRET, standin.dataDir]), [], res.text);
    });
  }

  it('answers every generated request below 500 and leaks nothing', { timeout: 60_000 + REQUESTS * 20 }, async () => {
    const r = seededRandom(SEED);
    let emails = 0;
    const ctx = { users, tokens, email: () => `fuzz-${SEED}-${(emails += 1)}@example.com` };
    const requests = Array.from({ length: REQUESTS }, () =>
      r.chance(RAW_SHARE) ? { raw: rawCase(r) } : generateRequest(r, ctx),
    );

    const statuses = new Map();
    const count = (status) => statuses.set(status, (statuses.get(status) ?? 0) + 1);
    const problems = [];
    const secrets = [SECRET, standin.dataDir];
    let unsendable = 0;
    let unanswered = 0;
    let ownRows = 0;
    let next = 0;
    const started = Date.now();

    const check = async (index) => {
      const q = requests[index];
      if (q.raw) {
        const res = await sendRaw(new URL(origin).port, q.raw.bytes);
        if (res.statuses.length === 0) unanswered += 1;
        res.statuses.forEach(count);
        const bad = res.statuses.filter((s) => s >= 500);
        const leaked = leaks(res.text, secrets);
        if (bad.length > 0 || leaked.length > 0) {
          problems.push(
            `#${index} raw "${q.raw.name}": ${bad.length ? `status ${bad}` : ''} ${leaked.join(', ')}\n    ${res.text.slice(0, 300)}`,
          );
        }
        return;
      }
      const res = await send(origin, q, agent);
      if (res.unsendable) {
        unsendable += 1;
        return;
      }
      const what = () =>
        `#${index} ${describeRequest(q)}\n    -> ${res.status ?? res.error} ${(res.text ?? '').slice(0, 300)}`;
      if (res.status === undefined) {
        if (headSize(q) > HEAD_LIMIT) count('reset (head over 16 KB)');
        else problems.push(`no answer (${res.error}): ${what()}`);
        return;
      }
      count(res.status);
      if (res.status >= 500) problems.push(what());
      const leaked = leaks(res.text, secrets);
      if (leaked.length > 0) problems.push(`leaks ${leaked.join(', ')}: ${what()}`);
      if (res.text === '') return;
      let json;
      try {
        json = JSON.parse(res.text);
      } catch {
        if (res.text.length < 64 * 1024) problems.push(`answer is not JSON: ${what()}`);
        return;
      }
      // Whatever the request, a user's rows come back only to that user.
      const caller = users.find((u) => u.token === q.token);
      if (res.status < 300 && caller && new URL(q.path, origin).pathname.startsWith('/rest/v1/')) {
        const rows = Array.isArray(json) ? json : [json];
        const foreign = rows.filter(
          (row) => row && typeof row === 'object' && 'user_id' in row && row.user_id !== caller.userId,
        );
        if (foreign.length > 0) problems.push(`another user's row: ${what()}`);
        if (rows.some((row) => row?.user_id === caller.userId)) ownRows += 1;
      }
    };
    const order = ONLY ? ONLY.filter((i) => i < requests.length) : requests.map((_, i) => i);
    await Promise.all(
      Array.from({ length: CONCURRENCY }, async () => {
        while (next < order.length) await check(order[next++]);
      }),
    );

    const seconds = ((Date.now() - started) / 1000).toFixed(1);
    const histogram = [...statuses]
      .sort(([a], [b]) => String(a).localeCompare(String(b)))
      .map(([s, n]) => `${s}:${n}`)
      .join(' ');
    console.log(
      `fuzz: seed ${SEED}, ${order.length} requests (${order.filter((i) => requests[i].raw).length} raw, ${unsendable} refused by the client, ${unanswered} raw closed without an answer) in ${seconds} s; statuses ${histogram}; ${ownRows} answers held the caller's own rows`,
    );
    const errors = standin
      .output()
      .split('\n')
      .filter((l) => / failed: /.test(l));
    assert.equal(standin.proc.exitCode, null, 'the stand-in is still running');
    assert.deepEqual(problems.slice(0, 10), [], `seed ${SEED}: ${problems.length} problems`);
    assert.deepEqual(errors.slice(0, 10), [], 'the stand-in logged no failed request');
  });

  it('still serves afterwards and keeps two new users apart', async () => {
    const health = await call(standin, 'GET', '/auth/v1/health');
    assert.equal(health.status, 200);
    const [d, e] = [await signedInUser(standin), await signedInUser(standin)];
    for (const u of [d, e]) {
      const term = await u.client
        .from('orlu_glossary_terms')
        .insert({ title_key: 'T', source_term: u.email, target_term: 'x' })
        .select()
        .single();
      assert.equal(term.error, null);
      u.termId = term.data.id;
      const fn = await call(standin, 'POST', '/functions/v1/translate', {
        token: u.token,
        body: { text: '猫', target: 'th' },
      });
      assert.deepEqual([fn.status, fn.json], [200, { translation: '[dev th] 猫' }]);
    }
    const touched = await e.client
      .from('orlu_glossary_terms')
      .update({ target_term: 'taken' })
      .eq('id', d.termId)
      .select();
    assert.deepEqual(touched.data, [], "E cannot change D's row");
    for (const u of [d, e]) {
      for (const table of [
        'orlu_glossary_terms',
        'orlu_cards',
        'orlu_learner_settings',
        'orlu_sentences',
        'orlu_onboarding',
      ]) {
        const rows = await u.client.from(table).select('user_id');
        assert.equal(rows.error, null, table);
        assert.ok(
          rows.data.every((row) => row.user_id === u.userId),
          `${table}: only the caller's own rows`,
        );
      }
      const own = await u.client.from('orlu_glossary_terms').select('source_term, target_term');
      assert.deepEqual(own.data, [{ source_term: u.email, target_term: 'x' }]);
    }
  });
});
