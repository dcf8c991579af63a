// Known words and capture with a deck of 5,000 cards: the cost of building the known words
// the overlay receives, of the overlay's test of one 40-word line against them (English,
// Japanese, Japanese with conjugated verbs, Korean with particles and endings), and of
// capturing a 40-word line (in the page, and with the local backend: procedure call and the
// re-read of the whole deck). Medians of repeated runs, in milliseconds. Also the memory the
// Japanese and Korean word lexicons keep in the main window.
// With --script, instead: the cards a new player's capture would make from a Ren'Py game's
// translated script, each line under its speaker's name box as the game shows it.
// With --readings as well: the cards capture makes from the requests a realtime run recorded
// (the requests.json that bench/realtime_renpy.mjs leaves), one session per file, each card
// not written so in the script shown with the reading it came from.
// Usage: node bench/learning.mjs [--runs N] [--backend-runs N] [--no-backend]
//        node bench/learning.mjs --script game/tl/japanese/script.rpy --lang ja --speakers s=シルビー,m=僕
//        node bench/learning.mjs --script game/tl/korean/script.rpy --lang ko --readings a.json,b.json
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const web = path.join(root, 'web');
const { values: opts } = parseArgs({
  options: {
    runs: { type: 'string', default: '200' },
    'backend-runs': { type: 'string', default: '15' },
    'no-backend': { type: 'boolean', default: false },
    script: { type: 'string' },
    lang: { type: 'string', default: 'ja' },
    speakers: { type: 'string', default: '' },
    readings: { type: 'string', default: '' },
  },
});

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function timeIt(runs, fn) {
  for (let i = 0; i < Math.min(20, runs); i++) await fn(); // warm the JIT and the caches
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    await fn();
    times.push(performance.now() - t0);
  }
  return median(times);
}

// The page modules, bundled for Node with the pages' own build tool.
const out = mkdtempSync(path.join(tmpdir(), 'orlu-bench-learning-'));
const { build } = await import(pathToFileURL(path.join(web, 'node_modules/vite/dist/node/index.js')).href);
await build({
  configFile: false,
  root: web,
  logLevel: 'warn',
  ssr: { noExternal: true },
  build: {
    ssr: path.join(root, 'bench/learning/entry.ts'),
    outDir: out,
    emptyOutDir: true,
    target: 'node20',
    minify: false,
    rolldownOptions: { output: { format: 'es', entryFileNames: 'entry.mjs' } },
  },
});
// Node 20 has no WebSocket; nothing here uses realtime, but the client wants the class.
globalThis.WebSocket ??= class {
  constructor() {
    throw new Error('realtime is not used here');
  }
};
const L = await import(pathToFileURL(path.join(out, 'entry.mjs')).href);

if (opts.script) {
  const names = Object.fromEntries(opts.speakers.split(',').filter(Boolean).map((p) => p.split('=')));
  const lines = [];
  for (const m of readFileSync(opts.script, 'utf8').matchAll(/^ {4}(?:([a-z_]+) )?"((?:[^"\\]|\\.)*)"\s*$/gmu)) {
    const text = m[2].replace(/\\"/gu, '"').replace(/\{[^}]*\}/gu, '');
    if (text.trim()) lines.push(m[1] && names[m[1]] ? `${names[m[1]]}\n${text}` : text);
  }
  const lexicon = L.wordLexicon([], opts.lang);
  if (opts.readings) {
    const script = lines.join('\n');
    for (const file of opts.readings.split(',').filter(Boolean)) {
      const rules = L.createCaptureRules();
      const cards = new Map();
      for (const { text } of JSON.parse(readFileSync(file, 'utf8')))
        for (const w of rules.pick(text, opts.lang, lexicon).words) if (!cards.has(w)) cards.set(w, text);
      // A verb's dictionary form is rarely written so, and a Korean stem's last syllable changes
      // as it conjugates (어렵다, 어려울): the part that stays is looked for instead.
      const stem = (w) => {
        if (opts.lang === 'ko' && w.endsWith('다')) return w.length > 2 ? w.slice(0, -2) : w.slice(0, -1);
        return opts.lang === 'ja' && w.length > 1 && /\p{sc=Hiragana}$/u.test(w) ? w.slice(0, -1) : w;
      };
      const written = (w) => script.includes(stem(w));
      console.log(`${file}: ${cards.size} cards; not written so in the script (to check by eye):`);
      for (const [w, text] of cards) if (!written(w)) console.log(`  ${w}  ← ${text.replace(/\n/gu, ' ⏎ ')}`);
    }
    rmSync(out, { recursive: true, force: true });
    process.exit(0);
  }
  const rules = L.createCaptureRules();
  const cards = new Map();
  const waiting = new Set();
  for (const line of lines) {
    const picked = rules.pick(line, opts.lang, lexicon);
    for (const w of picked.words) if (!cards.has(w)) cards.set(w, line);
    for (const w of picked.waiting) waiting.add(w);
  }
  const script = lines.join('\n');
  const held = [...waiting].filter((w) => !cards.has(w));
  console.log(`${lines.length} lines, ${cards.size} cards, ${held.length} words still waiting for a second line`);
  console.log(`cards: ${[...cards.keys()].join(' ')}`);
  console.log(`cards not written so in the script (dictionary forms to check by eye):`);
  for (const [w, line] of cards) if (!script.includes(w)) console.log(`  ${w}  ← ${line.replace(/\n/gu, ' ⏎ ')}`);
  console.log(`still waiting: ${held.join(' ')}`);
  console.log(`speakers that became cards: ${Object.values(names).filter((n) => cards.has(n)).join(' ') || 'none'}`);
  rmSync(out, { recursive: true, force: true });
  process.exit(0);
}

