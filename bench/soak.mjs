// A long realtime session as a player has it: the real program on a virtual display, realtime
// mode on over the stand-in game whose dialogue changes every few seconds, against the local
// backend. Every minute it samples the resident and proportional set size of the program and
// its web processes; at the end it prints the memory slope after the warm-up, the dialogue
// entries shown against those that reached the backend whole, and the errors of the program
// and the backend.
// The game types each entry out (--cps characters a second, held --hold seconds) over a moving
// background with a blinking next mark; --game file instead shows whole entries every --every
// seconds by rewriting the text file of the plain stand-in window.
// Usage: node bench/soak.mjs [--minutes 60] [--warmup 5] [--game typing|file] [--cps 20]
//          [--hold 3] [--plain] [--every 5] [--build DIR] [--artifacts DIR] [--out FILE]
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';

import { Session, attempt, descendants, inPrivateNetwork, pssParts, sleep, waitFor } from '../tests/e2e/harness.mjs';
import { realtimeOver } from '../tests/e2e/typing.mjs';
import { backendErrors, matchEntries, mbPerHour, median, programErrors } from './soak/analysis.mjs';
import { entry, script } from './soak/dialogue.mjs';

await inPrivateNetwork();

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { values: opts } = parseArgs({
  options: {
    minutes: { type: 'string', default: '60' },
    game: { type: 'string', default: 'typing' },
    cps: { type: 'string', default: '20' },
    hold: { type: 'string', default: '3' },
    plain: { type: 'boolean', default: false },
    every: { type: 'string', default: '5' },
    warmup: { type: 'string', default: '5' },
    build: { type: 'string', default: path.join(root, 'build') },
    artifacts: { type: 'string' },
    out: { type: 'string' },
  },
});
const minutes = Number(opts.minutes);
const everyMs = Number(opts.every) * 1000;
const warmup = Number(opts.warmup);
if (!(minutes > 0) || !(everyMs >= 1000) || !(warmup >= 0) || !['typing', 'file'].includes(opts.game)
    || !(Number(opts.cps) > 0) || !(Number(opts.hold) >= 0)) {
  console.error('soak: --minutes and --cps must be above 0, --every at least 1 (seconds), --warmup and --hold'
    + ' at least 0, --game typing or file');
  process.exit(2);
}

const outFile = opts.out ? fs.openSync(opts.out, 'a') : null;
const say = (line) => {
  console.log(line);
  if (outFile !== null) fs.writeSync(outFile, line + '\n');
};

// Resident and proportional set size of one process in kB, and its PSS by what the memory
// holds (code, heap and anonymous, shared buffers...), so growth can be put down to a kind.
function memoryOf(pid) {
  try {
    const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const name = fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    const rss = Number(/^Rss:\s+(\d+) kB/m.exec(rollup)?.[1]);
    const pss = Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1]);
    const kinds = pssParts(fs.readFileSync(`/proc/${pid}/smaps`, 'utf8'));
    return { pid, name, rss, pss, kinds };
  } catch {
    return null; // ended meanwhile
  }
}

function sampleMemory(session, minute) {
  const procs = [session.orlu.pid, ...descendants(session.orlu.pid)].map(memoryOf).filter(Boolean);
  return {
    minute,
    rss: procs.reduce((a, p) => a + p.rss, 0),
    pss: procs.reduce((a, p) => a + p.pss, 0),
    procs,
  };
}

const mb = (kb) => (kb / 1024).toFixed(1);

// The game shows entry after entry by rewriting the file the stand-in window reads.
class FileGame {
  constructor(session) {
    this.s = session;
    this.entries = [];
    this.box = { x1: 80, y1: 60, x2: 1120, y2: 300 };
    this.next = 0;
  }

  async start() {
    await this.s.startGame(' ');
  }

  begin() {}

  // Called every 100 ms of the run from `t0` on.
  tick(t0) {
    if (Date.now() >= t0 + this.next * everyMs) this.show(this.next++);
  }

