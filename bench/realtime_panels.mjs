// Realtime mode beside a strategy game whose dialogue panels appear whole over its animated
// map: Widelands, as Debian packages it, playing a copy of one of its campaign scenarios that
// keeps the scenario's own map and starting conditions and shows chosen story messages one
// after the other in a box of one size and place (bench/ocr/widelands_frames.mjs). Each
// message shows the speaker's portrait with the speech beside it and a heading in the
// speaker's colour above; the player reads it for --hold seconds and clicks OK, and the map
// plays on for a while before the next one comes.
//
// The player marks the region once, as players do (--regions): "box", the message box edge
// to edge (its frame, heading, portrait, text and OK button); "text", the speech beside the
// portrait alone, below the heading. The truth is the scenario's own strings through the
// game's catalogues (en, ja, ko, zh-Hans; zh_TW translates none): the heading, then the
// speech's paragraphs each on a line of its own.
//
// A message counts as whole when the requests sent for it, in the order the program sent
// them, hold its text and nothing else, the heading (on a line of its own) before it or not:
// one request with all of it, or several (a paragraph each, say) that together hold it
// without loss, overlap or extra. Reading faults up to 15 % of a line's characters are
// forgiven. Per language and region it prints: messages whole out of messages shown, and
// those sent with nothing else but read with more faults than that (misread);
// garbage requests (no text of any message: the portrait or the map read as glyphs);
// requests with other text (a message's text with other lines beside it: the OK button, the
// title bar, map labels, stray glyphs) and those with the heading glued into the speech
// without a line break, or read as no text of the box (a heading misread; its message is not
// whole then, but the request is not counted as one with other text); messages sent twice; messages never sent; and the median and worst time from a
// message shown to the request that completed it.
// Usage: node bench/realtime_panels.mjs [--build DIR] [--langs ja,ko,zh-Hans,en] [--messages 12]
//                                       [--hold 7] [--regions box,text] [--busy N | --load heavy]
//                                       [--display N]
//        node bench/realtime_panels.mjs --rescore build/artifacts/bench-realtime-panels/LANG-REGION
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';

import { Session, attempt, inPrivateNetwork, sleep, startLoad, waitFor } from '../tests/e2e/harness.mjs';
import { PLAYER, classify, containsApprox, realtimeOver, squash } from '../tests/e2e/typing.mjs';
import { moCatalogue } from './ocr/game_frames.mjs';
import { BODY, DATA, HEADING_H, LANGUAGES, OK, PORTRAIT_GAP, PORTRAIT_W, PORTRAIT_X, WIDELANDS, boxIn, chooseMessages, scenarioCopy }
  from './ocr/widelands_frames.mjs';

await inPrivateNetwork();

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { values: opts } = parseArgs({
  options: {
    build: { type: 'string', default: path.join(root, 'build') },
    langs: { type: 'string', default: 'ja,ko,zh-Hans,en' },
    messages: { type: 'string', default: '12' },
    hold: { type: 'string', default: '7' },
    regions: { type: 'string', default: 'box,text' },
    busy: { type: 'string', default: '0' },
    load: { type: 'string', default: '' },
    display: { type: 'string', default: '95' },
    rescore: { type: 'string', default: '' },
  },
});
if (!opts.rescore && (!fs.existsSync(WIDELANDS) || !fs.existsSync(path.join(DATA, "campaigns")))) {
  console.error('realtime_panels: no Widelands (apt-get install widelands)');
  process.exit(2);
}
const langs = opts.langs.split(',').filter(Boolean);
for (const l of langs) if (!(l in LANGUAGES)) throw new Error(`--langs takes ${Object.keys(LANGUAGES).join(', ')}, not ${l}`);
const holdMs = Number(opts.hold) * 1000;

