// Start-up time as a player meets it: from exec of the program to the moment both pages
// have mounted and the host has answered the first command of each (the main window's
// translator_stats, the overlay's os_info), seen by a probe preloaded into the program.
// Beside it, in the same run and turn about, the floor: a minimal GTK + WebKitGTK program
// (bench/startup/startup_floor) that opens one window on a blank page of the same custom
// scheme and answers one message from it. The probe also notes each file the host serves. Both start with their profile from an earlier
// start (one start each first, not counted), on a virtual display with a window manager
// and a compositor. Prints the median of each, every run, and the ratio of the medians.
// Usage: node bench/startup.mjs [--runs 7] [--build DIR]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';

import { Session, descendants, sleep, waitFor } from '../tests/e2e/harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { values: opts } = parseArgs({
  options: { runs: { type: 'string', default: '7' }, build: { type: 'string', default: path.join(root, 'build') } },
});
const runs = Number(opts.runs);
if (!(runs >= 1)) {
  console.error('startup: --runs must be at least 1');
  process.exit(2);
}
const bin = {
  orlu: path.join(opts.build, 'src/orlu'),
  floor: path.join(opts.build, 'bench/startup/startup_floor'),
  probe: path.join(opts.build, 'bench/startup/startup_probe.so'),
};
for (const [name, file] of Object.entries(bin)) {
  if (!fs.existsSync(file)) {
    console.error(`startup: ${file} is missing (build the ${name} target first)`);
    process.exit(2);
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const ms = (ns) => Number(ns) / 1e6;

const s = new Session({
  root,
  orlu: bin.orlu,
  game: bin.floor,
  artifacts: path.join(opts.build, 'artifacts/bench-startup'),
  display: 96,
});

// Ends a program and everything it started (its web processes), and waits until they are gone.
async function end(child) {
  const family = [child.pid, ...descendants(child.pid)];
  try {
    process.kill(-child.pid, 'SIGTERM');
  } catch {
    // Already gone.
  }
  await Promise.race([child.exited, sleep(5000)]);
  for (const pid of family) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // Gone.
    }
  }
  await waitFor('the programs to end', () => family.every((pid) => {
    try {
      return /\) Z /.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
    } catch {
      return true;
    }
  }), 10000, 50);
}

async function startOrlu(i) {
  const probe = path.join(s.dir, `probe-${i}.txt`);
  const t0 = process.hrtime.bigint();
  const child = s.start(`orlu-${i}`, bin.orlu, [], {
    cwd: s.dir,
    env: { ...s.env, LD_PRELOAD: bin.probe, ORLU_STARTUP_PROBE: probe },
  });
  const answered = await waitFor('both pages to answer', () => {
    if (child.exitCode !== null) throw new Error(`the program ended with ${child.exitCode} before both pages answered`);
    if (!fs.existsSync(probe)) return null;
    const seen = Object.fromEntries(fs.readFileSync(probe, 'utf8').trim().split('\n').map((l) => l.split(' '))
      .filter(([, at]) => at));
    return seen.main && seen.overlay ? seen : null;
  }, 60000, 5);
  await end(child);
  const since = (what) => (answered[what] ? ms(BigInt(answered[what]) - t0) : NaN);
  return {
    total: Math.max(since('main'), since('overlay')),
    main: since('main'),
    overlay: since('overlay'),
    loop: since('loop'),
    context: since('context'),
    load_main: since('load-main'),
    load_overlay: since('load-overlay'),
    html_main: since('served:/index.html'),
    sent_main: since('asked-main'),
    sent_overlay: since('asked-overlay'),
  };
}

async function startFloor(i) {
  let out = '';
  const t0 = process.hrtime.bigint();
  const child = s.start(`floor-${i}`, bin.floor, [], { cwd: s.dir, onStdout: (d) => { out += d; } });
  const at = await waitFor('the floor page to answer', () => {
    if (child.exitCode !== null && !/floor answered/.test(out)) throw new Error(`the floor ended with ${child.exitCode}`);
    return /floor answered (\d+)/.exec(out)?.[1];
  }, 60000, 5);
  await end(child);
  return ms(BigInt(at) - t0);
}

try {
  await s.startDesktop();
  // The first start of each writes its profile (local storage, caches); it is not counted.
  await startOrlu('warm');
  await startFloor('warm');
  const orlu = [];
  const floor = [];
  for (let i = 0; i < runs; i++) {
    orlu.push(await startOrlu(i));
    floor.push(await startFloor(i));
    await sleep(300);
  }
  const round = (x) => Number(x.toFixed(1));
  const result = {
    runs,
    load: os.loadavg().map((x) => round(x)),
    orlu_ms: {
      median: round(median(orlu.map((r) => r.total))),
      main_median: round(median(orlu.map((r) => r.main))),
      overlay_median: round(median(orlu.map((r) => r.overlay))),
      // Where the time went: the event loop started, the web context made, each page asked for.
      event_loop_median: round(median(orlu.map((r) => r.loop))),
      web_context_median: round(median(orlu.map((r) => r.context))),
      main_page_asked_median: round(median(orlu.map((r) => r.load_main))),
      overlay_page_asked_median: round(median(orlu.map((r) => r.load_overlay))),
      // The web process has started and asked for the main page; from here on it is the pages' own work.
      main_page_served_median: round(median(orlu.map((r) => r.html_main))),
      // Each page's first command reaching the host: the gap to its answer is the host's.
      main_first_command_median: round(median(orlu.map((r) => r.sent_main))),
      overlay_first_command_median: round(median(orlu.map((r) => r.sent_overlay))),
      each: orlu.map((r) => round(r.total)),
    },
    floor_ms: { median: round(median(floor)), each: floor.map(round) },
  };
  result.ratio = Number((result.orlu_ms.median / result.floor_ms.median).toFixed(2));
  console.log(JSON.stringify(result, null, 2));
  fs.writeFileSync(path.join(s.artifacts, 'result.json'), JSON.stringify(result, null, 2));
} finally {
  const left = await s.stop();
  if (left.length) console.error(`left behind:\n${left.join('\n')}`);
}