// ---- a deck of 5,000 cards and two 40-word lines ------------------------------------------

const en = L.GRADED_WORD_LISTS.en;
const ja = L.GRADED_WORD_LISTS.ja;
const enWords = en.levels.flatMap((l) => en.words[l]);
const jaWords = ja.levels.flatMap((l) => ja.words[l]);
let seed = 7;
const rand = () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
const pick = (list) => list[Math.floor(rand() * list.length)];

const DECK_SIZE = 5000;
const deck = Array.from({ length: DECK_SIZE }, (_, i) => {
  const isEn = i % 2 === 0;
  const term = isEn ? enWords[(i / 2) % enWords.length] + (i >= 2 * enWords.length ? 'x' : '') : jaWords[Math.floor(i / 2) % jaWords.length];
  const r = rand();
  return {
    id: `c${i}`,
    term: isEn && i % 10 === 0 ? term.toUpperCase() : term,
    lang: isEn ? 'en' : 'ja',
    marked_known: r < 0.2,
    state: r < 0.5 ? 2 : 0,
    stability: r < 0.35 ? 30 : 4,
  };
});
const levels = { en: 'B1', ja: 'N3', ko: 'C' };
const enLine = Array.from({ length: 40 }, () => pick(enWords)).join(' ') + '.';
const jaLine = Array.from({ length: 20 }, () => `${pick(jaWords)}の${pick(jaWords)}`).join('、') + '。';
// Verbs of the list in their polite past and plain past, each after a noun and a particle.
const MASU_STEM = { う: 'い', く: 'き', ぐ: 'ぎ', す: 'し', つ: 'ち', ぬ: 'に', ぶ: 'び', む: 'み', る: 'り' };
// Verbs in える and いる are taken for ichidan verbs, whose stem drops the る.
const stemOf = (v) => (/[えけげせてねべめれいきぎしちにびみり]る$/u.test(v) ? v.slice(0, -1) : v.slice(0, -1) + MASU_STEM[v.at(-1)]);
const jaVerbs = jaWords.filter((w) => w.length >= 2 && /\p{sc=Han}/u.test(w) && MASU_STEM[w.at(-1)]);
const jaNouns = jaWords.filter((w) => /^\p{sc=Han}+$/u.test(w));
const jaConjugated =
  Array.from({ length: 20 }, (_, i) => {
    const v = pick(jaVerbs);
    return `${pick(jaNouns)}を${stemOf(v)}${i % 2 ? 'ました' : 'たい'}`;
  }).join('、') + '。';
const ko = L.GRADED_WORD_LISTS.ko;
const koWords = ko.levels.flatMap((l) => ko.words[l]);
const koNouns = koWords.filter((w) => !w.endsWith('다'));
const koLine = Array.from({ length: 40 }, (_, i) => pick(koNouns) + ['의', '는', '를', '에서', '이야'][i % 5]).join(' ') + '.';

