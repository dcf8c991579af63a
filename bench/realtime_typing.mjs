// Realtime mode beside the stand-in game typing its dialogue out (the end-to-end run's two
// scripts, by default at 20 and 40 characters a second, over moving scenery behind a
// semi-transparent box). Prints, per speed: entries translated whole out of entries shown,
// fragments sent, and the median and worst time from an entry fully shown to its translate
// request; and the CPU of the program's host process while the box's text is still and the
// scenery moves (each entry's hold), beside the same with realtime off.
// The scene is chosen with --scene, a comma-separated list of the stand-in's flags: animate
// (soft scenery, the default), stripes (hard-edged scenery scrolling behind the box), snow
// (particles in front of it), buttons (the game's own button row inside the box), blink. With
// --short the scripts hold lines of one to three characters. --busy N keeps N busy loops
// running beside it, as a loaded machine would. Also printed: requests that carried the
// button labels after the first entry, short lines never sent whole (and sent with their name box as read), and requests per entry
// beyond the first (a first sentence sent alone not counted).
// --lang en plays English scripts (and English button labels) with English chosen as the
// language read; Japanese by default. --region is how the player marked the box: "box" (the
// visible box edge to edge), "box10" (10 px to spare on every side) or "text" (the text area
// alone); the default is the program's tests' own box, just inside the visible one. --load heavy
// runs a busy loop per core and a memory-bus process beside it instead of --busy.
// Usage: node bench/realtime_typing.mjs [--build DIR] [--speeds 20,40] [--scene animate] [--short] [--busy N]
//                                      [--lang ja|en] [--region box|box10|text] [--load heavy] [--display N]
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';

import { inPrivateNetwork, sleep, startLoad } from '../tests/e2e/harness.mjs';
import { DIALOGUE_BOX, SCRIPTS_DIR, STILL_MS, classify, entriesFromGame, runTyping, squash, summarise } from '../tests/e2e/typing.mjs';

await inPrivateNetwork();

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { values: opts } = parseArgs({
  options: {
    build: { type: 'string', default: path.join(root, 'build') },
    speeds: { type: 'string', default: '20,40' },
    scene: { type: 'string', default: 'animate' },
    short: { type: 'boolean', default: false },
    busy: { type: 'string', default: '0' },
    display: { type: 'string', default: '95' },
    lang: { type: 'string', default: 'ja' },
    region: { type: 'string', default: '' },
    load: { type: 'string', default: '' },
  },
});
// The stand-in's box spans x 20 to 1180 and y 136 to 340 of its 1200x360 window, the name at
// the top, the text under it, the buttons along the bottom edge.
const REGIONS = {
  '': DIALOGUE_BOX,
  box: { x1: 20, y1: 136, x2: 1180, y2: 340 },
  box10: { x1: 10, y1: 126, x2: 1190, y2: 350 },
  text: { x1: 56, y1: 146, x2: 1144, y2: 302 },
};
if (!REGIONS[opts.region]) throw new Error(`--region is box, box10 or text, not ${opts.region}`);
if (!['ja', 'en'].includes(opts.lang)) throw new Error(`--lang is ja or en, not ${opts.lang}`);
const speeds = opts.speeds.split(',').map(Number);
const script = (name) => path.join(SCRIPTS_DIR, `dialogue_${opts.lang === 'en' ? 'en_' : ''}${name}.txt`);
const scripts = speeds.map((_, i) => script(opts.short ? (i % 2 ? 'a' : 'short') : i % 2 ? 'b' : 'a'));
const SCENE_FLAGS = { animate: ['--animate'], stripes: ['--stripes'], snow: ['--snow'], buttons: ['--buttons', opts.lang], blink: ['--blink'] };
const scene = opts.scene.split(',').filter(Boolean);
const gameFlags = scene.flatMap((name) => {
  if (!SCENE_FLAGS[name]) throw new Error(`unknown scene ${name}`);
  return SCENE_FLAGS[name];
});
const load = startLoad(opts.load || `busy:${opts.busy}`);

const TICK = 100; // clock ticks a second of /proc/PID/stat
function cpuSeconds(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / TICK;
}

// CPU of the host process over windows of still text: sampled by the game's own reports, from
// half a second after an entry is complete until it is cleared.
const holds = [];
let offCpu = null;
const run = await runTyping({
  root,
  orlu: path.join(opts.build, 'src/orlu'),
  game: path.join(opts.build, 'tests/e2e/game_window'),
  artifacts: path.join(opts.build, 'artifacts/bench-realtime-typing'),
  display: Number(opts.display),
  scripts,
  speeds,
  gameFlags,
  sourceLang: opts.lang,
  box: REGIONS[opts.region],
  log: (s) => console.error(`[bench] ${s}`),
  beforeRealtime: async (s) => {
    // The same moving scenery with realtime off, for the ratio.
    const pid = s.orlu.pid;
    const t0 = performance.now();
    const c0 = cpuSeconds(pid);
    await sleep(6000);
    offCpu = (cpuSeconds(pid) - c0) / ((performance.now() - t0) / 1000);
  },
  watch: (s, event) => {
    if (event.event === 'complete') {
      const hold = { entry: `${event.pass}:${event.entry}` };
      holds.push(hold);
      setTimeout(() => {
        hold.t0 = performance.now();
        hold.c0 = cpuSeconds(s.orlu.pid);
      }, 500);
    } else if (event.event === 'cleared') {
      const hold = holds[holds.length - 1];
      if (hold?.c0 !== undefined && hold.c1 === undefined) {
        hold.c1 = cpuSeconds(s.orlu.pid);
        hold.t1 = performance.now();
      }
    }
  },
});
const left = await run.session.stop();
load.end();
if (run.failed) {
  console.error(`[bench] FAILED: ${run.failed.stack ?? run.failed}`);
  process.exit(1);
}
if (left.length) console.error(`[bench] processes left behind:\n${left.join('\n')}`);