// Regions of the game's window as players mark them; every message is shown in the same box.
const TEXT_TOP = BODY.y + HEADING_H - 3;
const REGIONS = {
  box: { x1: BODY.x - 18, y1: BODY.y - 20, x2: BODY.x + BODY.w + 4, y2: OK.y + 22 },
  text: { x1: PORTRAIT_X + PORTRAIT_W + PORTRAIT_GAP, y1: TEXT_TOP, x2: BODY.x + BODY.w, y2: BODY.y + BODY.h },
};
const regions = opts.regions.split(',').filter(Boolean);
for (const r of regions) if (!REGIONS[r]) throw new Error(`--regions takes ${Object.keys(REGIONS).join(', ')}, not ${r}`);

// The messages of one language: those of the scenario that has most of them (one game, one
// window for the whole run), each with a heading, so that the text area a player marks over
// the first is where every one's speech is. The first is the one the player marks the region
// over; it is not counted.
function messagesFor(lang) {
  const all = chooseMessages(LANGUAGES[lang].catalogue, 1000).filter((m) => m.layout === 'speech' && m.heading);
  const counts = new Map();
  for (const m of all) counts.set(m.scenario, (counts.get(m.scenario) ?? 0) + 1);
  const scenario = [...counts].sort((a, b) => b[1] - a[1])[0]?.[0];
  return all.filter((m) => m.scenario === scenario).slice(0, Number(opts.messages) + 1);
}

// The other texts of the box, as the game shows them: a message's title in the box's title
// bar, and the label of its OK button.
function boxTexts(lang, m) {
  const cat = LANGUAGES[lang].catalogue;
  const tr = (file, s) => (cat ? moCatalogue(path.join(DATA, 'locale', cat, 'LC_MESSAGES', file)).get(s) ?? s : s);
  const lua = fs.readFileSync(path.join(DATA, 'campaigns', m.scenario, 'scripting', 'texts.lua'), 'utf8');
  const block = lua.slice(lua.indexOf(`${m.name} = {`));
  const title = /^\s*title\s*=\s*_\s*\(?\s*"((?:[^"\\]|\\.)*)"/m.exec(block)?.[1];
  return [title ? tr(`scenario_${m.scenario}.mo`, title) : null, tr('widelands.mo', 'OK')].filter(Boolean);
}

const load = startLoad(opts.load || `busy:${opts.busy}`);

// Whether `line` is a piece of `target` (both squashed). A request is taken for a message's
// when its lines are pieces of it read with up to 40 % of their characters wrong; it holds
// the message whole only when read with 15 % at most (a misread otherwise).
const pieceOf = (line, target, tolerance = 0.4) => line !== '' && containsApprox(line, target, tolerance);

// Levenshtein distance of two strings, by characters.
function distance(a, b) {
  const A = Array.from(a), B = Array.from(b);
  let row = B.map((_, j) => j + 1);
  row.unshift(0);
  for (let i = 1; i <= A.length; i++) {
    const next = [i];
    for (let j = 1; j <= B.length; j++) next.push(Math.min(row[j] + 1, next[j - 1] + 1, row[j - 1] + (A[i - 1] === B[j - 1] ? 0 : 1)));
    row = next;
  }
  return row[B.length];
}

// What one request was: its lines that are pieces of message `m` and those that are not.
function linesOf(text, m) {
  const target = squash(`${m.heading}${m.body}`);
  const lines = text.split('\n').map(squash).filter(Boolean);
  return { own: lines.filter((l) => pieceOf(l, target)), other: lines.filter((l) => !pieceOf(l, target)) };
}