// ---- memory of the word lexicons --------------------------------------------------------------
// What the main window keeps for the Japanese and Korean word layer: each language's whole
// graded list as one lookup set per level (built once), and a capture's set of the deck's terms
// (dropped after it). Measured before any level set exists, after collection, in megabytes.
setFlagsFromString('--expose-gc');
const gc = runInNewContext('gc');
const heap = () => {
  gc();
  gc();
  return process.memoryUsage().heapUsed;
};
const before = heap();
const kept = ['ja', 'ko'].map((lang) => L.wordLexicon([], lang));
const listed = heap() - before;
const during = ['ja', 'ko'].map((lang) => L.wordLexicon(deck, lang));
const withDeck = heap() - before;
console.log(`${'memory: lexicons of every ja and ko word, kept'.padEnd(64)} ${(listed / 2 ** 20).toFixed(2).padStart(9)} MB`);
console.log(`${'memory: with a capture\'s set of the 5,000 deck terms, during it'.padEnd(64)} ${(withDeck / 2 ** 20).toFixed(2).padStart(9)} MB`);
// The capture rules remember speakers and the words that wait for a second line; an evening of
// 10,000 lines, each with a name box and a word no list knows, fills what they keep at most.
const rulesBefore = heap();
const evening = L.createCaptureRules();
const jaLexicon = kept[0];
for (let i = 0; i < 10000; i++) evening.pick(`ゾルバ${i % 50}\n${pick(jaNouns)}の${'ガ'.repeat(2 + (i % 7))}${i}ラを見た。`.replace(/\d/gu, (d) => 'ァィゥェォャュョッヮ'[d]), 'ja', jaLexicon);
const rulesKept = heap() - rulesBefore;
console.log(`${'memory: capture rules after 10,000 lines, kept'.padEnd(64)} ${(rulesKept / 2 ** 20).toFixed(2).padStart(9)} MB`);
void kept;
void during;
void evening;

// ---- in the page ----------------------------------------------------------------------------

const results = [];
const runs = Number(opts.runs);
const row = (what, ms) => {
  results.push({ what, ms });
  console.log(`${what.padEnd(64)} ${ms.toFixed(3).padStart(9)} ms`);
};

console.log(`deck ${DECK_SIZE} cards, levels ${JSON.stringify(levels)}, medians of ${runs} runs`);
let payload;
row('known words for the overlay (knownWordsByLang)', await timeIt(runs, () => void (payload = L.knownWordsByLang(deck, levels))));
row('known words of one language (knownWordsOf, ja)', await timeIt(runs, () => void L.knownWordsOf(deck, levels, 'ja')));
row('overlay: receiving the known words (knownWordSets)', await timeIt(runs, () => void L.knownWordSets(payload)));
const sets = L.knownWordSets(payload);
row('overlay: one 40-word English line against them (isAllKnown)', await timeIt(runs, () => void L.isAllKnown(enLine, 'en', true, sets)));
row('overlay: one 40-word Japanese line against them (isAllKnown)', await timeIt(runs, () => void L.isAllKnown(jaLine, 'ja', true, sets)));
row('overlay: one 40-word Japanese line of conjugated verbs (isAllKnown)', await timeIt(runs, () => void L.isAllKnown(jaConjugated, 'ja', true, sets)));
row('overlay: one 40-word Korean line with particles (isAllKnown)', await timeIt(runs, () => void L.isAllKnown(koLine, 'ko', true, sets)));
const captureWords = (text, lang) => {
  const level = L.levelWords(lang, levels[lang]);
  return L.uniqueContentWords(text, lang)
    .filter((w) => !L.isJunkWord(w, lang) && !level.has(w))
    .map((term) => ({ term, lang, context: text, context_translation: '' }));
};
row('capture: the words of a 40-word line, in the page', await timeIt(runs, () => void captureWords(enLine, 'en')));
row('capture: the words of a 40-word Japanese line, in the page', await timeIt(runs, () => void captureWords(jaConjugated, 'ja')));
const rules = L.createCaptureRules();
const koLexicon = L.wordLexicon([], 'ko');
row('capture rules: a 40-word Japanese line under a name box', await timeIt(runs, () => void rules.pick(`アリス\n${jaConjugated}`, 'ja', jaLexicon)));
row('capture rules: a 40-word Korean line under a name box', await timeIt(runs, () => void rules.pick(`민수\n${koLine}`, 'ko', koLexicon)));



