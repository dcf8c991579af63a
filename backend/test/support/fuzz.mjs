// Generated malformed requests for the stand-in: a seeded generator (the same
// seed gives the same requests), a sender over node:http for anything a
// client library could send, and one over a bare socket for bytes no client
// library would send.

import http from 'node:http';
import net from 'node:net';
import { SignJWT } from 'jose';
import { PUBLISHABLE_KEY } from './standin.mjs';

// mulberry32: small, fast and the same on every machine.
export function seededRandom(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  return {
    int,
    chance: (p) => next() < p,
    pick: (list) => list[int(list.length)],
    // Picks from [[weight, value], ...].
    weighted(list) {
      let roll = next() * list.reduce((sum, [w]) => sum + w, 0);
      for (const [w, v] of list) {
        roll -= w;
        if (roll < 0) return v;
      }
      return list[list.length - 1][1];
    },
  };
}

const TABLES = {
  orlu_glossary_terms: ['id', 'user_id', 'title_key', 'source_term', 'target_term', 'note', 'category', 'created_at'],
  orlu_cards: [
    'id',
    'user_id',
    'term',
    'lang',
    'meaning',
    'reading',
    'context',
    'seen_count',
    'marked_known',
    'due',
    'stability',
    'state',
    'last_review',
  ],
  orlu_learner_settings: ['user_id', 'lang', 'level', 'capture_enabled', 'updated_at'],
  orlu_sentences: [
    'id',
    'user_id',
    'source_lang',
    'target_lang',
    'source_text',
    'translation',
    'tokens',
    'target_word',
    'text_hash',
  ],
  orlu_onboarding: ['user_id', 'learn_reason', 'daily_goal', 'onboarded_at'],
};
const TABLE_NAMES = Object.keys(TABLES);

const METHODS = [
  'GET',
  'POST',
  'PUT',
  'PATCH',
  'DELETE',
  'HEAD',
  'OPTIONS',
  'TRACE',
  'PROPFIND',
  'MKCOL',
  'COPY',
  'LOCK',
  'SEARCH',
  'PURGE',
  'REPORT',
  'QUERY',
  'BREW',
  'get',
];

// Strings that go wrong somewhere: empty, blank, control characters, NUL,
// quotes and SQL, lone surrogates, non-BMP characters, long ones.
const NASTY_STRINGS = [
  '',
  ' ',
  'x',
  '\u0000',
  'a\u0000b',
  '\t\r\n',
  'O\'Neil"; drop table orlu_cards; --',
  '%00%ff',
  '\\',
  '\ud800',
  '\udfff\ud800',
  '😀'.repeat(3),
  'ｱｲｳ勇者が来た',
  '\u202e\u200b',
  '../../etc/passwd',
  '*',
  'null',
  '1e400',
  'not-a-uuid',
  '00000000-0000-0000-0000-000000000000',
  'x'.repeat(5000),
];
const NUMBERS = [0, -0, 1, -1, 1.5, 2 ** 31, 2 ** 53 + 1, 1e308, -1e308, 5e-324, 600_001, 599];
const KEYS = [
  'email',
  'password',
  'data',
  'type',
  'token',
  'refresh_token',
  'text',
  'source',
  'target',
  'mode',
  'items',
  'word',
  'context',
  'source_lang',
  'target_lang',
  'image',
  'mime',
  'session_id',
  'p_words',
  'function',
  'status',
  'code',
  'delay_ms',
  'times',
  'body',
  'user_id',
  'id',
  'term',
  'lang',
  'title_key',
  'source_term',
  'target_term',
  'tokens',
  '__proto__',
  'constructor',
  '',
  'x'.repeat(300),
];

function value(r, depth = 0) {
  const kind = r.weighted([
    [3, 'string'],
    [2, 'number'],
    [1, 'bool'],
    [1, 'null'],
    [depth < 4 ? 2 : 0, 'array'],
    [depth < 4 ? 2 : 0, 'object'],
  ]);
  switch (kind) {
    case 'string':
      return r.pick(NASTY_STRINGS);
    case 'number':
      return r.pick(NUMBERS);
    case 'bool':
      return r.chance(0.5);
    case 'null':
      return null;
    case 'array':
      return Array.from({ length: r.int(4) }, () => value(r, depth + 1));
    default:
      return object(r, depth + 1);
  }
}

