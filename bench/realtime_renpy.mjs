// Realtime mode beside a real game: The Question, as Debian packages it (renpy-thequestion),
// played by its own engine in its standard layout, with the name box above the text and the
// engine's quick-menu buttons (Back, History, Skip, Auto, Save, Q.Save, Q.Load, Prefs, in the
// language played) under it. The engine types each line at the speeds asked and goes on by
// itself three seconds after a line is fully shown, from the story's first line on. The
// player marks the region as players do (--regions): "box", the visible box edge to edge (it
// spans the window's whole width, the quick menu included); "box10", that with 10 px to spare
// on every side; "text", the text area alone. --load heavy runs a busy loop per core and a
// memory-bus process beside it instead of --busy. The truth is what the engine reports it showed, from the game's own
// script and translation files (bench/ocr/renpy_hook.rpy).
// Prints, per language and speed: entries translated whole out of entries shown, fragments
// sent, requests that carried the button labels after the first entry, short lines (six
// characters or fewer) never sent whole, and the median and worst time from a line fully
// shown to its translate request.
// Usage: node bench/realtime_renpy.mjs [--build DIR] [--langs ja,en,ko,zh-Hans,zh-Hant] [--speeds 20,40]
//                                      [--lines 25] [--regions box,box10,text] [--busy N | --load heavy]
//                                      [--game DIR] [--display N]
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';

import { Session, attempt, inPrivateNetwork, sleep, startLoad, waitFor } from '../tests/e2e/harness.mjs';
import { PLAYER, classify, realtimeOver, squash, summarise } from '../tests/e2e/typing.mjs';
import { DEFAULT_GAME, RENPY, RENPY_LANGUAGES, hookedCopy, shownText, truthFiles } from './ocr/renpy_frames.mjs';

await inPrivateNetwork();

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { values: opts } = parseArgs({
  options: {
    build: { type: 'string', default: path.join(root, 'build') },
    langs: { type: 'string', default: 'ja,en,ko,zh-Hans,zh-Hant' },
    speeds: { type: 'string', default: '20,40' },
    lines: { type: 'string', default: '25' },
    regions: { type: 'string', default: 'box,box10,text' },
    busy: { type: 'string', default: '0' },
    load: { type: 'string', default: '' },
    game: { type: 'string', default: DEFAULT_GAME },
    display: { type: 'string', default: '93' },
  },
});
if (!fs.existsSync(RENPY) || !fs.existsSync(opts.game)) {
  console.error(`realtime_renpy: no Ren'Py game at ${opts.game} (apt-get install renpy-thequestion)`);
  process.exit(2);
}
const langs = opts.langs.split(',').filter(Boolean);
for (const l of langs) if (!(l in RENPY_LANGUAGES)) throw new Error(`--langs takes ${Object.keys(RENPY_LANGUAGES).join(', ')}, not ${l}`);
const speeds = opts.speeds.split(',').map(Number);
const perSpeed = Number(opts.lines);

// Regions of the game's 1280x720 window as players mark them. Its dialogue box spans the
// window's whole width from y 538 down; the name box sits on its top edge, the quick menu
// along the window's bottom edge.
const REGIONS = {
  box: { x1: 4, y1: 538, x2: 1276, y2: 717 },
  box10: { x1: 0, y1: 528, x2: 1280, y2: 720 },
  text: { x1: 200, y1: 536, x2: 1080, y2: 692 },
};
const regions = opts.regions.split(',').filter(Boolean);
for (const r of regions) if (!REGIONS[r]) throw new Error(`--regions takes box, box10 and text, not ${r}`);
const QUICK_MENU = ['Back', 'History', 'Skip', 'Auto', 'Save', 'Q.Save', 'Q.Load', 'Prefs'];

const load = startLoad(opts.load || `busy:${opts.busy}`);

