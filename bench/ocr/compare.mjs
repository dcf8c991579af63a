#!/usr/bin/env node
// The program's own reading (ocr_read --batch, recognizers loaded as in the running program)
// beside the tesseract command line (one process per picture, --psm 6) on every corpus, in
// one run: the drawn game-text pictures, and frames captured from real games' own windows
// under Xvfb, the truth taken from each game's own text files and translation catalogues:
// The Question's dialogue box (renpy_frames.mjs), Widelands' story and tutorial messages
// (widelands_frames.mjs), Flare's NPC dialogue (flare_frames.mjs) and Naev's dialogue
// windows (naev_frames.mjs); of each game's frames the text alone and the whole panel with
// portrait and name. For each corpus: character error rate of each reader per language and
// per kind of text, the speaker's name lines, pictures read exactly, and the picture where
// the program falls furthest behind the command line; then the median time per picture,
// idle and with 8 busy threads.
//
//   node bench/ocr/compare.mjs [--build DIR] [--corpus DIR] [--set tune|heldout|all]
//                              [--frames DIR] [--no-frames] [--per-lang N]
//                              [--no-busy] [--busy-every N] [--worst N] [--json FILE]
//                              [--every N] [--corpora drawn,frames,widelands,flare,naev]
//
// --corpora names the corpora read (all by default).
// --every N reads every Nth picture of each corpus, in the order of its index (a divisor of
// 20 takes as many of each language of the drawn corpus), for a quicker run on a loaded
// machine. --worst N lists, per corpus, the N pictures where the program falls furthest
// behind the command line, with their truth and both readings.
// A game's frames are captured into BUILD/bench/GAME-frames when that holds none (The
// Question's into --frames DIR, default BUILD/bench/renpy-frames); a game, or a tool its
// frames need, that is not installed is left out with a message, and --no-frames reads
// the drawn corpus only.
// Beside busy threads the command line's OpenMP workers fight them for the cores and one
// picture takes minutes, so there it reads every Nth picture (default 10) and is stopped
// after 20 s; a median at that limit is a lower bound.
// The corpus is drawn by ocr_corpus into DIR (default BUILD/bench/corpus) when it is
// missing or older than its phrases. CER: Levenshtein distance over code points after NFKC,
// divided by the length of the truth; white space removed for ja and zh, runs of it made
// one blank for en and ko; case ignored for en.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, readFileSync, statSync, mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Worker } from 'node:worker_threads';
import { createInterface } from 'node:readline';
import { captureRenpyFrames, DEFAULT_GAME, RENPY } from './renpy_frames.mjs';
import { captureWidelandsFrames, WIDELANDS } from './widelands_frames.mjs';
import { captureFlareFrames, FLARE } from './flare_frames.mjs';
import { captureNaevFrames, NAEV } from './naev_frames.mjs';
import { readIndex } from './game_frames.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..');
const args = process.argv.slice(2);
const opt = (name, dflt) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : dflt;
};
const build = resolve(opt('--build', join(root, 'build')));
const corpus = resolve(opt('--corpus', join(build, 'bench', 'corpus')));
const which = opt('--set', 'all');
const busyEvery = Number(opt('--busy-every', '10'));
const worst = Number(opt('--worst', '0'));
const jsonOut = opt('--json', '');
const withBusy = !args.includes('--no-busy');
const framesDir = resolve(opt('--frames', join(build, 'bench', 'renpy-frames')));
const withFrames = !args.includes('--no-frames');
const perLang = Number(opt('--per-lang', '20'));
const every = Number(opt('--every', '1'));
const corpora = opt('--corpora', 'drawn,frames,widelands,flare,naev').split(',');
const BUSY_THREADS = 8;
const CLI_TIMEOUT_MS = 300_000;
const CLI_BUSY_TIMEOUT_MS = 20_000;

const MODELS = { ja: 'jpn', en: 'eng', ko: 'kor', 'zh-Hans': 'chi_sim', 'zh-Hant': 'chi_tra' };
const LANGS = Object.keys(MODELS);