function object(r, depth = 0) {
  const out = {};
  for (let i = r.int(5); i > 0; i -= 1) out[r.pick(KEYS)] = value(r, depth);
  return out;
}

const nested = (depth, open = '[', close = ']', inner = '1') => open.repeat(depth) + inner + close.repeat(depth);
const nestedObject = (depth) => '{"a":'.repeat(depth) + 'null' + '}'.repeat(depth);

// Bodies, each a Buffer of what is sent.
function hostileBody(r) {
  return r.weighted([
    [3, () => Buffer.from(nested(r.pick([63, 64, 65, 1000, 10_000, 100_000])))],
    [3, () => Buffer.from(nestedObject(r.pick([64, 65, 10_000])))],
    [1, () => Buffer.from(`{"data":${nestedObject(10_000)}}`)],
    [2, () => Buffer.from(JSON.stringify(Object.fromEntries(Array.from({ length: 5000 }, (_, i) => [`k${i}`, i]))))],
    [
      2,
      () =>
        Buffer.concat([
          Buffer.from('{"text":"'),
          Buffer.from([0xff, 0xfe, 0xc3, 0x28, 0xed, 0xa0, 0x80]),
          Buffer.from('"}'),
        ]),
    ],
    [1, () => Buffer.from([0xef, 0xbb, 0xbf, ...Buffer.from('{"a":1}')])],
    [
      2,
      () =>
        Buffer.from(
          r.pick([
            '{"a":',
            '{"a":1,}',
            "{'a':1}",
            '[1,2',
            'NaN',
            '{"a":Infinity}',
            '{"a":1e400}',
            '{"a":-0}',
            'true',
            '"x"',
            '42',
            'null',
            '[]',
            '{"a":1}{"a":2}',
            '{"a":1,"a":2}',
            '\u0000',
            ' \n\t ',
          ]),
        ),
    ],
    [
      2,
      () =>
        Buffer.from(JSON.stringify({ text: '\ud800', source: '\u0000', email: 'a\u0000@b.co', data: { k: '\u0000' } })),
    ],
    [1, () => Buffer.from(JSON.stringify({ __proto__: { admin: true }, constructor: { prototype: 1 } }))],
    [1, () => Buffer.alloc(1000 + r.int(4000), r.int(256))],
    [1, () => Buffer.from(JSON.stringify({ text: 'x'.repeat(70_000) }))],
    // Just over the larger routes' limits: rare, they are slow to send.
    [0.05, () => Buffer.alloc(1024 * 1024 + 10, 0x20)],
    [0.02, () => Buffer.alloc(8 * 1024 * 1024 + 10, 0x5b)],
  ])();
}

function hostileQuery(r) {
  const table = r.pick(TABLE_NAMES);
  const col = r.pick(TABLES[table]);
  return r.weighted([
    [2, () => ['select', Array(3001).fill(col).join(',')]],
    [1, () => ['select', Array(400).fill('*').join(',')]],
    [
      2,
      () => [
        'select',
        r.pick(['', ',', 'id,,id', '(', '*,x(*)', 'id::text', 'count()', 'a'.repeat(4000), '%zz', 'ｉｄ']),
      ],
    ],
    [
      3,
      () => [
        col,
        `${r.pick(['eq', 'neq', 'gt', 'lte', 'in', 'is', 'not.eq', 'not.in', 'like', 'fts', ''])}.${r.pick(NASTY_STRINGS.slice(0, -1))}`,
      ],
    ],
    [1, () => [col, `in.(${Array(2000).fill('1').join(',')})`]],
    [1, () => [col, r.pick(['in.(', 'in.("', 'in.("a\\', 'in.(a,"b"c)', 'is.', 'not.', '.', 'eq'])]],
    [
      2,
      () => [
        'order',
        r.pick([`${col}.desc.nullsfirst.asc`, `${col},`, '', Array(2000).fill(col).join(','), `${col}.x`]),
      ],
    ],
    [2, () => [r.pick(['limit', 'offset']), r.pick(['-1', '1e99', '', '999999999', '0x10', '1.5', '9'.repeat(20)])]],
    [1, () => ['on_conflict', r.pick(['', 'id,id', 'secret', Array(500).fill('id').join(',')])]],
    [1, () => ['columns', r.pick(['', '"id"', 'secret', Array(500).fill(col).join(',')])]],
    [1, () => [r.pick(['or', 'and', 'not.or']), '(id.eq.1,id.eq.2)']],
    [1, () => ['grant_type', r.pick(['password', 'refresh_token', 'pkce', '', 'x'.repeat(1000)])]],
    [1, () => ['scope', r.pick(['global', 'local', 'others', 'all', ''])]],
    [1, () => ['apikey', r.pick([PUBLISHABLE_KEY, '', 'wrong'])]],
    [1, () => ['function', r.pick(['translate', '*', '', 'x'.repeat(1000)])]],
  ])();
}

