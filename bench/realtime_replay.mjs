// Replays runs of bench/realtime_renpy.mjs offline: the events the host sent the overlay page
// (events.jsonl, recorded beside the game) go through the page's realtime engine again on a
// clock of their own, and the requests it makes are judged against the entries the game
// showed (shown.json) as the bench judges them. Two pages replayed side by side on the same
// readings tell what a change of the page does without a single run beside the game.
// Usage: node bench/realtime_replay.mjs [--page DIR]... [--answer-ms 400] [--verbose] [--lang L] RUN_DIR...
//   --page: a copy of the repository's web/ folder (default: this one's); give two to compare,
//           e.g. one exported with `git archive REV web | tar -x -C /tmp/old`.
//   RUN_DIR: build/artifacts/bench-realtime-renpy/LANG-REGION of a recorded run, or any folder
//            with an events.jsonl (ORLU_BENCH_EVENTS set for another bench), whose requests are
//            then listed.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { parseArgs } from 'node:util';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { classify, squash, summarise } from '../tests/e2e/typing.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { values: opts, positionals: runs } = parseArgs({
  allowPositionals: true,
  options: {
    page: { type: 'string', multiple: true, default: [path.join(root, 'web')] },
    'answer-ms': { type: 'string', default: '400' },
    verbose: { type: 'boolean', default: false },
    // The language read, for a run whose folder does not name it.
    lang: { type: 'string' },
  },
});
const answerMs = Number(opts['answer-ms']);

/** The page's realtime engine of a web/ folder, bundled into one module node can load. */
async function loadEngine(web) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'orlu-replay-'));
  const entry = path.join(web, 'overlay/engine/realtime.ts');
  // A copy without its own packages borrows this tree's.
  if (!fs.existsSync(path.join(web, 'node_modules'))) fs.symlinkSync(path.join(root, 'web/node_modules'), path.join(web, 'node_modules'));
  execFileSync(path.join(web, 'node_modules/.bin/rolldown'), [entry, '--format', 'esm', '--file', path.join(out, 'engine.mjs')], {
    cwd: web,
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  return import(pathToFileURL(path.join(out, 'engine.mjs')).href);
}

/** Timers on a clock that moves only when told to. */
class VirtualTime {
  now = 0;
  queue = [];
  seq = 0;
  timers = {
    setTimeout: (fn, ms) => {
      const t = { at: this.now + Math.max(0, ms), fn, seq: this.seq++ };
      this.queue.push(t);
      return t;
    },
    clearTimeout: (t) => {
      this.queue = this.queue.filter((q) => q !== t);
    },
    setInterval: () => {
      throw new Error('the realtime engine sets no interval');
    },
    clearInterval: () => {},
  };
  next(until) {
    let best = null;
    for (const t of this.queue) if (t.at <= until && (!best || t.at < best.at || (t.at === best.at && t.seq < best.seq))) best = t;
    return best;
  }
}

const settle = () => new Promise((r) => setImmediate(r));

async function replay(engineModule, run) {
  // A run without the game's record of what it showed (another bench's) yields its requests alone.
  const record = path.join(run, 'shown.json');
  const { shown, last, speeds } = fs.existsSync(record) ? JSON.parse(fs.readFileSync(record, 'utf8')) : {};
  // The bench names a run's folder LANG-REGION; a copy may put more before it.
  const lang = opts.lang ?? /(ja|ko|zh-Hans|zh-Hant|en)-(box|box10|text)$/u.exec(path.basename(run))?.[1] ?? 'ja';
  const sourceLang = lang.startsWith('zh') ? 'zh' : lang;
  const events = fs
    .readFileSync(path.join(run, 'events.jsonl'), 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((l) => JSON.parse(l))
    .filter((e) => e.event === 'ol://realtime-ocr' || e.event === 'ol://realtime-stats');
  const time = new VirtualTime();
  const requests = [];
  const host = {
    invoke: (cmd, args) => {
      if (cmd !== 'translate_text') return Promise.resolve(null);
      requests.push({ at: time.now, text: String(args.text) });
      return new Promise((resolve) =>
        time.timers.setTimeout(() => resolve({ text: `T(${args.text})`, provider: 'backend', cached: false }), answerMs),
      );
    },
    listen: () => () => {},
    emit: async () => {},
    emitTo: async () => {},
  };
  const engine = new engineModule.RealtimeEngine({
    host,
    clock: { now: () => time.now },
    timers: time.timers,
    inputs: () => ({ sourceLang, targetLang: 'th', token: 'jwt', gameContext: '', glossary: [], honorific: false }),
    isAllKnown: () => false,
    onTranslatedLine: () => {},
    capture: () => {},
    publish: () => {},
  });
  time.now = (events[0]?.at ?? 0) - 400;
  engine.turnOn();
  engine.armIdle();
  const runUntil = async (at) => {
    for (let t = time.next(at); t; t = time.next(at)) {
      time.queue = time.queue.filter((q) => q !== t);
      time.now = Math.max(time.now, t.at);
      t.fn();
      await settle();
    }
    time.now = Math.max(time.now, at);
  };
  for (const e of events) {
    await runUntil(e.at);
    if (e.event === 'ol://realtime-ocr') engine.onRealtimeText(String(e.payload?.text ?? ''));
    else engine.setStats(e.payload);
    await settle();
  }
  await runUntil(time.now + 15000);
  engine.dispose();
  if (!shown) return { requests, start: events[0]?.at ?? 0 };

  const classified = classify(shown, requests);
  const entries = shown.filter((e) => e.entry <= last);
  const result = [];
  for (const cps of speeds) {
    const mine = entries.filter((e) => e.cps === cps);
    const own = classified.filter((c) =>
      c.entry ? mine.includes(c.entry) : mine.some((e) => c.at >= e.shownAt && c.at <= (e.clearedAt ?? Infinity)),
    );
    const sum = summarise(mine, own);
    result.push({ cps, sum, shortMissing: sum.missing.filter((e) => Array.from(squash(e.text.slice(e.text.indexOf('\n') + 1))).length <= 6) });
  }
  return { result };
}

const fmt = (ms) => (Number.isFinite(ms) ? `${(ms / 1000).toFixed(2)} s` : 'n/a');
const engines = [];
for (const page of opts.page) engines.push({ page, module: await loadEngine(path.resolve(page)) });
for (const run of runs) {
  console.log(`replay of ${run}`);
  for (const { page, module } of engines) {
    const { result, requests, start } = await replay(module, run);
    for (const r of requests ?? []) console.log(`  ${page} request at ${((r.at - start) / 1000).toFixed(2)} s: ${JSON.stringify(r.text)}`);
    for (const { cps, sum, shortMissing } of result ?? []) {
      console.log(
        `  ${page} ${cps} chars/s: ${sum.whole}/${sum.shown} whole, ${sum.fragments.length} fragments ` +
          `(${sum.fragments.filter((c) => !c.entry).length} garbage), ${sum.twice.length} twice, ` +
          `short not sent whole ${shortMissing.length}; median ${fmt(sum.lagMedian)}, worst ${fmt(sum.lagWorst)}`,
      );
      if (opts.verbose) {
        for (const e of sum.missing) console.log(`    not sent whole: ${JSON.stringify(e.text)}`);
        for (const f of sum.fragments) console.log(`    fragment: ${JSON.stringify(f.text)}`);
      }
    }
  }
}