// ---- with the local backend -----------------------------------------------------------------

async function withBackend() {
  const dir = mkdtempSync(path.join(tmpdir(), 'orlu-bench-backend-'));
  const mailbox = path.join(dir, 'mailbox.jsonl');
  const proc = spawn(process.execPath, [path.join(root, 'backend/local/server.mjs'), '--port', '0', '--data', dir, '--mailbox', mailbox, '--quiet'], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, ORLU_RATE_PER_MINUTE: '0' },
  });
  try {
    const url = await new Promise((resolve, reject) => {
      let text = '';
      const timer = setTimeout(() => reject(new Error(`backend did not start:\n${text}`)), 90_000);
      const on = (d) => {
        text += d;
        const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(text);
        if (m) {
          clearTimeout(timer);
          resolve(m[1]);
        }
      };
      proc.stdout.on('data', on);
      proc.stderr.on('data', on);
      proc.once('exit', () => reject(new Error(`backend exited:\n${text}`)));
    });
    const memory = new Map();
    const storage = { getItem: (k) => memory.get(k) ?? null, setItem: (k, v) => memory.set(k, String(v)), removeItem: (k) => memory.delete(k) };
    const client = L.createBackendClient(url, 'orlu-local-publishable-key', storage);
    const email = 'bench@example.com';
    if ((await client.auth.signUp({ email, password: 'bench-pass-1' })).error) throw new Error('sign-up failed');
    const code = JSON.parse(readFileSync(mailbox, 'utf8').trim().split('\n').at(-1)).code;
    const { data, error } = await client.auth.verifyOtp({ email, token: code, type: 'signup' });
    if (error) throw error;
    const userId = data.user.id;
    const schedule = L.emptySchedule(new Date());
    for (let i = 0; i < DECK_SIZE; i += 1000) {
      const rows = deck.slice(i, i + 1000).map((c) => ({ user_id: userId, term: c.term, lang: c.lang, marked_known: c.marked_known, ...schedule }));
      const r = await client.from('orlu_cards').insert(rows, { defaultToNull: false });
      if (r.error) throw new Error(`insert: ${r.error.message}`);
    }
    const host = { invoke: async () => null, listen: () => () => {}, emit: async () => {}, emitTo: async () => {} };
    const store = L.createVocabularyStore({ client, host, storage });
    await store.getState().setLevel('en', levels.en);
    const backendRuns = Number(opts['backend-runs']);
    row('backend: re-reading the whole deck (fetch, 5 pages)', await timeIt(backendRuns, () => store.getState().fetch()));
    if (store.getState().cards.length < DECK_SIZE) throw new Error(`deck read short: ${store.getState().cards.length}`);
    row('backend: capture of a 40-word line (procedure call + re-read)', await timeIt(backendRuns, () => store.getState().capture(enLine, 'คำแปล', 'en')));
  } finally {
    proc.kill('SIGTERM');
    await new Promise((r) => (proc.exitCode === null ? proc.once('exit', r) : r()));
    rmSync(dir, { recursive: true, force: true });
  }
}

try {
  if (!opts['no-backend']) await withBackend();
} finally {
  rmSync(out, { recursive: true, force: true });
}

// Ratios of figures measured side by side in this run, steadier than the figures on a busy machine.
const ms = (prefix) => results.find((r) => r.what.startsWith(prefix))?.ms;
const ratio = (what, a, b) => {
  if (a !== undefined && b !== undefined && b > 0) console.log(`${what.padEnd(64)} ${(a / b).toFixed(2).padStart(9)} x`);
};
ratio('ratio: capture with the backend / re-reading the deck alone', ms('backend: capture'), ms('backend: re-reading'));
ratio('ratio: building the overlay payload / one Japanese line test', ms('known words for the overlay'), ms('overlay: one 40-word Japanese'));

const overlay = results.filter((r) => r.what.startsWith('overlay: one')).map((r) => r.ms);
const worst = Math.max(...overlay);
console.log(`overlay per-line cost: ${worst.toFixed(3)} ms (${worst < 1 ? 'under' : 'NOT under'} 1 ms)`);
process.exit(worst < 1 ? 0 : 1);