// The token kinds a caller could present, signed with the right secret where
// that is the point.
export async function tokenPool({ secret, users }) {
  const key = new TextEncoder().encode(secret);
  const now = Math.floor(Date.now() / 1000);
  const [a, b] = users;
  const claims = (over) => ({
    iss: 'orlu-backend-local',
    aud: 'authenticated',
    role: 'authenticated',
    iat: now,
    exp: now + 3600,
    sub: a.userId,
    session_id: a.sessionId,
    ...over,
  });
  const sign = (payload, alg = 'HS256', withKey = key) =>
    new SignJWT(payload).setProtectedHeader({ alg, typ: 'JWT' }).sign(withKey);
  const b64 = (v) => Buffer.from(JSON.stringify(v)).toString('base64url');
  return {
    'user A': a.token,
    'user B': b.token,
    'user C': users[2].token,
    'publishable key': PUBLISHABLE_KEY,
    'sub is not a uuid': await sign(claims({ sub: 'not-a-uuid' })),
    'session_id is not a uuid': await sign(claims({ session_id: "x'; select 1; --" })),
    'sub a number': await sign(claims({ sub: 42 })),
    'no sub': await sign(claims({ sub: undefined })),
    "A's id with B's session": await sign(claims({ session_id: b.sessionId })),
    'unknown session': await sign(claims({ session_id: '00000000-0000-4000-8000-000000000000' })),
    expired: await sign(claims({ iat: now - 7200, exp: now - 3600 })),
    'other issuer': await sign(claims({ iss: 'someone-else' })),
    'other audience': await sign(claims({ aud: 'service_role' })),
    'service role': await sign(claims({ role: 'service_role' })),
    HS512: await sign(claims({}), 'HS512'),
    'wrong secret': await sign(claims({}), 'HS256', new TextEncoder().encode('w'.repeat(40))),
    'alg none': `${b64({ alg: 'none', typ: 'JWT' })}.${b64(claims({}))}.`,
    'huge claims': await sign(claims({ user_metadata: { blob: 'x'.repeat(6000) } })),
    garbage: 'a.b.c',
    dots: '...',
    long: 'x'.repeat(8000),
  };
}

const AUTH_FORMS = [
  (t) => `Bearer ${t}`,
  (t) => `bearer ${t}`,
  (t) => `Bearer ${t} extra`,
  (t) => `Basic ${t}`,
  () => 'Bearer',
  () => 'Bearer ',
];

