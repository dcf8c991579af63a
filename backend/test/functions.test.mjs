// The functions on a stand-in without a model key: development answers of the
// shapes the host and the pages read, the error codes they map, the request
// record and the failure switches.

import { describe, it, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import { startStandin, signedInUser, call, uniqueEmail } from './support/standin.mjs';

const devToken = fileURLToPath(new URL('../local/dev-token.mjs', import.meta.url));

const hostBody = (over = {}) => ({
  context: [],
  game_context: null,
  glossary: null,
  honorific: false,
  source: 'ja',
  target: 'th',
  text: '勇者が来た',
  ...over,
});

// A JPEG-sized payload in standard padded Base64.
const image = (bytes) => Buffer.alloc(bytes, 7).toString('base64');

describe('functions with development answers', () => {
  let standin;
  let u;

  before(async () => {
    standin = await startStandin();
    u = await signedInUser(standin);
  });
  after(async () => {
    await standin?.remove();
  });
  beforeEach(async () => {
    await standin.admin('reset', {});
  });

  const fn = (name, body, opts = {}) =>
    call(standin, 'POST', `/functions/v1/${name}`, {
      token: 'token' in opts ? opts.token : u.token,
      body,
      raw: opts.raw,
    });

  it("answers the host's translate request with a marked translation that holds the text", async () => {
    const first = await fn('translate', hostBody({ text: '  二行\n目 ' }));
    const second = await fn('translate', hostBody({ text: '  二行\n目 ' }));
    assert.deepEqual([first.status, first.json], [200, { translation: '[dev th]   二行\n目 ' }]);
    assert.deepEqual(second.json, first.json, 'deterministic');
    const en = await fn(
      'translate',
      hostBody({
        target: 'en',
        context: [{ source: 'a', target: 'b' }],
        game_context: 'RPG',
        glossary: 'a → b',
        honorific: true,
      }),
    );
    assert.equal(en.json.translation, '[dev en] 勇者が来た');
  });

  it('answers enrich and align in the shapes the learning pages read', async () => {
    const enrich = await u.client.functions.invoke('translate', {
      body: {
        mode: 'enrich',
        source_lang: 'ja',
        target_lang: 'th',
        items: [
          { word: '猫', context: '猫がいる' },
          { word: '犬', context: '' },
        ],
      },
    });
    assert.equal(enrich.error, null);
    assert.deepEqual(enrich.data, {
      items: [
        { word: '猫', meaning: '[dev th] 猫', reading: null },
        { word: '犬', meaning: '[dev th] 犬', reading: null },
      ],
    });
    const align = await u.client.functions.invoke('translate', {
      body: { mode: 'align', text: '猫がいる。犬もいる！本当？', source_lang: 'ja', target_lang: 'th' },
    });
    assert.equal(align.error, null);
    assert.deepEqual(align.data, {
      pairs: [
        { src: '猫がいる。', tgt: '[dev th] 猫がいる。' },
        { src: '犬もいる！', tgt: '[dev th] 犬もいる！' },
        { src: '本当？', tgt: '[dev th] 本当？' },
      ],
    });
  });

  it('reads a fixed marked text from an image, or the text a test set', async () => {
    const body = { image: image(3000), mime: 'image/jpeg' };
    const fixed = await fn('ocr-vision', body);
    assert.equal(fixed.status, 200);
    assert.match(fixed.json.text, /^\[dev ocr\] /);
    await standin.admin('vision-text', { text: 'こんにちは、世界' });
    assert.deepEqual((await fn('ocr-vision', body)).json, { text: 'こんにちは、世界' });
  });

  it('keeps one heartbeat session while it is continued and starts another for an unknown id', async () => {
    const v = await signedInUser(standin);
    const beat = (user, session_id) => user.client.functions.invoke('ol-heartbeat', { body: { session_id } });
    const first = await beat(u, null);
    assert.equal(first.error, null);
    assert.match(first.data.session_id, /^[0-9a-f-]{36}$/);
    assert.equal((await beat(u, first.data.session_id)).data.session_id, first.data.session_id);
    const garbage = await beat(u, 'not-an-id');
    assert.notEqual(garbage.data.session_id, first.data.session_id);
    const foreign = await beat(v, first.data.session_id);
    assert.notEqual(foreign.data.session_id, first.data.session_id, "another user's session is never continued");
  });

  const errorCases = [
    ['translate without a token', 'translate', hostBody(), { token: null }, 401, 'unauthorized'],
    [
      'translate with the publishable key as token',
      'translate',
      hostBody(),
      { token: 'orlu-local-publishable-key' },
      401,
      'unauthorized',
    ],
    [
      'vision without a token',
      'ocr-vision',
      { image: image(30), mime: 'image/jpeg' },
      { token: null },
      401,
      'unauthorized',
    ],
    ['heartbeat without a token', 'ol-heartbeat', { session_id: null }, { token: null }, 401, 'unauthorized'],
    ['a blank text', 'translate', hostBody({ text: ' \n ' }), {}, 400, 'bad_request'],
    ['a text over 4000 characters', 'translate', hostBody({ text: 'あ'.repeat(4001) }), {}, 413, 'too_long'],
    ['a glossary over its limit', 'translate', hostBody({ glossary: 'x'.repeat(20_001) }), {}, 413, 'too_long'],
    ['a body over 256 KiB', 'translate', hostBody({ game_context: 'x'.repeat(300 * 1024) }), {}, 413, 'too_long'],
    ['a body that is not JSON', 'translate', undefined, { raw: 'text=hello' }, 400, 'bad_request'],
    ['a context line without a target', 'translate', hostBody({ context: [{ source: 'a' }] }), {}, 400, 'bad_request'],
    ['an unknown mode', 'translate', { mode: 'summarize', text: 'x' }, {}, 400, 'bad_request'],
    [
      'too many words to enrich',
      'translate',
      { mode: 'enrich', source_lang: 'ja', items: Array.from({ length: 51 }, (_, i) => ({ word: `w${i}` })) },
      {},
      413,
      'too_long',
    ],
    ['an image over its limit', 'ocr-vision', { image: image(1600 * 1024), mime: 'image/jpeg' }, {}, 413, 'too_large'],
    ['an image that is not Base64', 'ocr-vision', { image: 'not base64!', mime: 'image/jpeg' }, {}, 400, 'bad_request'],
    ['an image of another type', 'ocr-vision', { image: image(30), mime: 'text/html' }, {}, 400, 'bad_request'],
  ];
  for (const [name, name2, body, opts, status, code] of errorCases) {
    it(`answers ${status} ${code} for ${name}`, async () => {
      const res = await fn(name2, body, opts);
      assert.deepEqual([res.status, res.json], [status, { error: code }]);
    });
  }

  it('records each function request without the token value', async () => {
    await fn('translate', hostBody({ text: '記録' }));
    await fn('ocr-vision', { image: image(30), mime: 'image/jpeg' }, { token: null });
    const lines = await standin.records();
    const last = lines.slice(-2);
    assert.deepEqual(
      last.map((r) => r.function),
      ['translate', 'ocr-vision'],
    );
    assert.equal(last[0].body.text, '記録');
    assert.equal(last[0].headers.apikey, 'orlu-local-publishable-key');
    assert.deepEqual(last[0].caller, { user_id: u.userId });
    assert.match(last[0].headers.authorization, /^Bearer \(redacted, \d+ chars\)$/);
    assert.deepEqual(last[1].caller, { kind: 'anon', reason: null });
    const text = JSON.stringify(lines);
    assert.ok(!text.includes(u.token) && !text.includes(u.token.split('.')[2]), 'no token in the record');
    const viaAdmin = await standin.admin('requests?function=translate');
    assert.equal(viaAdmin.at(-1).body.text, '記録');
  });

  const switchCases = [
    {
      rule: { function: 'translate', status: 429, code: 'rate_limited' },
      status: 429,
      body: { error: 'rate_limited' },
    },
    {
      rule: { function: 'translate', status: 503, code: 'upstream_busy' },
      status: 503,
      body: { error: 'upstream_busy' },
    },
    {
      rule: { function: 'translate', status: 401, code: 'unauthorized' },
      status: 401,
      body: { error: 'unauthorized' },
    },
    { rule: { function: 'translate', status: 413, code: 'too_long' }, status: 413, body: { error: 'too_long' } },
    {
      rule: { function: 'ocr-vision', status: 403, code: 'too_large' },
      fn: 'ocr-vision',
      status: 403,
      body: { error: 'too_large' },
    },
    {
      rule: { function: 'ocr-vision', status: 200, code: 'upstream_busy' },
      fn: 'ocr-vision',
      status: 200,
      body: { error: 'upstream_busy' },
    },
    { rule: { function: '*', status: 429 }, fn: 'ocr-vision', status: 429, body: {} },
    {
      rule: { function: 'translate', status: 403, body: 'forbidden, not JSON' },
      status: 403,
      raw: 'forbidden, not JSON',
    },
  ];
  for (const tc of switchCases) {
    it(`fails ${tc.rule.function} on request with ${tc.rule.status} ${tc.rule.code ?? tc.rule.body ?? ''}`, async () => {
      await standin.admin('fail', { ...tc.rule, times: 1 });
      const name = tc.fn ?? 'translate';
      const body = name === 'translate' ? hostBody() : { image: image(30), mime: 'image/jpeg' };
      const failed = await fn(name, body);
      assert.equal(failed.status, tc.status);
      if (tc.raw) assert.equal(failed.text, tc.raw);
      else assert.deepEqual(failed.json, tc.body);
      const next = await fn(name, body);
      assert.equal(next.status, 200, 'the switch was for one request');
    });
  }

  it('delays a function on request and clears every switch on reset', async () => {
    await standin.admin('fail', { function: 'translate', delay_ms: 400 });
    const t0 = Date.now();
    const slow = await fn('translate', hostBody());
    assert.ok(Date.now() - t0 >= 380, 'delayed');
    assert.equal(slow.status, 200, 'a delay alone still answers normally');
    await standin.admin('fail', { function: 'translate', status: 500, code: 'boom' });
    assert.equal((await fn('translate', hostBody())).status, 500);
    assert.equal((await fn('translate', hostBody())).status, 500, 'without times the switch stays');
    await standin.admin('reset', {});
    assert.equal((await fn('translate', hostBody())).status, 200);
  });

  it('refuses admin requests that a web page could send, and bad switches', async () => {
    const cases = [
      { headers: { Origin: 'orlu://app', 'Content-Type': 'application/json' }, body: '{}', status: 403 },
      { headers: { 'Content-Type': 'text/plain' }, body: '{"function":"translate","status":500}', status: 415 },
      { headers: { 'Content-Type': 'application/json' }, body: '{"function":"nope","status":500}', status: 400 },
      { headers: { 'Content-Type': 'application/json' }, body: '{"function":"translate","status":99}', status: 400 },
    ];
    for (const tc of cases) {
      const res = await fetch(`${standin.url}/__admin/fail`, { method: 'POST', headers: tc.headers, body: tc.body });
      assert.equal(res.status, tc.status, JSON.stringify(tc));
    }
    assert.equal((await fn('translate', hostBody())).status, 200, 'no switch was set');
  });

  it('hands test programs a session of a new or existing account', async () => {
    const email = uniqueEmail('tool');
    const run = async () => {
      const { stdout } = await promisify(execFile)(process.execPath, [
        devToken,
        '--url',
        standin.url,
        '--mailbox',
        standin.mailbox,
        '--email',
        email,
        '--password',
        'tool-password',
      ]);
      return JSON.parse(stdout);
    };
    const created = await run();
    const again = await run();
    assert.equal(again.user_id, created.user_id);
    for (const s of [created, again]) {
      const res = await fn('translate', hostBody(), { token: s.access_token });
      assert.equal(res.status, 200);
    }
  });

  it('answers unknown functions with 404', async () => {
    const res = await fn('delete-everything', {});
    assert.equal(res.status, 404);
  });
});

describe('function rate limit', () => {
  let standin;
  before(async () => {
    standin = await startStandin({ env: { ORLU_RATE_PER_MINUTE: '3' } });
  });
  after(async () => {
    await standin?.remove();
  });

  it('answers rate_limited past the per-user limit, for that user only', async () => {
    const u = await signedInUser(standin);
    const v = await signedInUser(standin);
    const translate = (user) =>
      call(standin, 'POST', '/functions/v1/translate', { token: user.token, body: hostBody() });
    for (let i = 0; i < 3; i += 1) assert.equal((await translate(u)).status, 200);
    assert.deepEqual((await translate(u)).json, { error: 'rate_limited' });
    assert.equal((await translate(v)).status, 200);
  });
});