// The figures of one run from the messages as shown and the requests as sent.
function score(shown, requests) {
  const out = shown.map((m) => ({ ...m, requests: [] }));
  const garbage = [];
  for (const r of requests) {
    // The message the request holds text of; of several, the one on screen nearest it.
    const near = (m) => (r.at < m.shownAt ? m.shownAt - r.at : r.at > (m.clearedAt ?? Infinity) ? r.at - m.clearedAt : 0);
    // A few glyphs match some piece of any long text: a short request is a message's only
    // when sent while it was on screen (or the moment after).
    const short = Array.from(squash(r.text)).length < 12;
    const holders = out.filter((m) => linesOf(r.text, m).own.length > 0 && (!short || near(m) <= 3000));
    const m = holders.sort((a, b) => near(a) - near(b))[0];
    if (m) m.requests.push(r);
    else garbage.push(r);
  }
  const other = [], glued = [], twice = [], never = [], whole = [], misread = [], headingMisread = [], lags = [], sentLags = [];
  for (const m of out) {
    if (!m.requests.length) {
      never.push(m);
      continue;
    }
    const entry = { pass: 0, entry: m.n, speaker: m.heading, text: `${m.heading}\n${m.body}`, shownAt: m.shownAt, completeAt: m.shownAt };
    let clean = true, headingRead = true;
    for (const r of m.requests) {
      const { other: lines } = linesOf(r.text, m);
      // A first line over the speech that is no text of the box but the heading's place: the
      // heading misread, not other text.
      const first = squash(r.text.split('\n')[0]);
      const boxText = (l) => (m.others ?? []).some((o) => pieceOf(l, squash(o)) || pieceOf(squash(o), l, 0.3));
      const extra = lines.filter((l) => !(l === first && m.heading && r.text.includes('\n') && !boxText(l)));
      if (extra.length < lines.length) headingMisread.push(r);
      // The box's own texts read into a line of the speech ("… 확인": the OK button).
      const own = squash(`${m.heading}${m.body}`);
      for (const o of m.others ?? []) if (squash(o) && !own.includes(squash(o)) && squash(r.text).includes(squash(o))) extra.push(o);
      // The heading and the speech in one line: the speaker is lost to whoever reads it. The
      // line starts as the heading does, not as the speech does, and runs on past it.
      const head = Array.from(squash(m.heading)), line = Array.from(first);
      const start = line.slice(0, head.length).join('');
      const after = line.slice(head.length).join('');
      const gluedHere = head.length > 0 && Array.from(after).length >= 10 && pieceOf(after, squash(m.body), 0.3)
        && distance(start, head.join('')) < distance(start, Array.from(squash(m.body)).slice(0, head.length).join(''));
      if (extra.length) other.push({ ...r, extra });
      if (gluedHere) glued.push(r);
      if (extra.length || gluedHere) clean = false;
      if (extra.length < lines.length) headingRead = false;
    }
    const wholeOnes = m.requests.filter((r) => classify([entry], [r])[0].kind === 'whole' && !linesOf(r.text, m).other.length);
    const pieces = m.requests.map((r) => squash(r.text));
    // Twice: two requests that each read most of it, or one piece of it sent again.
    const full = m.requests.filter((r) => squash(r.text).length >= 0.8 * squash(m.body).length);
    if (full.length > 1 || new Set(pieces).size < pieces.length) twice.push(m);
    // Several requests hold it whole when, in the order sent, they add up to it.
    const together = classify([entry], [{ at: m.requests.at(-1).at, text: m.requests.map((r) => r.text).join('\n') }])[0].kind === 'whole';
    if (clean && headingRead && (wholeOnes.length === 1 || (wholeOnes.length === 0 && together && new Set(pieces).size === pieces.length))) {
      whole.push(m);
      lags.push((wholeOnes[0] ?? m.requests.at(-1)).at - m.shownAt);
    } else if (clean) misread.push(m);
    // However it was read: from shown to the request that read most of it (or its last).
    sentLags.push(((full[0] ?? m.requests.at(-1)).at) - m.shownAt);
  }
  const median = (xs) => {
    const sorted = [...xs].sort((a, b) => a - b);
    return sorted.length ? (sorted[(sorted.length - 1) >> 1] + sorted[sorted.length >> 1]) / 2 : NaN;
  };
  return { shown: out.length, whole, misread, headingMisread, garbage, other, glued, twice, never, messages: out,
    lagMedian: median(lags), lagWorst: lags.length ? Math.max(...lags) : NaN,
    sentMedian: median(sentLags), sentWorst: sentLags.length ? Math.max(...sentLags) : NaN };
}

