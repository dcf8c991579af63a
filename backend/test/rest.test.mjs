// The REST surface below the client library: filters, representations, and
// JSON errors of the hosted service's kind for everything it does not know,
// including input that tries to reach into the SQL.

import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startStandin, signedInUser, call } from './support/standin.mjs';

describe('REST surface', () => {
  let standin;
  let u;

  before(async () => {
    standin = await startStandin();
    u = await signedInUser(standin);
    const r = await u.client.from('orlu_glossary_terms').insert([
      { user_id: u.userId, title_key: 'T', source_term: 'a,b', target_term: 'x', note: null, category: 'c1' },
      { user_id: u.userId, title_key: 'T', source_term: 'plain', target_term: 'y', note: 'n', category: null },
      {
        user_id: u.userId,
        title_key: "O'Neil; drop table x",
        source_term: 'q',
        target_term: 'z',
        note: null,
        category: 'c2',
      },
    ]);
    assert.equal(r.error, null);
  });
  after(async () => {
    await standin?.remove();
  });

  const get = (query, headers) =>
    call(standin, 'GET', `/rest/v1/orlu_glossary_terms?${query}`, { token: u.token, headers });

  const errorCases = [
    { name: 'unknown table', method: 'GET', path: '/rest/v1/orlu_secrets?select=*', status: 404, code: 'PGRST205' },
    { name: 'auth schema table', method: 'GET', path: '/rest/v1/users?select=*', status: 404, code: 'PGRST205' },
    {
      name: 'unknown column in select',
      method: 'GET',
      path: '/rest/v1/orlu_cards?select=id,secret',
      status: 400,
      code: '42703',
    },
    {
      name: 'expression in select',
      method: 'GET',
      path: '/rest/v1/orlu_cards?select=id,(select 1)',
      status: 400,
      code: 'PGRST100',
    },
    {
      name: 'statement in select',
      method: 'GET',
      path: `/rest/v1/orlu_cards?select=${encodeURIComponent('id;drop table orlu_cards')}`,
      status: 400,
      code: 'PGRST100',
    },
    {
      name: 'quoted identifier in select',
      method: 'GET',
      path: `/rest/v1/orlu_cards?select=${encodeURIComponent('"term"')}`,
      status: 400,
      code: 'PGRST100',
    },
    {
      name: 'embedded resource',
      method: 'GET',
      path: '/rest/v1/orlu_cards?select=*,orlu_sentences(*)',
      status: 400,
      code: 'PGRST100',
    },
    {
      name: 'unknown column in a filter',
      method: 'GET',
      path: '/rest/v1/orlu_cards?secret=eq.1',
      status: 400,
      code: '42703',
    },
    {
      name: 'unknown operator',
      method: 'GET',
      path: '/rest/v1/orlu_cards?term=regex.x',
      status: 400,
      code: 'PGRST100',
    },
    {
      name: 'filter without operator',
      method: 'GET',
      path: '/rest/v1/orlu_cards?term=x',
      status: 400,
      code: 'PGRST100',
    },
    {
      name: 'unsupported is value',
      method: 'GET',
      path: `/rest/v1/orlu_cards?term=is.${encodeURIComponent('null or true')}`,
      status: 400,
      code: 'PGRST100',
    },
    {
      name: 'logic tree',
      method: 'GET',
      path: '/rest/v1/orlu_cards?or=(term.eq.a,term.eq.b)',
      status: 400,
      code: 'PGRST100',
    },
    {
      name: 'statement in order',
      method: 'GET',
      path: `/rest/v1/orlu_cards?order=${encodeURIComponent('term;drop table orlu_cards')}`,
      status: 400,
      code: '42703',
    },
    {
      name: 'unknown order modifier',
      method: 'GET',
      path: '/rest/v1/orlu_cards?order=term.sideways',
      status: 400,
      code: 'PGRST100',
    },
    {
      name: 'limit that is not a number',
      method: 'GET',
      path: '/rest/v1/orlu_cards?limit=1;',
      status: 400,
      code: 'PGRST100',
    },
    {
      name: 'value of the wrong type',
      method: 'GET',
      path: '/rest/v1/orlu_cards?id=eq.not-a-uuid',
      status: 400,
      code: '22P02',
    },
    {
      name: 'unknown column in a body',
      method: 'POST',
      path: '/rest/v1/orlu_cards',
      body: { term: 'x', lang: 'ja', secret: 1 },
      status: 400,
      code: 'PGRST204',
    },
    {
      name: 'body that is not JSON',
      method: 'POST',
      path: '/rest/v1/orlu_cards',
      raw: '{"term":',
      status: 400,
      code: 'PGRST102',
    },
    {
      name: 'update with a list',
      method: 'PATCH',
      path: '/rest/v1/orlu_cards?term=eq.x',
      body: [{ term: 'y' }],
      status: 400,
      code: 'PGRST102',
    },
    {
      name: 'conflict target that is no key',
      method: 'POST',
      path: '/rest/v1/orlu_cards?on_conflict=meaning',
      body: { term: 'x', lang: 'ja' },
      headers: { Prefer: 'resolution=merge-duplicates' },
      status: 400,
      code: '42P10',
    },
    {
      name: 'conflict target that is no column',
      method: 'POST',
      path: '/rest/v1/orlu_cards?on_conflict=secret',
      body: { term: 'x', lang: 'ja' },
      headers: { Prefer: 'resolution=merge-duplicates' },
      status: 400,
      code: '42703',
    },
    {
      name: 'unknown procedure',
      method: 'POST',
      path: '/rest/v1/rpc/orlu_heartbeat',
      body: { p_session_id: null },
      status: 404,
      code: 'PGRST202',
    },
    {
      name: 'procedure with other parameters',
      method: 'POST',
      path: '/rest/v1/rpc/orlu_capture_words',
      body: { words: [] },
      status: 404,
      code: 'PGRST202',
    },
    {
      name: 'another schema',
      method: 'GET',
      path: '/rest/v1/orlu_cards',
      headers: { 'Accept-Profile': 'auth' },
      status: 406,
      code: 'PGRST106',
    },
    {
      name: 'missing required column',
      method: 'POST',
      path: '/rest/v1/orlu_cards',
      body: { lang: 'ja' },
      status: 400,
      code: '23502',
    },
  ];

  for (const tc of errorCases) {
    it(`answers a JSON error for ${tc.name}`, async () => {
      const res = await call(standin, tc.method, tc.path, {
        token: u.token,
        body: tc.body,
        raw: tc.raw,
        headers: tc.headers,
      });
      assert.equal(res.status, tc.status, res.text);
      assert.equal(res.json?.code, tc.code, res.text);
      assert.equal(typeof res.json.message, 'string');
      assert.ok('details' in res.json && 'hint' in res.json);
    });
  }

  it('still has its tables after the hostile requests', async () => {
    const res = await get('select=source_term&order=source_term');
    assert.equal(res.status, 200);
    assert.deepEqual(
      res.json.map((r) => r.source_term),
      ['a,b', 'plain', 'q'],
    );
  });

  const filterCases = [
    ['eq with quotes and a semicolon', `title_key=eq.${encodeURIComponent("O'Neil; drop table x")}`, ['q']],
    ['neq', 'title_key=neq.T', ['q']],
    ['in with a quoted comma', `source_term=in.${encodeURIComponent('("a,b",plain)')}`, ['a,b', 'plain']],
    ['is null', 'category=is.null', ['plain']],
    ['not is null', 'category=not.is.null', ['a,b', 'q']],
    ['two filters', 'title_key=eq.T&category=eq.c1', ['a,b']],
    ['empty in', 'source_term=in.()', []],
    ['limit and offset', 'order=source_term.desc&limit=1&offset=1', ['plain']],
  ];
  for (const [name, query, expected] of filterCases) {
    it(`filters with ${name}`, async () => {
      const res = await get(`select=source_term&${query}${query.includes('order=') ? '' : '&order=source_term'}`);
      assert.equal(res.status, 200, res.text);
      assert.deepEqual(
        res.json.map((r) => r.source_term),
        expected,
      );
    });
  }

  it('answers at most 1,000 rows per read, as the hosted project does; the rest by range', async () => {
    const rows = Array.from({ length: 1050 }, (_, i) => ({ user_id: u.userId, term: `many${i}`, lang: 'en' }));
    assert.equal((await u.client.from('orlu_cards').insert(rows)).error, null);
    const all = await call(standin, 'GET', '/rest/v1/orlu_cards?select=term&order=term', { token: u.token });
    assert.equal(all.json.length, 1000);
    const asked = await call(standin, 'GET', '/rest/v1/orlu_cards?select=term&order=term&limit=5000', {
      token: u.token,
    });
    assert.equal(asked.json.length, 1000);
    const rest = await u.client.from('orlu_cards').select('term').order('term').range(1000, 1999);
    assert.equal(rest.error, null);
    assert.ok(rest.data.length >= 50 && rest.data.length < 1000, `the second page holds the rest: ${rest.data.length}`);
    assert.equal((await u.client.from('orlu_cards').delete().gte('term', 'many').lt('term', 'manz')).error, null);
  });

  it('answers one object for a single-object read, and 406 for none or several', async () => {
    const obj = 'application/vnd.pgrst.object+json';
    const one = await get('select=source_term&source_term=eq.plain', { Accept: obj });
    assert.deepEqual([one.status, one.json], [200, { source_term: 'plain' }]);
    for (const query of ['source_term=eq.none', 'title_key=eq.T']) {
      const res = await get(query, { Accept: obj });
      assert.equal(res.status, 406);
      assert.equal(res.json.code, 'PGRST116');
    }
    const viaClient = await u.client.from('orlu_glossary_terms').select('*').eq('title_key', 'T').single();
    assert.equal(viaClient.error.code, 'PGRST116');
  });

  it('returns rows only when representation is asked for', async () => {
    const row = { user_id: u.userId, title_key: 'R', source_term: 'r', target_term: 'r' };
    const minimal = await call(standin, 'POST', '/rest/v1/orlu_glossary_terms', { token: u.token, body: row });
    assert.deepEqual([minimal.status, minimal.text], [201, '']);
    const full = await call(standin, 'POST', '/rest/v1/orlu_glossary_terms?select=title_key,source_term', {
      token: u.token,
      body: { ...row, source_term: 'r2' },
      headers: { Prefer: 'return=representation' },
    });
    assert.deepEqual([full.status, full.json], [201, [{ title_key: 'R', source_term: 'r2' }]]);
    const del = await call(standin, 'DELETE', '/rest/v1/orlu_glossary_terms?title_key=eq.R', {
      token: u.token,
      headers: { Prefer: 'return=representation' },
    });
    assert.equal(del.status, 200);
    assert.equal(del.json.length, 2);
    const none = await call(standin, 'DELETE', '/rest/v1/orlu_glossary_terms?title_key=eq.R', { token: u.token });
    assert.deepEqual([none.status, none.text], [204, '']);
  });

  it('fills keys a row of a list lacks with null, or with the default when asked', async () => {
    const rows = [
      { user_id: u.userId, term: 'k1', lang: 'ja', meaning: 'm' },
      { user_id: u.userId, term: 'k2', lang: 'ja', meaning_lang: 'en' },
    ];
    const nulls = await u.client.from('orlu_cards').insert(rows).select('term, meaning, meaning_lang');
    assert.equal(nulls.error, null);
    assert.deepEqual(nulls.data, [
      { term: 'k1', meaning: 'm', meaning_lang: null },
      { term: 'k2', meaning: null, meaning_lang: 'en' },
    ]);
    const defaults = await u.client
      .from('orlu_cards')
      .insert(
        [
          { user_id: u.userId, term: 'k3', lang: 'ja' },
          { user_id: u.userId, term: 'k4', lang: 'ja', meaning_lang: 'en' },
        ],
        { defaultToNull: false },
      )
      .select('term, meaning_lang, seen_count');
    assert.equal(defaults.error, null);
    assert.deepEqual(defaults.data, [
      { term: 'k3', meaning_lang: 'th', seen_count: 1 },
      { term: 'k4', meaning_lang: 'en', seen_count: 1 },
    ]);
  });

  it('a table failure switch refuses the chosen method the chosen number of times, then the table answers again', async () => {
    const rows = u.client.from('orlu_glossary_terms');
    await standin.admin('fail', {
      table: 'orlu_glossary_terms',
      method: 'PATCH',
      status: 503,
      code: 'PGRST000',
      times: 1,
    });
    const refused = await rows.update({ target_term: 'w' }).eq('source_term', 'plain');
    assert.equal(refused.status, 503);
    assert.equal(refused.error?.code, 'PGRST000');
    // Other methods and the next update pass.
    assert.equal((await rows.select('source_term').eq('source_term', 'plain')).error, null);
    const passed = await rows.update({ target_term: 'w' }).eq('source_term', 'plain').select('target_term');
    assert.deepEqual(passed.data, [{ target_term: 'w' }]);

    await standin.admin('fail', { table: '*', method: 'DELETE' });
    assert.equal((await rows.delete().eq('source_term', 'none')).status, 500);
    assert.equal((await rows.delete().eq('source_term', 'none')).status, 500);
    await standin.admin('reset', {});
    assert.equal((await rows.delete().eq('source_term', 'none')).error, null);

    for (const bad of [
      { table: 'auth.users' },
      { table: 'orlu_cards', method: 'PUT' },
      { table: 'orlu_cards', status: 200 },
      { table: 'orlu_cards', times: 0 },
    ]) {
      await assert.rejects(standin.admin('fail', bad), /admin fail: 400/);
    }
  });

  it("answers preflights of the program's origin and of local tools, and no other", async () => {
    const preflight = (origin) =>
      fetch(`${standin.url}/rest/v1/orlu_cards`, {
        method: 'OPTIONS',
        headers: {
          Origin: origin,
          'Access-Control-Request-Method': 'POST',
          'Access-Control-Request-Headers': 'authorization, apikey, content-type, x-client-info, prefer',
        },
      });
    for (const origin of ['orlu://app', 'http://localhost:5173', 'http://127.0.0.1:8080']) {
      const res = await preflight(origin);
      assert.equal(res.status, 204);
      assert.equal(res.headers.get('access-control-allow-origin'), origin);
      assert.match(res.headers.get('access-control-allow-headers'), /prefer/);
      assert.match(res.headers.get('access-control-allow-methods'), /PATCH/);
    }
    const foreign = await preflight('https://example.org');
    assert.equal(foreign.headers.get('access-control-allow-origin'), null);
    const answer = await fetch(`${standin.url}/rest/v1/orlu_cards`, {
      headers: { Origin: 'orlu://app', apikey: 'orlu-local-publishable-key', Authorization: `Bearer ${u.token}` },
    });
    assert.equal(answer.headers.get('access-control-allow-origin'), 'orlu://app');
  });
});