  show(i) {
    const now = Date.now();
    const last = this.entries.at(-1);
    if (last) last.clearedAt = now;
    const e = entry(i);
    this.s.setGameText(e.text + '\n');
    this.entries.push({ entry: i, text: e.text, shownAt: now, completeAt: now, clearedAt: null });
  }
}

// The game plays its script by itself and reports each painted change on stdout.
class TypingGame {
  constructor(session, { cps, hold, animate, blink, count }) {
    this.s = session;
    this.entries = [];
    this.byKey = new Map();
    // It waits with an empty box until realtime is on, so the run starts at its first entry.
    this.args = ['--type', '--wait', '--cps', String(cps), '--hold', String(hold), ...(animate ? ['--animate'] : []),
      ...(blink ? ['--blink'] : [])];
    this.count = count;
    this.pending = '';
    this.ended = false;
  }

  async start() {
    const file = path.join(this.s.dir, 'script.txt');
    fs.writeFileSync(file, script(this.count));
    this.child = this.s.start('game', this.s.gameBin, [...this.args, '--script', file, '200', '450', '1200', '360'], {
      onStdout: (d) => {
        this.pending += d;
        let nl;
        while ((nl = this.pending.indexOf('\n')) >= 0) {
          const line = this.pending.slice(0, nl);
          this.pending = this.pending.slice(nl + 1);
          if (line.trim()) this.onEvent(line);
        }
      },
    });
    const ready = await waitFor('the game to paint', () => this.ready, 20000);
    const [x1, y1, x2, y2] = ready.box;
    this.box = { x1, y1, x2, y2 };
    this.s.gameWindow = await waitFor('the game window',
      () => this.s.x('xdotool', 'search', '--name', '^Test Game$').split('\n')[0], 20000, 200);
  }

  onEvent(line) {
    let ev;
    try {
      ev = JSON.parse(line);
    } catch {
      return; // not a report
    }
    const now = Date.now();
    if (ev.event === 'ready') this.ready = ev;
    if (ev.event === 'end') this.ended = true;
    if (!['shown', 'complete', 'cleared'].includes(ev.event)) return;
    const key = `${ev.pass ?? 0}:${ev.entry}`;
    let e = this.byKey.get(key);
    if (!e) {
      e = { entry: ev.entry, text: '', shownAt: now, completeAt: null, clearedAt: null };
      this.byKey.set(key, e);
      this.entries.push(e);
    }
    if (ev.event === 'complete') {
      e.completeAt = now;
      e.text = ev.text;
    } else if (ev.event === 'cleared') e.clearedAt = now;
  }

  begin() {
    process.kill(this.child.pid, 'SIGUSR1');
  }

  tick() {}
}

function translateRequests(session) {
  return session.hostTranslations().map((r) => ({ at: Date.parse(r.at), text: r.body?.text ?? '' }));
}

function readLines(file) {
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n').filter(Boolean) : [];
}

const s = new Session({
  root,
  orlu: path.join(opts.build, 'src/orlu'),
  game: path.join(opts.build, 'tests/e2e/game_window'),
  artifacts: opts.artifacts ?? path.join(opts.build, 'artifacts/bench-soak'),
  display: 96,
});
// Enough entries for the whole run, however short they come out, so none repeats.
const game = opts.game === 'file' ? new FileGame(s)
  : new TypingGame(s, { cps: Number(opts.cps), hold: Number(opts.hold), animate: !opts.plain, blink: !opts.plain,
    count: Math.ceil(minutes * 20) + 60 });
const samples = [];
let runFrom = Infinity;
let runTo = -Infinity;
// The entries that count: first shown once realtime was on, fully shown by `until`.
const measured = (until = runTo) => game.entries.filter((e) => e.shownAt >= runFrom && e.completeAt !== null
  && e.completeAt <= until);