// A request close to what a real client sends to one route; the mutations
// below break it in one or more ways.
function baseRequest(r, ctx) {
  const { users } = ctx;
  const u = r.pick(users.slice(0, 2));
  const table = r.pick(TABLE_NAMES);
  const cols = TABLES[table];
  const row = () =>
    Object.fromEntries(
      cols.filter(() => r.chance(0.5)).map((c) => [c, c === 'user_id' ? r.pick(users).userId : value(r, 2)]),
    );
  const rest = (method, query, body, token = u.token) => ({ method, path: `/rest/v1/${table}`, query, body, token });
  return r.weighted([
    [
      1,
      () => ({
        method: 'POST',
        path: '/auth/v1/signup',
        body: { email: ctx.email(), password: 'fuzz-pass-1', data: object(r) },
      }),
    ],
    [
      1,
      () => ({
        method: 'POST',
        path: '/auth/v1/token',
        query: [['grant_type', 'password']],
        body: { email: ctx.email(), password: r.pick(NASTY_STRINGS) },
      }),
    ],
    [
      1,
      () => ({
        method: 'POST',
        path: '/auth/v1/token',
        query: [['grant_type', 'refresh_token']],
        body: { refresh_token: r.pick(NASTY_STRINGS) },
      }),
    ],
    [
      1,
      () => ({
        method: 'POST',
        path: '/auth/v1/verify',
        body: {
          type: r.pick(['signup', 'email', 'recovery', 'magiclink']),
          email: r.pick([users[2].email, ctx.email()]),
          token: r.pick(['000000', ...NASTY_STRINGS]),
        },
      }),
    ],
    [
      1,
      () => ({
        method: 'POST',
        path: r.pick(['/auth/v1/resend', '/auth/v1/recover']),
        body: { type: 'signup', email: r.pick([ctx.email(), ...NASTY_STRINGS]) },
      }),
    ],
    // Only user C's sessions may be ended or its password changed by the
    // run: A and B keep theirs to the end.
    [1, () => ({ method: 'GET', path: '/auth/v1/user', token: users[2].token })],
    [
      1,
      () => ({
        method: 'PUT',
        path: '/auth/v1/user',
        body: { data: object(r), ...(r.chance(0.3) ? { password: r.pick(['short', 5, null]) } : {}) },
        token: users[2].token,
        fixedToken: true,
      }),
    ],
    [
      0.3,
      () => ({
        method: 'POST',
        path: '/auth/v1/logout',
        query: [['scope', r.pick(['local', 'others', 'global', 'x'])]],
        token: users[2].token,
        fixedToken: true,
      }),
    ],
    [
      1,
      () => ({
        method: 'GET',
        path: r.pick(['/auth/v1/settings', '/auth/v1/health', '/auth/v1/', '/auth/v1/admin/users']),
      }),
    ],
    [
      4,
      () =>
        rest('GET', [
          ['select', r.pick(['*', cols.slice(0, 3).join(','), 'id'])],
          ...(r.chance(0.5) ? [[r.pick(cols), `eq.${r.pick(NASTY_STRINGS)}`]] : []),
        ]),
    ],
    // Asks for the rows of any of the users, the caller or another.
    [
      3,
      () =>
        rest('GET', [
          ['select', '*'],
          ['user_id', `eq.${r.pick(users).userId}`],
        ]),
    ],
    [3, () => rest('POST', [], r.chance(0.5) ? row() : [row(), row()], u.token)],
    [
      1,
      () => ({
        ...rest('POST', [['on_conflict', r.pick(cols)]], row()),
        headers: { Prefer: 'resolution=merge-duplicates,return=representation' },
      }),
    ],
    [2, () => rest('PATCH', [[r.pick(cols), `eq.${r.pick(NASTY_STRINGS)}`]], row())],
    [2, () => rest('DELETE', [[r.pick(cols), `in.(${r.pick(NASTY_STRINGS)})`]], undefined)],
    [
      2,
      () => ({
        method: 'POST',
        path: '/rest/v1/rpc/orlu_capture_words',
        body: { p_words: Array.from({ length: r.int(4) }, () => object(r)) },
        token: u.token,
      }),
    ],
    [
      1,
      () => ({
        method: 'POST',
        path: `/rest/v1/rpc/${r.pick(['orlu_heartbeat', 'pg_sleep', 'orlu_capture_words/x', ''])}`,
        body: object(r),
        token: u.token,
      }),
    ],
    [
      4,
      () => ({
        method: 'POST',
        path: '/functions/v1/translate',
        body: {
          text: r.pick(NASTY_STRINGS),
          source: r.pick(['ja', '', 'x'.repeat(40), null]),
          target: r.pick(['th', 'en', 5]),
          context: value(r),
          game_context: value(r),
          glossary: value(r),
          honorific: value(r),
          ...(r.chance(0.3) ? { mode: r.pick(['enrich', 'align', 'x']), items: value(r), source_lang: 'ja' } : {}),
        },
        token: u.token,
      }),
    ],
    [
      2,
      () => ({
        method: 'POST',
        path: '/functions/v1/ocr-vision',
        body: {
          image: r.pick(['', 'AAAA', 'A===', '@@@@', 'QUJD'.repeat(1000)]),
          mime: r.pick(['image/jpeg', 'image/gif', 5]),
        },
        token: u.token,
      }),
    ],
    [
      2,
      () => ({
        method: 'POST',
        path: '/functions/v1/ol-heartbeat',
        body: { session_id: r.pick([null, ...NASTY_STRINGS, 5]) },
        token: u.token,
      }),
    ],
    [
      1,
      () => ({
        method: 'POST',
        path: r.pick(['/functions/v1/nope', '/functions/v1/translate/x', '/functions/v1/', '/functions/v1/TRANSLATE']),
        body: {},
        token: u.token,
      }),
    ],
    [
      1,
      () => ({
        method: 'POST',
        path: '/__admin/fail',
        body: { function: r.pick(['', 'nope', 5, null]), status: r.pick(NUMBERS), delay_ms: r.pick(NUMBERS) },
      }),
    ],
    [1, () => ({ method: 'POST', path: '/__admin/vision-text', body: { text: value(r) } })],
    [
      1,
      () => ({
        method: 'GET',
        path: r.pick(['/__admin/health', '/__admin/requests', '/__admin/', '/__admin/nope']),
        query: r.chance(0.5) ? [['function', 'translate']] : [],
      }),
    ],
    [
      1,
      () => ({
        method: 'GET',
        path: r.pick(['/', '/rest/v1/', '/rest/v1', '/functions/v1', '/favicon.ico', '/auth/v1']),
      }),
    ],
  ])();
}