async function playLanguage(lang, region) {
  const folder = RENPY_LANGUAGES[lang];
  const artifacts = path.join(opts.build, `artifacts/bench-realtime-renpy/${lang}-${region}`);
  const s = new Session({ root, orlu: path.join(opts.build, 'src/orlu'), game: null, artifacts, display: Number(opts.display) });
  const { names } = truthFiles(opts.game, folder);
  const log = path.join(s.dir, 'lines.jsonl');
  const go = path.join(s.dir, 'go');
  // Every event the host sent the pages, for replaying the run offline (bench/realtime_replay.mjs).
  fs.mkdirSync(artifacts, { recursive: true });
  const told = path.join(artifacts, 'events.jsonl');
  fs.rmSync(told, { force: true });
  s.env.ORLU_BENCH_EVENTS = told;
  const read = () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : []);
  let cards = [];
  const failed = await attempt(s, async () => {
    console.error(`[bench] ${lang}: desktop, backend, the game`);
    await s.startDesktop();
    await s.startBackend();
    const work = path.join(s.dir, 'renpy');
    fs.mkdirSync(work);
    fs.writeFileSync(log, '');
    const copy = hookedCopy(opts.game, work);
    s.start('renpy', RENPY, [copy], {
      cwd: work,
      env: {
        ...s.env, HOME: work, LIBGL_ALWAYS_SOFTWARE: '1', SDL_AUDIODRIVER: 'dummy',
        ORLU_RENPY_LANGUAGE: folder ?? '', ORLU_RENPY_LOG: log, ORLU_RENPY_GO: go,
        ORLU_RENPY_CPS: speeds.join(','), ORLU_RENPY_LINES: String(perSpeed), ORLU_RENPY_HOLD: '3',
      },
    });
    // Its name is set in a way xdotool's search does not see; xwininfo lists it. A translation
    // may set its own title around the game's name ("물음 (The Question)").
    const titled = /^\s*(0x[0-9a-f]+) "[^"\n]*The Question\)?":/m;
    s.gameWindow = await waitFor('the game window', () => titled.exec(s.x('xwininfo', '-root', '-tree'))?.[1], 90000, 500);
    // The player marks the box once the game shows its first line.
    await waitFor('the first line', () => read().some((e) => e.event === 'slow_done'), 90000, 500);
    await sleep(1000);

    console.error(`[bench] ${lang}: start the program, sign up, mark the region (${region}), realtime on`);
    // Chinese is one choice on the overlay, read with the Simplified recognizer for both scripts.
    await realtimeOver(s, REGIONS[region], { sourceLang: lang.startsWith('zh') ? 'zh' : lang });

    console.error(`[bench] ${lang}: the game plays ${perSpeed} lines at each of ${speeds.join(', ')} characters a second`);
    fs.writeFileSync(go, '');
    await waitFor('the game to play its lines', () => read().some((e) => e.event === 'finished'), perSpeed * speeds.length * 20000, 500);
    // The last line's request may still be on its way.
    await sleep(4000);
    s.screenshot('realtime-renpy-end.png');
    cards = (await s.playerRest(PLAYER.email, PLAYER.password, 'orlu_cards?select=term&order=term.asc')).map((c) => c.term);
  });
  const events = read();
  const requests = s.hostTranslations().map((r) => ({ at: Date.parse(r.at), text: String(r.body?.text ?? '') }));
  const left = await s.stop();
  if (failed) throw failed;
  if (left.length) console.error(`[bench] processes left behind:\n${left.join('\n')}`);

  // Entries as the engine showed them after the go; those after the last speed's last line
  // only so that their requests are not taken for fragments of the ones counted.
  const byLine = new Map();
  const first = events.find((e) => e.event === 'go')?.n ?? 0;
  const last = first + perSpeed * speeds.length;
  for (const e of events) {
    if (!(e.n > first)) continue;
    if (!byLine.has(e.n)) {
      const who = e.who == null ? '' : shownText(folder ? names.get(e.who) ?? e.shown_who : e.shown_who);
      const what = shownText(e.shown_what);
      byLine.set(e.n, { pass: 0, entry: e.n, cps: e.cps, speaker: who, text: who ? `${who}\n${what}` : what, shownAt: e.t });
    }
    const entry = byLine.get(e.n);
    if (e.event === 'slow_done') entry.completeAt = e.t;
    if (e.event === 'end') entry.clearedAt = e.t;
  }
  const shown = [...byLine.values()].filter((e) => e.completeAt !== undefined);
  const classified = classify(shown, requests);
  const entries = shown.filter((e) => e.entry <= last);
  fs.writeFileSync(path.join(artifacts, 'requests.json'), JSON.stringify(
    classified.map(({ entry, ...c }) => ({ ...c, entry: entry && entry.entry })), null, 1));
  fs.writeFileSync(path.join(artifacts, 'entries.json'), JSON.stringify(entries, null, 1));
  fs.writeFileSync(path.join(artifacts, 'shown.json'), JSON.stringify({ first, last, speeds, shown }, null, 1));

  const labels = QUICK_MENU.map((l) => squash(shownText(folder ? names.get(l) ?? l : l)));
  // Two of the menu's labels in one request are the menu, however the rest of it was read.
  const carriesLabels = (text) => labels.filter((l) => squash(text).includes(l)).length >= 2;
  const firstDone = Math.min(...entries.map((e) => e.clearedAt ?? Infinity));
  const fmt = (ms) => (Number.isFinite(ms) ? `${(ms / 1000).toFixed(2)} s` : 'n/a');
  const dialogue = (e) => squash(e.text.slice(e.text.indexOf('\n') + 1));
  console.log(`realtime beside The Question (${lang}, region ${region}; ${load.label} beside)`);
  for (const cps of speeds) {
    const mine = entries.filter((e) => e.cps === cps);
    // A fragment belongs to the line on screen when it was sent.
    const own = classified.filter((c) => (c.entry ? mine.includes(c.entry)
      : mine.some((e) => c.at >= e.shownAt && c.at <= (e.clearedAt ?? Infinity))));
    const sum = summarise(mine, own);
    const labelled = own.filter((c) => c.at > firstDone && carriesLabels(c.text)).length;
    const short = mine.filter((e) => Array.from(dialogue(e)).length <= 6);
    console.log(`  ${cps} chars/s: ${sum.whole}/${sum.shown} entries translated whole, ${sum.fragments.length} fragments sent ` +
      `(${sum.fragments.filter((c) => !c.entry).length} garbage), ` +
      `${sum.sentences} first sentences sent alone, ${sum.twice.length} entries sent twice; ` +
      `fully shown to request: median ${fmt(sum.lagMedian)}, worst ${fmt(sum.lagWorst)}; ` +
      `requests with the button labels after the first entry: ${labelled}; ` +
      `short lines not sent whole: ${short.filter((e) => sum.missing.includes(e)).length}/${short.length}`);
    for (const e of sum.missing) console.log(`    not sent whole: ${JSON.stringify(e.text)}`);
    for (const f of sum.fragments) console.log(`    fragment: ${JSON.stringify(f.text)}`);
  }
  // The word cards a new player got from the lines shown: each should be written so in them,
  // or be the dictionary form of a word there, and none a speaker's name. A name box that
  // reads as a word the lines say too (僕, 나: the narrator speaks as "I") is that word.
  const spoken = shown.map(dialogue).join('\n');
  const speakers = new Set(shown.map((e) => squash(e.speaker)).filter(Boolean));
  const named = cards.filter((t) => speakers.has(t));
  console.log(`  ${cards.length} word cards: ${cards.join(' ')}`);
  console.log(`  not written so in the lines shown (dictionary forms to check by eye): ${cards.filter((t) => !spoken.includes(t)).join(' ') || 'none'}`);
  console.log(`  speakers' names among the cards: ${named.filter((t) => !spoken.includes(t)).join(' ') || 'none'}` +
    ` (names that the lines also say as a word: ${named.filter((t) => spoken.includes(t)).join(' ') || 'none'})`);
}

for (const region of regions) for (const lang of langs) await playLanguage(lang, region);
load.end();