const failed = await attempt(s, async () => {
  await s.startDesktop();
  await s.startBackend();
  await game.start();
  await realtimeOver(s, game.box);

  say(`soak: ${minutes} min of realtime over the ${opts.game === 'file' ? `file game, a new entry every ${everyMs / 1000} s`
    : `typing game at ${opts.cps} characters a second, held ${opts.hold} s${opts.plain ? '' : ', animated, blinking'}`}`
    + `, slope after minute ${warmup}`);
  say('minute  rss_mb  pss_mb  shown  translated  processes (rss_mb)');
  const t0 = Date.now();
  const end = t0 + minutes * 60000;
  let nextSample = t0;
  runFrom = t0;
  runTo = end;
  game.begin();
  while (Date.now() < end) {
    game.tick(t0);
    if (Date.now() >= nextSample) {
      const minute = Math.round((Date.now() - t0) / 60000);
      const m = sampleMemory(s, minute);
      samples.push(m);
      const sofar = matchEntries(measured(Date.now() - 10000), translateRequests(s));
      say(`${String(minute).padStart(6)}  ${mb(m.rss).padStart(6)}  ${mb(m.pss).padStart(6)}  ${String(sofar.shown).padStart(5)}`
        + `  ${String(sofar.translated).padStart(10)}  ${m.procs.map((p) => `${p.name}[${p.pid}] ${mb(p.rss)}`).join(', ')}`);
      nextSample += 60000;
    }
    await sleep(100);
  }
  // The entries completed in time get their translations; the game goes on meanwhile.
  await sleep(15000);
});

const requests = translateRequests(s);
const lines = matchEntries(measured(), requests, { known: game.entries.filter((e) => e.text) });
const backendLines = readLines(path.join(s.artifacts, 'backend.log'));
const programLines = readLines(path.join(s.artifacts, 'orlu.log'));
const left = await s.stop();

const slopes = {
  rss_mb_per_hour: mbPerHour(samples.map((m) => ({ minute: m.minute, kb: m.rss })), warmup),
  pss_mb_per_hour: mbPerHour(samples.map((m) => ({ minute: m.minute, kb: m.pss })), warmup),
  by_process: {},
};
for (const pid of new Set(samples.flatMap((m) => m.procs.map((p) => p.pid)))) {
  const series = samples.map((m) => ({ minute: m.minute, kb: m.procs.find((p) => p.pid === pid)?.rss ?? NaN }));
  const name = samples.flatMap((m) => m.procs).find((p) => p.pid === pid).name;
  slopes.by_process[`${name}[${pid}]`] = mbPerHour(series, warmup);
}
// The whole PSS at the first sample, at the end of the warm-up and at the last sample: growth
// over the evening as a share of what the program held when realtime began.
const pssAt = (m) => (m ? Number(mb(m.pss)) : null);
const firstSample = samples[0];
const warmSample = samples.find((m) => m.minute >= warmup);
const lastSample = samples.at(-1);
const pssDrift = {
  start_mb: pssAt(firstSample),
  after_warmup_mb: pssAt(warmSample),
  end_mb: pssAt(lastSample),
  end_over_start: firstSample && lastSample ? Number((lastSample.pss / firstSample.pss).toFixed(3)) : null,
  end_over_warmup: warmSample && lastSample ? Number((lastSample.pss / warmSample.pss).toFixed(3)) : null,
};
const lags = lines.entries.map((e) => e.lagMs).filter((x) => x !== null);
const result = {
  minutes,
  warmup_minutes: warmup,
  samples: samples.map((m) => ({ minute: m.minute, rss_mb: Number(mb(m.rss)), pss_mb: Number(mb(m.pss)),
    processes: m.procs.map((p) => ({ pid: p.pid, name: p.name, rss_mb: Number(mb(p.rss)), pss_mb: Number(mb(p.pss)),
      pss_kinds_mb: Object.fromEntries(Object.entries(p.kinds).map(([k, kb]) => [k, Number(mb(kb))])) })) })),
  slope: slopes,
  pss_drift: pssDrift,
  lines: {
    shown: lines.shown,
    translated: lines.translated,
    fragments: lines.fragments.length,
    fragments_at_a_sentence_end: lines.earlySentences,
    repeats: lines.repeats,
    requests: requests.length,
    lag_ms: { median: median(lags), worst: lags.length ? Math.max(...lags) : null },
    lost: lines.entries.filter((e) => !e.translated),
  },
  errors: { program: programErrors(programLines), backend: backendErrors(backendLines) },
  failed: failed ? String(failed.stack ?? failed) : null,
  left_behind: left,
};
// Times in ms from the start of the run, so a lost entry can be read against the requests
// around it.
const rel = (t) => (t === null ? null : t - runFrom);
fs.writeFileSync(path.join(s.artifacts, 'result.json'), JSON.stringify({ ...result,
  entries: lines.entries.map((m, i) => ({ ...m, shown_ms: rel(measured()[i].shownAt),
    complete_ms: rel(measured()[i].completeAt), cleared_ms: rel(measured()[i].clearedAt) })),
  fragment_texts: lines.fragments,
  requests: requests.map((r) => ({ at_ms: rel(r.at), text: r.text })) }, null, 2));