const MUTATIONS = [
  [
    2,
    'method',
    (r, q) => {
      q.method = r.pick(METHODS);
    },
  ],
  [
    2,
    'path',
    (r, q) => {
      q.path = r.pick([
        (p) => `${p}/`,
        (p) => `/${p}`,
        (p) => p.replace(/\/v1\//, '/v1//'),
        (p) => `${p}/../../__admin/health`,
        (p) => `${p}%00`,
        (p) => `${p}%zz%ff`,
        (p) => `${p}/${'a'.repeat(6000)}`,
        (p) => p.toUpperCase(),
        (p) => `${p};x=1`,
        (p) => `${p}#frag`,
        (p) => encodeURI(`${p}/勇者`),
        () => `http://evil.example${'/rest/v1/orlu_cards'}`,
        () => '*',
      ])(q.path);
    },
  ],
  [
    4,
    'query',
    (r, q) => {
      q.query = [...(q.query ?? []), ...Array.from({ length: 1 + r.int(2) }, () => hostileQuery(r))];
    },
  ],
  [
    3,
    'token',
    (r, q, ctx) => {
      const kind = r.pick([null, ...Object.keys(ctx.tokens)]);
      if (!q.fixedToken) q.token = kind === null ? null : ctx.tokens[kind];
      if (q.token && r.chance(0.2)) q.authorization = r.pick(AUTH_FORMS)(q.token);
    },
  ],
  [
    3,
    'headers',
    (r, q) => {
      const name = r.pick([
        'apikey',
        'content-type',
        'prefer',
        'accept',
        'accept-profile',
        'content-profile',
        'origin',
        'host',
        'range',
        'x-client-info',
        'expect',
        'content-encoding',
      ]);
      const values = {
        apikey: [null, '', 'wrong', `${PUBLISHABLE_KEY} `, 'k'.repeat(8000)],
        'content-type': [
          null,
          'text/plain',
          'application/json; charset=latin1',
          'multipart/form-data; boundary=x',
          'application/x-www-form-urlencoded',
        ],
        prefer: [
          'return=representation',
          'resolution=merge-duplicates',
          'resolution=bogus',
          'missing=default,return=minimal',
          'count=exact',
          '=,=,',
          'return=representation, resolution=ignore-duplicates, missing=default',
        ],
        accept: ['application/vnd.pgrst.object+json', 'text/csv', '*/*', ''],
        'accept-profile': ['public', 'auth', 'pg_catalog', ''],
        'content-profile': ['public', 'auth', ''],
        origin: ['orlu://app', 'http://localhost:1', 'http://127.0.0.1:99999', 'https://evil.example', 'null'],
        host: ['localhost', 'evil.example', '127.0.0.1:1', ''],
        range: ['0-9', 'bytes=0-', 'x'],
        'x-client-info': ['x'.repeat(4000), 'supabase-js/0'],
        expect: ['100-continue', 'nothing'],
        'content-encoding': ['gzip', 'br'],
      };
      q.headers = { ...q.headers, [name]: r.pick(values[name]) };
    },
  ],
  [
    4,
    'body',
    (r, q) => {
      q.body = hostileBody(r);
    },
  ],
  [
    2,
    'values',
    (r, q) => {
      if (q.body && !Buffer.isBuffer(q.body) && typeof q.body === 'object') {
        const key = r.pick([...Object.keys(q.body), r.pick(KEYS)]);
        q.body = { ...q.body, [key]: value(r) };
      } else {
        q.body = value(r);
      }
    },
  ],
];

export function generateRequest(r, ctx) {
  const q = { headers: {}, ...baseRequest(r, ctx) };
  const applied = [];
  for (
    let n = r.weighted([
      [1, 0],
      [4, 1],
      [3, 2],
      [1, 3],
    ]);
    n > 0;
    n -= 1
  ) {
    const [, name, mutate] = r.weighted(MUTATIONS.map((m) => [m[0], m]));
    mutate(r, q, ctx);
    applied.push(name);
  }
  // A failure switch would answer on purpose what the run looks for: no
  // switch may name a real function.
  if (q.path === '/__admin/fail' && q.body && typeof q.body === 'object' && !Buffer.isBuffer(q.body)) {
    if (['*', 'translate', 'ocr-vision', 'ol-heartbeat'].includes(q.body.function))
      q.body = { ...q.body, function: 'nope' };
  }
  q.mutations = applied;
  return q;
}

// Percent-encodes the UTF-8 bytes of `s` (commas stay, as the lists in long
// selects would not fit in a request line otherwise); a lone surrogate
// becomes the three bytes it would have in UTF-8, which no decoder accepts.
function percentEncode(s) {
  let out = '';
  for (const ch of s) {
    if (/^[A-Za-z0-9._~,-]$/.test(ch)) {
      out += ch;
      continue;
    }
    const cp = ch.codePointAt(0);
    const bytes =
      cp >= 0xd800 && cp <= 0xdfff
        ? [0xe0 | (cp >> 12), 0x80 | ((cp >> 6) & 0x3f), 0x80 | (cp & 0x3f)]
        : [...Buffer.from(ch, 'utf8')];
    out += bytes.map((b) => `%${b.toString(16).toUpperCase().padStart(2, '0')}`).join('');
  }
  return out;
}

// Values holding a `%` are sent as they are, to carry broken escapes.
function encodeQuery(query) {
  return (query ?? []).map(([k, v]) => `${percentEncode(k)}=${v.includes('%') ? v : percentEncode(v)}`).join('&');
}

// The request as its parts on the wire: method, target, headers (null values
// dropped) and body.
export function wireRequest(q) {
  const search = encodeQuery(q.query);
  const target = search ? `${q.path}${q.path.includes('?') ? '&' : '?'}${search}` : q.path;
  const body =
    q.body === undefined ? null : Buffer.isBuffer(q.body) ? q.body : Buffer.from(JSON.stringify(q.body) ?? 'null');
  // Every body is framed by its length, whatever the method: a GET body
  // without one would reach the server as the start of a second request.
  const headers = {
    apikey: PUBLISHABLE_KEY,
    ...(body !== null ? { 'content-type': 'application/json', 'content-length': String(body.length) } : {}),
    ...(q.token ? { authorization: q.authorization ?? `Bearer ${q.token}` } : {}),
    ...q.headers,
  };
  for (const k of Object.keys(headers)) if (headers[k] === null) delete headers[k];
  return { method: q.method, target, headers, body };
}

// Node refuses a request head (request line and headers) over 16 KB with
// 431 and closes at once: the client may see the reset before the answer.
export const HEAD_LIMIT = 16 * 1024;

export function headSize(q) {
  const w = wireRequest(q);
  return (
    w.method.length +
    w.target.length +
    12 +
    Object.entries(w.headers).reduce((n, [k, v]) => n + k.length + String(v).length + 4, 0)
  );
}

export function describeRequest(q) {
  const w = wireRequest(q);
  const cut = (s, n) => (s.length > n ? `${s.slice(0, n)}... (${s.length} chars)` : s);
  const headers = Object.entries(w.headers).map(([k, v]) => `${k}: ${cut(String(v), 60)}`);
  const body =
    w.body === null ? 'no body' : `body ${w.body.length} bytes: ${JSON.stringify(cut(w.body.toString('latin1'), 120))}`;
  return `${w.method} ${cut(w.target, 200)} [${headers.join('; ')}] ${body} (mutations: ${q.mutations?.join(', ') || 'none'})`;
}

const ANSWER_KEPT = 64 * 1024;

// Sends over node:http. Answers { status, text, json } or { error } when no
// answer came (the connection closed or timed out first).
export function send(origin, q, agent, timeoutMs = 20_000) {
  const w = wireRequest(q);
  return new Promise((resolve) => {
    let req;
    try {
      const url = new URL(origin);
      req = http.request({
        host: url.hostname,
        port: url.port,
        method: w.method,
        path: w.target,
        headers: w.headers,
        agent,
        setHost: !('host' in w.headers),
      });
    } catch (e) {
      resolve({ error: `not sendable: ${e.code ?? e.message}`, unsendable: true });
      return;
    }
    const timer = setTimeout(() => req.destroy(new Error('timed out')), timeoutMs);
    req.on('response', (res) => {
      const chunks = [];
      let kept = 0;
      res.on('data', (c) => {
        if (kept < ANSWER_KEPT) chunks.push(c);
        kept += c.length;
      });
      res.on('end', () => {
        clearTimeout(timer);
        resolve({
          status: res.statusCode,
          headers: res.headers,
          text: Buffer.concat(chunks).toString('utf8'),
          method: w.method,
        });
      });
      res.on('error', (e) => {
        clearTimeout(timer);
        resolve({ status: res.statusCode, error: e.message });
      });
    });
    req.on('error', (e) => {
      clearTimeout(timer);
      resolve({ error: e.message });
    });
    req.end(w.body ?? undefined);
  });
}

// Bytes that no HTTP client library writes: broken request lines, framing
// and header syntax. Each is a complete message after which the client stops
// sending, so the server has all it will get.
const RAW_CASES = [
  ['lower-case method', () => 'get /auth/v1/health HTTP/1.1\r\nHost: localhost\r\n\r\n'],
  ['space in the method', () => 'GE T /auth/v1/health HTTP/1.1\r\nHost: localhost\r\n\r\n'],
  ['CONNECT', () => 'CONNECT 127.0.0.1:1 HTTP/1.1\r\nHost: localhost\r\n\r\n'],
  ['no version', () => 'GET /auth/v1/health\r\n\r\n'],
  ['HTTP/0.9 line', () => 'GET /\r\n'],
  ['HTTP/1.0 without Host', () => `GET /auth/v1/health HTTP/1.0\r\napikey: ${PUBLISHABLE_KEY}\r\n\r\n`],
  ['HTTP/9.9', () => 'GET / HTTP/9.9\r\nHost: localhost\r\n\r\n'],
  [
    'bytes above 0x7f in the target',
    () =>
      Buffer.from('GET /rest/v1/orlu_cards?select=\xff\xfe HTTP/1.1\r\nHost: localhost\r\napikey: k\r\n\r\n', 'latin1'),
  ],
  ['space in the target', () => 'GET /rest/v1/orlu cards HTTP/1.1\r\nHost: localhost\r\n\r\n'],
  ['control character in the target', () => 'GET /rest/v1/\x01 HTTP/1.1\r\nHost: localhost\r\n\r\n'],
  ['header without a colon', () => 'GET / HTTP/1.1\r\nHost: localhost\r\nnocolon\r\n\r\n'],
  [
    'folded header',
    () => `GET /auth/v1/health HTTP/1.1\r\nHost: localhost\r\napikey: ${PUBLISHABLE_KEY}\r\n continued\r\n\r\n`,
  ],
  ['NUL in a header value', () => 'GET / HTTP/1.1\r\nHost: localhost\r\napikey: a\x00b\r\n\r\n'],
  [
    'bytes above 0x7f in a header value',
    () =>
      Buffer.from(
        `GET /rest/v1/orlu_cards HTTP/1.1\r\nHost: localhost\r\napikey: ${PUBLISHABLE_KEY}\r\nAuthorization: Bearer \xff\xfe\r\n\r\n`,
        'latin1',
      ),
  ],
  ['bare LF line ends', () => `GET /auth/v1/health HTTP/1.1\nHost: localhost\napikey: ${PUBLISHABLE_KEY}\n\n`],
  [
    'two different Content-Length',
    () => 'POST /auth/v1/signup HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}',
  ],
  ['negative Content-Length', () => 'POST /auth/v1/signup HTTP/1.1\r\nHost: localhost\r\nContent-Length: -1\r\n\r\n'],
  [
    'Content-Length that is not a number',
    () => 'POST /auth/v1/signup HTTP/1.1\r\nHost: localhost\r\nContent-Length: 1e3\r\n\r\n',
  ],
  [
    'Content-Length and chunked',
    () =>
      'POST /auth/v1/signup HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n',
  ],
  [
    'bad chunk size',
    () =>
      `POST /functions/v1/translate HTTP/1.1\r\nHost: localhost\r\napikey: ${PUBLISHABLE_KEY}\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n`,
  ],
  [
    'chunked body with trailers',
    () =>
      `POST /auth/v1/token?grant_type=password HTTP/1.1\r\nHost: localhost\r\napikey: ${PUBLISHABLE_KEY}\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nX-Trailer: 1\r\n\r\n`,
  ],
  [
    'unknown Transfer-Encoding',
    () => 'POST /auth/v1/signup HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: gzip\r\n\r\n',
  ],
  [
    'header block over 16 KB',
    () => `GET /auth/v1/health HTTP/1.1\r\nHost: localhost\r\nX-Big: ${'x'.repeat(20_000)}\r\n\r\n`,
  ],
  [
    '3,000 headers',
    () =>
      `GET /auth/v1/health HTTP/1.1\r\nHost: localhost\r\n${Array.from({ length: 3000 }, (_, i) => `x${i}: 1\r\n`).join('')}\r\n`,
  ],
  [
    'two requests in one write',
    () => `GET /auth/v1/health HTTP/1.1\r\nHost: localhost\r\napikey: ${PUBLISHABLE_KEY}\r\n\r\nGARBAGE\r\n\r\n`,
  ],
  [
    'body longer than Content-Length',
    () =>
      `POST /rest/v1/orlu_cards HTTP/1.1\r\nHost: localhost\r\napikey: ${PUBLISHABLE_KEY}\r\nContent-Length: 2\r\n\r\n{}{"term":"x"}`,
  ],
  ['random bytes', (r) => Buffer.from(Array.from({ length: 200 + r.int(800) }, () => r.int(256)))],
  ['only CRLF', () => '\r\n\r\n\r\n'],
];

export function rawCase(r) {
  const [name, make] = r.pick(RAW_CASES);
  const bytes = make(r);
  return { name, bytes: Buffer.isBuffer(bytes) ? bytes : Buffer.from(bytes, 'latin1') };
}

// Writes the bytes, half-closes and reads until the server closes. Answers
// the status of each answer seen (several when the bytes held several
// requests).
export function sendRaw(port, bytes, timeoutMs = 5_000) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    const chunks = [];
    const timer = setTimeout(() => socket.destroy(), timeoutMs);
    socket.on('data', (c) => chunks.push(c));
    socket.on('error', () => {});
    socket.on('close', () => {
      clearTimeout(timer);
      const text = Buffer.concat(chunks).toString('latin1');
      const statuses = [...text.matchAll(/(?:^|\r\n)HTTP\/1\.[01] (\d{3}) /g)].map((m) => Number(m[1]));
      resolve({ statuses, text: text.slice(0, ANSWER_KEPT) });
    });
    socket.on('connect', () => socket.end(bytes));
  });
}

// Parts of an answer that would tell a caller about the stand-in's insides.
export function leaks(text, secrets) {
  const found = [];
  const patterns = [
    [/\bat (async )?[\w.<>$]+ \(|\bat (file|node):|node:internal/, 'a stack trace'],
    [/node_modules|file:\/\/|\.mjs\b|wasm-function/, 'a source path'],
    [/\b(TypeError|RangeError|ReferenceError|SyntaxError)\b/, 'a JavaScript error name'],
    [
      /json_agg|set_config|jsonb_populate|_rows\b|\b_[tvr]\.|\\?"_[tvr]\\?"|\$\d+::|request\.jwt|auth\.(users|sessions|refresh_tokens|one_time_codes)/,
      'SQL text',
    ],
    [/encrypted_password|code_hash|token_hash|scrypt\$/, 'a stored secret column'],
  ];
  for (const [pattern, what] of patterns) if (pattern.test(text)) found.push(what);
  for (const secret of secrets) if (secret && text.includes(secret)) found.push('a secret value');
  return found;
}