async function playLanguage(lang, region) {
  const { catalogue: cat, locale } = LANGUAGES[lang];
  const [marked, ...chosen] = messagesFor(lang);
  if (!chosen.length) {
    console.log(`realtime beside Widelands (${lang}): no story message its catalogues translate whole`);
    return;
  }
  const artifacts = path.join(opts.build, `artifacts/bench-realtime-panels/${lang}-${region}`);
  const s = new Session({ root, orlu: path.join(opts.build, 'src/orlu'), game: null, artifacts, display: Number(opts.display) });
  const shown = [];
  const failed = await attempt(s, async () => {
    console.error(`[bench] ${lang}: desktop, backend, the game (${chosen[0].scenario}, ${chosen.length} messages)`);
    await s.startDesktop();
    await s.startBackend();
    const work = path.join(s.dir, 'widelands');
    fs.mkdirSync(work);
    // The first message waits until the program is on; the player then clicks it away.
    const { args, env } = scenarioCopy(work, marked.scenario, [marked, ...chosen].map((m) => m.name), { cat, locale, gapMs: 3000 });
    s.start('widelands', WIDELANDS, args, { cwd: work, env: { ...s.env, ...env } });
    s.gameWindow = await waitFor('the game window',
      () => /^\s*(0x[0-9a-f]+) "Widelands[^"\n]*":/m.exec(s.x('xwininfo', '-root', '-tree'))?.[1], 120000, 1000);
    const shot = path.join(s.dir, 'game.png');
    const boxUp = () => {
      s.x('import', '-window', s.gameWindow, shot);
      return boxIn(shot);
    };
    await waitFor('the first message', boxUp, 240000, 1000);
    await sleep(1500);
    console.error(`[bench] ${lang}: start the program, sign up, mark the region (${region}), realtime on`);
    await realtimeOver(s, REGIONS[region], { sourceLang: lang.startsWith('zh') ? 'zh' : lang });
    // OK clicked as a player clicks it; a click that only gave the game the focus back (the
    // player clicked the program before) is followed by the game's own key for OK.
    const closeBox = async () => {
      const game = s.windowOrigin(s.gameWindow);
      await s.click(game.x + OK.x, game.y + OK.y, 100);
      const closed = async (ms) => {
        try {
          await waitFor('the message to close', () => !boxUp(), ms, 150);
          return true;
        } catch {
          return false;
        }
      };
      if (await closed(2500)) return;
      s.x('xdotool', 'windowactivate', '--sync', s.gameWindow, 'key', 'Return');
      if (await closed(2500)) return;
      await s.click(game.x + OK.x, game.y + OK.y, 100);
      if (!(await closed(15000))) throw new Error('the message box did not close');
    };
    await closeBox();
    console.error(`[bench] ${lang}: the game shows ${chosen.length} messages, ${opts.hold} s each`);
    for (const [n, m] of chosen.entries()) {
      // Looked at before the picture is taken: the box was up by then at the latest.
      let before = Date.now();
      await waitFor(`message ${m.name}`, () => {
        const at = Date.now();
        if (boxUp()) return true;
        before = at;
        return false;
      }, 120000, 100);
      const entry = { n, name: m.name, heading: m.heading, body: m.body, others: boxTexts(lang, m), shownAt: before };
      shown.push(entry);
      await sleep(holdMs / 2);
      // The screen as the player sees it, and the region as the program captures it from the
      // game's window (to read again offline: build/bench/ocr_read FILE LANG).
      const tag = `message-${String(n).padStart(2, '0')}`;
      s.screenshot(`${tag}.png`);
      const r = REGIONS[region];
      s.x('import', '-window', s.gameWindow, '-crop', `${r.x2 - r.x1}x${r.y2 - r.y1}+${r.x1}+${r.y1}`, '+repage', path.join(artifacts, `${tag}-region.png`));
      await sleep(holdMs / 2);
      // Again as the player is about to click: what moved in the region while it was shown.
      s.x('import', '-window', s.gameWindow, '-crop', `${r.x2 - r.x1}x${r.y2 - r.y1}+${r.x1}+${r.y1}`, '+repage', path.join(artifacts, `${tag}-region-late.png`));
      entry.clearedAt = Date.now();
      await closeBox();
    }
    // The last message's request may still be on its way.
    await sleep(4000);
  });
  // What was sent for the message the region was marked over is left out.
  const requests = s.hostTranslations().map((r) => ({ at: Date.parse(r.at), text: String(r.body?.text ?? '') }))
    .filter((r) => shown.length && r.at >= shown[0].shownAt);
  const left = await s.stop();
  if (failed) throw failed;
  if (left.length) console.error(`[bench] processes left behind:\n${left.join('\n')}`);

  // Each kept region read once more as a still picture, as the program reads the player's
  // rectangle (build/bench/ocr_read): what the recognizer makes of it, beside what was sent.
  const reader = path.join(opts.build, 'bench/ocr_read');
  if (fs.existsSync(reader)) {
    const pictures = fs.readdirSync(artifacts).filter((f) => f.endsWith('-region.png')).sort();
    const input = pictures.map((f) => `${path.join(artifacts, f)} ${lang}\n`).join('');
    const out = spawnSync(reader, ['--batch'], { input, encoding: 'utf8', timeout: 300000 });
    fs.writeFileSync(path.join(artifacts, 'readings.jsonl'), out.stdout ?? '');
  }
  const sum = score(shown, requests);
  fs.writeFileSync(path.join(artifacts, 'requests.json'), JSON.stringify(requests, null, 1));
  fs.writeFileSync(path.join(artifacts, 'messages.json'), JSON.stringify(sum.messages, null, 1));
  report(`${lang}, region ${region}; ${load.label} beside`, sum);
}