// --- corpus ---------------------------------------------------------------------------
function ensureCorpus() {
  const index = join(corpus, 'corpus.jsonl');
  const phrases = join(here, 'phrases.json');
  const generator = join(build, 'bench', 'ocr_corpus');
  const stale =
    !existsSync(index) ||
    statSync(index).mtimeMs < statSync(phrases).mtimeMs ||
    (existsSync(generator) && statSync(index).mtimeMs < statSync(generator).mtimeMs);
  if (stale) {
    if (!existsSync(generator)) throw new Error(`no corpus at ${corpus} and no ${generator} to draw it`);
    mkdirSync(corpus, { recursive: true });
    const r = spawnSync(generator, [phrases, corpus], { stdio: ['ignore', 'inherit', 'inherit'] });
    if (r.status !== 0) throw new Error('ocr_corpus failed');
  }
  return readFileSync(index, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((l) => JSON.parse(l))
    .filter((p) => which === 'all' || p.set === which)
    .map((p) => ({ ...p, corpus: 'drawn', path: join(corpus, p.image) }));
}

// Each real game's frames: where they are kept, what capturing them needs, how to capture.
// The truth of Widelands and Naev comes from compiled catalogues, read with gettext's msgunfmt.
const GAMES = {
  frames: { dir: framesDir, needs: [RENPY, DEFAULT_GAME], what: "The Question (Ren'Py)", capture: (d) => captureRenpyFrames(d, { perLang }) },
  widelands: { needs: [WIDELANDS, '/usr/bin/msgunfmt'], what: 'Widelands', capture: captureWidelandsFrames },
  flare: { needs: [FLARE], what: 'Flare', capture: captureFlareFrames },
  naev: { needs: [NAEV, '/usr/bin/msgunfmt'], what: 'Naev', capture: captureNaevFrames },
};
const TITLES = {
  frames: "frames of a real game's window",
  widelands: "frames of Widelands' message window",
  flare: "frames of Flare's NPC dialogue",
  naev: "frames of Naev's dialogue window",
};

async function ensureGameFrames(name) {
  if (!withFrames) return [];
  const game = GAMES[name];
  const dir = game.dir ?? join(build, 'bench', `${name}-frames`);
  if (!existsSync(join(dir, 'corpus.jsonl'))) {
    const missing = game.needs.find((p) => !existsSync(p));
    if (missing) {
      process.stderr.write(`no ${missing}: the frames of ${game.what} are left out\n`);
      return [];
    }
    process.stderr.write(`capturing the frames of ${game.what} into ${dir}\n`);
    try {
      await game.capture(dir);
    } catch (e) {
      process.stderr.write(`the frames of ${game.what} could not be captured (${e.message}): left out\n`);
      return [];
    }
  }
  return readIndex(dir, name);
}

// --- scoring --------------------------------------------------------------------------
function normalize(text, lang) {
  let s = text.normalize('NFKC');
  if (lang === 'ja' || lang.startsWith('zh')) return s.replace(/\s+/gu, '');
  s = s.replace(/\s+/gu, ' ').trim();
  return lang === 'en' ? s.toLowerCase() : s;
}

function levenshtein(a, b) {
  const x = Array.from(a), y = Array.from(b);
  let prev = Array.from({ length: y.length + 1 }, (_, j) => j);
  for (let i = 1; i <= x.length; ++i) {
    const cur = [i];
    for (let j = 1; j <= y.length; ++j)
      cur[j] = Math.min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (x[i - 1] === y[j - 1] ? 0 : 1));
    prev = cur;
  }
  return prev[y.length];
}

function cer(hyp, truth, lang) {
  const t = normalize(truth, lang), h = normalize(hyp, lang);
  return levenshtein(h, t) / Math.max(1, Array.from(t).length);
}

// A name line is kept when one line of the reading is it: the best of the lines, at most 1
// (a missing name is all wrong, however long the line that is read in its place).
function nameCer(hyp, name, lang) {
  const lines = hyp.split('\n').filter((l) => l.trim());
  return lines.length ? Math.min(1, ...lines.map((l) => cer(l, name, lang))) : 1;
}