const fmt = (x) => (x === null ? 'n/a' : x.toFixed(2));
say(`slope after minute ${warmup}: rss ${fmt(slopes.rss_mb_per_hour)} MB/h, pss ${fmt(slopes.pss_mb_per_hour)} MB/h`);
for (const [k, v] of Object.entries(slopes.by_process)) say(`  ${k}: rss ${fmt(v)} MB/h`);
if (lastSample) {
  say(`pss: minute ${firstSample.minute} ${pssDrift.start_mb} MB, minute ${warmSample?.minute ?? 'n/a'} `
    + `${pssDrift.after_warmup_mb ?? 'n/a'} MB, minute ${lastSample.minute} ${pssDrift.end_mb} MB; end/start `
    + `${pssDrift.end_over_start}, end/after warm-up ${pssDrift.end_over_warmup ?? 'n/a'}`);
}
// Where the PSS went from the end of the warm-up to the last sample, by process and kind.
const from = samples.find((m) => m.minute >= warmup);
const to = samples.at(-1);
if (from && to && to !== from) {
  for (const p of to.procs) {
    const before = from.procs.find((q) => q.pid === p.pid);
    if (!before) continue;
    const kinds = new Set([...Object.keys(p.kinds), ...Object.keys(before.kinds)]);
    const moved = [...kinds].map((k) => [k, ((p.kinds[k] ?? 0) - (before.kinds[k] ?? 0)) / 1024])
      .filter(([, d]) => Math.abs(d) >= 0.5).map(([k, d]) => `${k} ${d > 0 ? '+' : ''}${d.toFixed(1)}`);
    say(`  ${p.name}[${p.pid}] pss minute ${from.minute} to ${to.minute}: ${moved.length ? moved.join(', ') : 'no kind moved 0.5 MB'}`);
  }
}
say(`lines: ${lines.translated} translated of ${lines.shown} shown; ${lines.fragments.length} fragments`
  + ` (${lines.earlySentences} of them a first sentence sent at its end), `
  + `${lines.repeats} repeats, ${requests.length} translate requests; lag median ${result.lines.lag_ms.median ?? 'n/a'} ms, `
  + `worst ${result.lines.lag_ms.worst ?? 'n/a'} ms`);
for (const e of result.lines.lost) say(`  lost entry ${e.entry}: ${JSON.stringify(e.text)} best request ${JSON.stringify(e.request)} (distance ${e.distance})`);
say(`errors: program ${result.errors.program.reduce((a, e) => a + e.count, 0)}, backend ${result.errors.backend.reduce((a, e) => a + e.count, 0)}`);
for (const e of result.errors.program) say(`  program x${e.count}: ${e.line}`);
for (const e of result.errors.backend) say(`  backend x${e.count}: ${e.line}`);
if (left.length) say(`left behind:\n${left.join('\n')}`);
if (failed) {
  say(`soak: FAILED: ${failed.stack ?? failed}`);
  process.exitCode = 1;
}