const entries = entriesFromGame(run.events);
const classified = classify(entries, run.requests);
fs.writeFileSync(path.join(opts.build, 'artifacts/bench-realtime-typing/requests.json'), JSON.stringify(
  classified.map(({ entry, ...c }) => ({ ...c, entry: entry && `${entry.pass}:${entry.entry}` })), null, 1));
const fmt = (ms) => (Number.isFinite(ms) ? `${(ms / 1000).toFixed(2)} s` : 'n/a');
// The button labels the game reported, and the first entry's end: labels in a request after
// it are labels the program should have known by then.
const labels = (run.events.find((e) => e.event === 'ready')?.buttons ?? '').split(' ').filter(Boolean);
const firstDone = Math.min(...entries.map((e) => e.clearedAt ?? Infinity));
const carriesLabels = (text) => labels.length > 0 && labels.filter((l) => squash(text).includes(l)).length * 2 >= labels.length;
console.log(`realtime beside the typing game (scene: ${scene.join(', ')}${opts.short ? ', short lines' : ''}; ` +
  `${opts.lang}; region ${opts.region || 'inside the box'}; ${load.label} beside)`);
for (const cps of speeds) {
  const mine = entries.filter((e) => e.cps === cps);
  const own = classified.filter((c) => c.kind === 'fragment' ? fragmentOf(c, mine) : c.entry && mine.includes(c.entry));
  const sum = summarise(mine, own);
  const labelled = own.filter((c) => c.at > firstDone && carriesLabels(c.text)).length;
  const short = mine.filter((e) => Array.from(squash(e.text.slice(e.text.indexOf('\n') + 1))).length <= 3);
  const shortMissed = short.filter((e) => sum.missing.includes(e)).length;
  // A short line is sent when a request while it was on screen ends with it, whatever the
  // name box above it was read as (its reading is the recognizer's, not the loop's).
  const shortSent = short.filter((e) => {
    const line = squash(e.text.slice(e.text.indexOf('\n') + 1)).replace(/[？?！!。]$/u, '');
    return own.some((c) => c.at >= e.shownAt && c.at <= (e.clearedAt ?? Infinity) + 3000 &&
      squash(c.text).replace(/[？?！!。.]$/u, '').endsWith(line) &&
      Array.from(squash(c.text)).length <= Array.from(line).length + Array.from(e.speaker).length + 3);
  }).length;
  const extra = mine.map((e) => own.filter((c) => c.entry === e && c.kind !== 'sentence').length - 1).filter((n) => n > 0);
  console.log(`  ${cps} chars/s: ${sum.whole}/${sum.shown} entries translated whole, ${sum.fragments.length} fragments sent, ` +
    `${sum.fragments.filter((c) => !c.entry).length} of them garbage (no entry's text), ` +
    `${sum.sentences} first sentences sent alone, ${sum.still} parts sent that the game had left unchanged for ${STILL_MS} ms, ` +
    `${sum.twice.length} entries sent twice; ` +
    `fully shown to request: median ${fmt(sum.lagMedian)}, worst ${fmt(sum.lagWorst)}; ` +
    `requests with the button labels after the first entry: ${labelled}; short lines not sent whole: ${shortMissed}/${short.length}, ` +
    `sent with the name box as read: ${shortSent}/${short.length}; ` +
    `most requests for one entry beyond the first: ${extra.length ? Math.max(...extra) : 0}`);
}
const done = holds.filter((h) => h.c1 !== undefined);
const busy = done.reduce((a, h) => a + (h.c1 - h.c0), 0);
const span = done.reduce((a, h) => a + (h.t1 - h.t0) / 1000, 0);
const onCpu = span > 0 ? busy / span : NaN;
console.log(`  host process CPU while the text is still and the scenery moves: ${(onCpu * 100).toFixed(1)} % of a core ` +
  `over ${span.toFixed(1)} s of holds; realtime off: ${(offCpu * 100).toFixed(1)} % (ratio ${(onCpu / offCpu).toFixed(2)})`);

// A fragment belongs to the speed of the entry on screen when it was sent.
function fragmentOf(c, mine) {
  return mine.some((e) => c.at >= e.shownAt && c.at <= (e.clearedAt ?? Infinity) + 3000);
}