const median = (v) => {
  if (!v.length) return NaN;
  const s = [...v].sort((a, b) => a - b), m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const mean = (v) => (v.length ? v.reduce((a, b) => a + b, 0) / v.length : NaN);

// --- the two readers ------------------------------------------------------------------
// The command line gets the environment a user's shell gives it: no OpenMP settings of ours.
const userEnv = Object.fromEntries(Object.entries(process.env).filter(([k]) => !k.startsWith('OMP_')));

function runCli(p, timeoutMs) {
  return new Promise((done) => {
    const t0 = process.hrtime.bigint();
    const child = spawn('tesseract', [p.path, '-', '-l', MODELS[p.lang], '--psm', '6'], {
      env: userEnv,
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    let out = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (d) => (out += d));
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      child.kill('SIGKILL');
    }, timeoutMs);
    child.on('close', (code) => {
      clearTimeout(timer);
      const ms = timedOut ? timeoutMs : Number(process.hrtime.bigint() - t0) / 1e6;
      done({ text: code === 0 ? out : '', ms, failed: code !== 0, timedOut });
    });
  });
}

class Program {
  constructor() {
    const exe = join(build, 'bench', 'ocr_read');
    if (!existsSync(exe)) throw new Error(`no ${exe}: build the ocr_read target`);
    this.child = spawn(exe, ['--batch'], { env: userEnv, stdio: ['pipe', 'pipe', 'inherit'] });
    this.waiting = [];
    createInterface({ input: this.child.stdout }).on('line', (line) => this.waiting.shift()(JSON.parse(line)));
  }
  read(p) {
    return new Promise((done) => {
      this.waiting.push((r) => done({ text: r.text, ms: r.ms, failed: 'error' in r, error: r.error }));
      this.child.stdin.write(`${p.path} ${p.lang}\n`);
    });
  }
  close() {
    this.child.stdin.end();
  }
}

// Busy threads that spin while the flag is 1 and sleep while it is 0.
class Busy {
  constructor(n) {
    this.flag = new Int32Array(new SharedArrayBuffer(4));
    const code = `
      const { workerData } = require('node:worker_threads');
      const flag = workerData;
      let x = 0;
      for (;;) {
        if (Atomics.load(flag, 0) === 0) Atomics.wait(flag, 0, 0);
        for (let i = 0; i < 1e6; ++i) x = (x + i) | 0;
      }`;
    this.workers = Array.from({ length: n }, () => new Worker(code, { eval: true, workerData: this.flag }));
  }
  async on() {
    Atomics.store(this.flag, 0, 1);
    Atomics.notify(this.flag, 0);
    await new Promise((r) => setTimeout(r, 20));
  }
  // Readings right after the threads stop are still slow for a few hundred milliseconds.
  async off() {
    Atomics.store(this.flag, 0, 0);
    await new Promise((r) => setTimeout(r, 300));
  }
  close() {
    return Promise.all(this.workers.map((w) => w.terminate()));
  }
}

// Both readers take the same picture one after the other, so that whatever else the machine
// does meanwhile weighs on both alike.
async function pass(pictures, program, label, cliTimeoutMs) {
  const rows = [];
  let i = 0;
  for (const p of pictures) {
    const prog = await program.read(p);
    const cli = await runCli(p, cliTimeoutMs);
    rows.push({ p, prog, cli });
    if (++i % 20 === 0) process.stderr.write(`${label}: ${i}/${pictures.length}\n`);
  }
  return rows;
}

// --- report ---------------------------------------------------------------------------
function table(rows, title, groups) {
  const f = (x) => (Number.isFinite(x) ? x.toFixed(3) : '  -  ');
  console.log(`\n${title}`);
  console.log(`${'of'.padEnd(16)}    n   program CER   command line CER   ratio   exact: program / command line`);
  const line = (label, r) => {
    const pc = mean(r.map((x) => x.progCer)), cc = mean(r.map((x) => x.cliCer));
    const exact = (k) => r.filter((x) => x[k] === 0).length;
    console.log(
      `${label.padEnd(16)} ${String(r.length).padStart(4)}   ${f(pc).padStart(11)}   ${f(cc).padStart(16)}   ${f(pc / cc).padStart(5)}   ${exact('progCer')} / ${exact('cliCer')}`,
    );
  };
  for (const [label, pick] of groups) {
    const r = rows.filter(pick);
    if (r.length) line(label, r);
  }
  line('all', rows);
  return { n: rows.length, prog: mean(rows.map((x) => x.progCer)), cli: mean(rows.map((x) => x.cliCer)) };
}