function report(what, sum) {
  const fmt = (ms) => (Number.isFinite(ms) ? `${(ms / 1000).toFixed(2)} s` : 'n/a');
  console.log(`realtime beside Widelands (${what})`);
  console.log(`  ${sum.whole.length}/${sum.shown} messages translated whole, ${sum.misread.length} misread; ${sum.garbage.length} garbage requests, ` +
    `${sum.other.length} requests with other text, ${sum.glued.length} with the heading glued to the speech, ` +
    `${sum.headingMisread.length} with the heading misread, ` +
    `${sum.twice.length} messages sent twice, ${sum.never.length} never sent; ` +
    `shown to request: median ${fmt(sum.lagMedian)}, worst ${fmt(sum.lagWorst)} (whole ones), ` +
    `median ${fmt(sum.sentMedian)}, worst ${fmt(sum.sentWorst)} (every message sent)`);
  for (const m of sum.messages.filter((x) => !sum.whole.includes(x)))
    console.log(`    not whole: ${JSON.stringify(`${m.heading}\n${m.body}`)} sent as ${JSON.stringify(m.requests.map((r) => r.text))}`);
  for (const r of sum.garbage) console.log(`    garbage: ${JSON.stringify(r.text)}`);
  for (const r of sum.other) console.log(`    other text: ${JSON.stringify(r.extra)} in ${JSON.stringify(r.text)}`);
}

// --rescore DIR: the figures again from a run's messages.json and requests.json, without
// playing (the scoring tuned on recorded runs, not on new ones).
if (opts.rescore) {
  const read = (f) => JSON.parse(fs.readFileSync(path.join(opts.rescore, f), 'utf8'));
  report(`recorded in ${opts.rescore}`, score(read('messages.json').map(({ requests, ...m }) => m), read('requests.json')));
} else {
  for (const region of regions) for (const lang of langs) await playLanguage(lang, region);
}
load.end();