// Per language, per kind of text (the style of a drawn picture; small text by its size), and
// the speaker's name lines alone.
function report(rows, title) {
  const byLang = LANGS.map((l) => [l, (x) => x.p.lang === l]);
  const styles = [...new Set(rows.map((x) => x.p.style))];
  const layouts = [...new Set(rows.map((x) => x.p.layout).filter(Boolean))];
  const byKind = [
    ...styles.map((st) => [st, (x) => x.p.style === st]),
    ...layouts.flatMap((l) => styles.map((st) => [`${l}, ${st}`, (x) => x.p.layout === l && x.p.style === st])),
    ['small (<=16 px)', (x) => x.p.px > 0 && x.p.px <= 16],
  ];
  const summary = table(rows, `${title}: character error rate by language`, byLang);
  table(rows, `${title}: by kind of text`, byKind);
  const named = rows.filter((x) => x.p.name);
  if (named.length) {
    const n = named.map((x) => ({ progCer: nameCer(x.prog.text, x.p.name, x.p.lang), cliCer: nameCer(x.cli.text, x.p.name, x.p.lang), p: x.p }));
    table(n, `${title}: the speaker's name line alone`, byLang);
  }
  const gap = [...rows].sort((a, b) => b.progCer - b.cliCer - (a.progCer - a.cliCer))[0];
  if (gap)
    console.log(
      `worst gap: program ${gap.progCer.toFixed(3)} against command line ${gap.cliCer.toFixed(3)} (${(gap.progCer - gap.cliCer).toFixed(3)}) on ${gap.p.image}`,
    );
  return summary;
}

async function main() {
  const drawn = corpora.includes('drawn') ? ensureCorpus() : [];
  if (corpora.includes('drawn') && !drawn.length) throw new Error(`no pictures in set ${which}`);
  // Every Nth frame, with both crops of a game's frame (its text and its whole panel) kept or
  // left out together.
  const nth = (list) => {
    const frames = [...new Set(list.map((p) => p.image.replace(/-(text|panel)\.png$/, '')))];
    const kept = new Set(frames.filter((_, i) => i % every === 0));
    return list.filter((p) => kept.has(p.image.replace(/-(text|panel)\.png$/, '')));
  };
  const pictures = [...nth(drawn)];
  for (const name of Object.keys(GAMES)) if (corpora.includes(name)) pictures.push(...nth(await ensureGameFrames(name)));
  const program = new Program();
  // The program loads each recognizer once, as the running program does before its first
  // reading is timed by anyone.
  for (const lang of LANGS) {
    const first = pictures.find((p) => p.lang === lang);
    if (first) await program.read(first);
  }

  const idle = await pass(pictures, program, 'idle', CLI_TIMEOUT_MS);
  for (const r of idle) {
    r.progCer = cer(r.prog.text, r.p.text, r.p.lang);
    r.cliCer = cer(r.cli.text, r.p.text, r.p.lang);
  }
  // The program reads every picture once more without and once with the busy threads, one
  // right after the other, so that what else the machine does weighs on both alike; the
  // command line reads every Nth picture beside them.
  const paired = [];
  const busyCli = [];
  if (withBusy) {
    const busy = new Busy(BUSY_THREADS);
    try {
      for (const [i, p] of pictures.entries()) {
        await busy.off();
        const quiet = await program.read(p);
        await busy.on();
        const loaded = await program.read(p);
        if (i % busyEvery === 0) busyCli.push({ p, cli: await runCli(p, CLI_BUSY_TIMEOUT_MS), i });
        paired.push({ quiet, loaded });
        if ((i + 1) % 20 === 0) process.stderr.write(`busy: ${i + 1}/${pictures.length}\n`);
      }
    } finally {
      await busy.off();
      await busy.close();
    }
  }
  program.close();

  console.log(`OCR on ${nth(drawn).length} drawn game-text pictures (${which}), ${corpus}`);
  for (const name of Object.keys(GAMES)) {
    const n = idle.filter((r) => r.p.corpus === name).length;
    if (n) console.log(`and ${n} ${TITLES[name]}`);
  }
  const sets = which === 'all' ? ['tune', 'heldout'] : [which];
  const drawnRows = idle.filter((r) => r.p.corpus === 'drawn');
  const perCorpus = [];
  if (drawnRows.length) {
    for (const s of sets)
      table(drawnRows.filter((r) => r.p.set === s), `drawn, ${s}: character error rate by language`, LANGS.map((l) => [l, (x) => x.p.lang === l]));
    perCorpus.push(['drawn', report(drawnRows, 'drawn, all')]);
  }
  for (const name of Object.keys(GAMES)) {
    const rows = idle.filter((r) => r.p.corpus === name);
    if (rows.length) perCorpus.push([name, report(rows, TITLES[name])]);
  }
  if (perCorpus.length > 1) {
    console.log('\nmean CER per corpus                 n   program   command line   ratio');
    for (const [name, s] of perCorpus)
      console.log(`${name.padEnd(30)}${String(s.n).padStart(6)}   ${s.prog.toFixed(3).padStart(7)}   ${s.cli.toFixed(3).padStart(12)}   ${(s.prog / s.cli).toFixed(2).padStart(5)}`);
  }

  const ms = (rows, k) => median(rows.map((r) => r[k].ms));
  const f1 = (x) => x.toFixed(1);
  console.log('\nmedian time per picture (ms)        program (--batch)   command line   command line / program');
  console.log(
    `${'idle'.padEnd(34)}${f1(ms(idle, 'prog')).padStart(17)}   ${f1(ms(idle, 'cli')).padStart(12)}   ${(ms(idle, 'cli') / ms(idle, 'prog')).toFixed(2).padStart(8)}`,
  );
  if (paired.length) {
    const quiet = median(paired.map((r) => r.quiet.ms)), loaded = median(paired.map((r) => r.loaded.ms));
    const cliIdle = median(busyCli.map((r) => idle[r.i].cli.ms)), cliBusy = median(busyCli.map((r) => r.cli.ms));
    const stopped = busyCli.filter((r) => r.cli.timedOut).length;
    const bound = stopped * 2 >= busyCli.length ? '>=' : '';
    console.log(
      `${`${BUSY_THREADS} busy threads`.padEnd(34)}${f1(loaded).padStart(17)}   ${(bound + f1(cliBusy)).padStart(12)}   ${(bound + (cliBusy / loaded).toFixed(2)).padStart(8)}`,
    );
    console.log(
      `program, each picture without and then with the busy threads: median ${f1(quiet)} and ${f1(loaded)} ms, busy / idle ${(loaded / quiet).toFixed(2)}`,
    );
    console.log(
      `command line on ${busyCli.length} of the pictures: median ${f1(cliIdle)} ms idle, ${bound}${f1(cliBusy)} ms busy` +
        (stopped ? ` (stopped at ${CLI_BUSY_TIMEOUT_MS / 1000} s on ${stopped})` : ''),
    );
  }
  const failures = idle.filter((r) => r.prog.failed);
  for (const r of failures) console.log(`program failed on ${r.p.image}: ${r.prog.error}`);
  if (worst > 0)
    for (const name of ['drawn', ...Object.keys(GAMES)]) {
      const rows = idle.filter((r) => r.p.corpus === name);
      if (!rows.length) continue;
      console.log(`\n${name}: the ${Math.min(worst, rows.length)} pictures where the program falls furthest behind the command line:`);
      for (const r of [...rows].sort((a, b) => b.progCer - b.cliCer - (a.progCer - a.cliCer)).slice(0, worst))
        console.log(
          `${r.progCer.toFixed(2)} (cli ${r.cliCer.toFixed(2)}) ${r.p.image}\n  truth: ${JSON.stringify(r.p.text)}\n  read:  ${JSON.stringify(r.prog.text)}\n  cli:   ${JSON.stringify(r.cli.text)}`,
        );
    }
  if (jsonOut)
    writeFileSync(
      jsonOut,
      JSON.stringify(
        idle.map((r) => ({ corpus: r.p.corpus, image: r.p.image, lang: r.p.lang, style: r.p.style, set: r.p.set, truth: r.p.text, program: r.prog, cli: r.cli, progCer: r.progCer, cliCer: r.cliCer })),
        null,
        1,
      ),
    );
}

main().catch((e) => {
  console.error(e.message);
  process.exit(1);
});
