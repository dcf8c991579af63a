// Realtime mode beside the stand-in game typing its dialogue out: the run that the end-to-end
// test and the realtime benchmark share, and the check of what reached translate_text against
// what the game reports it showed.
import { execFile, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { OVERLAY, Session, attempt, markGameRegion, signUp, sleep, waitFor } from './harness.mjs';

export const SCRIPTS_DIR = path.join(path.dirname(new URL(import.meta.url).pathname), 'scripts');
export const GAME_GEOMETRY = [200, 450, 1200, 360];
// The game's dialogue box, relative to its window, speaker name included (game_window.cpp).
export const DIALOGUE_BOX = { x1: 24, y1: 140, x2: 1176, y2: 336 };

const SENTENCE_END = /[。！？．.!?…]/u;

export const squash = (s) => s.replace(/\s+/gu, '');

// Levenshtein distances of `a` to pieces of `b`: out[k] is the distance of `a` to b[0..k), or
// with `anyStart` to the best piece of `b` that ends at k.
function distancesAlong(a, b, anyStart = false) {
  const A = Array.from(a);
  const B = Array.from(b);
  // Column per prefix of b, rows over a.
  let col = Array.from({ length: A.length + 1 }, (_, i) => i);
  const out = [col[A.length]];
  for (let k = 1; k <= B.length; k++) {
    const next = new Array(A.length + 1);
    next[0] = anyStart ? 0 : k;
    for (let i = 1; i <= A.length; i++) {
      next[i] = Math.min(col[i] + 1, next[i - 1] + 1, col[i - 1] + (A[i - 1] === B[k - 1] ? 0 : 1));
    }
    col = next;
    out.push(col[A.length]);
  }
  return out;
}
const prefixDistances = (a, b) => distancesAlong(a, b);

/** True when `needle` appears in `hay` with at most `tolerance` of its characters read wrong. */
export function containsApprox(needle, hay, tolerance = 0.2) {
  const n = Array.from(needle).length;
  if (n === 0) return true;
  return Math.min(...distancesAlong(needle, hay, true)) / n <= tolerance;
}

// The best reading of `text` as a prefix of `target`: its length in characters and the share of
// characters that differ (reading faults of the OCR).
function asPrefix(text, target) {
  const d = prefixDistances(text, target);
  const a = Array.from(text).length;
  let best = { k: 0, score: 1 };
  d.forEach((dist, k) => {
    const score = dist / Math.max(a, k, 1);
    if (score < best.score || (score === best.score && k > best.k)) best = { k, score };
  });
  return best;
}

// A part of a line the game left on screen unchanged this long, its typing held up (a
// loaded machine starves the game too), stopped growing as far as anyone watching could
// tell: realtime commits a line that has not grown for this long.
export const STILL_MS = 400;

// Entries as the game showed them: text, speaker, when (in wall-clock ms) each was first
// shown, fully shown and cleared, and the parts of it that stayed on screen unchanged for at
// least STILL_MS while it was being typed (`still`, the texts as shown).
export function entriesFromGame(events) {
  const byKey = new Map();
  let last = null;
  for (const e of events) {
    if (!['shown', 'complete', 'cleared'].includes(e.event)) continue;
    if (last && last.event === 'shown' && e.at - last.at >= STILL_MS) byKey.get(`${last.pass}:${last.entry}`)?.still.push(last.text);
    last = e;
    const key = `${e.pass}:${e.entry}`;
    if (!byKey.has(key)) byKey.set(key, { pass: e.pass, entry: e.entry, cps: e.cps, speaker: e.speaker, shownAt: e.at, still: [] });
    const entry = byKey.get(key);
    if (e.event === 'complete') {
      entry.completeAt = e.at;
      entry.text = e.text;
    }
    if (e.event === 'cleared') entry.clearedAt = e.at;
  }
  return [...byKey.values()].filter((e) => e.text !== undefined);
}

// What each translate request was, against the entries shown: "whole" (the entry's whole
// text, the speaker's name before it or not), "sentence" (its first sentences, ending at a
// sentence end, sent while the rest was still being typed), "still" (a part the game left
// unchanged on screen for STILL_MS or longer: what it showed, not a cut realtime made), or
// "fragment" (cut elsewhere, or matching no entry). OCR faults up to `tolerance` of the
// characters are forgiven.
export function classify(entries, requests, tolerance = 0.15) {
  return requests.map((req) => {
    const r = squash(req.text);
    let best = null;
    for (const e of entries) {
      const dialogue = squash(e.text.slice(e.text.indexOf('\n') + 1));
      for (const target of [squash(e.speaker) + dialogue, dialogue]) {
        const m = asPrefix(r, target);
        const n = Array.from(target).length;
        // Of equally good readings, the entry on screen nearest the request.
        const near = Math.abs(req.at - (e.completeAt ?? e.shownAt));
        if (!best || m.score < best.score - 1e-9 || (Math.abs(m.score - best.score) < 1e-9 && near < best.near))
          best = { entry: e, k: m.k, n, score: m.score, target, near };
      }
    }
    if (!best || best.score > tolerance) return { ...req, kind: 'fragment', entry: null };
    const chars = Array.from(best.target);
    if (best.k === best.n) return { ...req, kind: 'whole', entry: best.entry };
    const atEnd = best.k > 0 && SENTENCE_END.test(chars[best.k - 1]);
    if (atEnd) return { ...req, kind: 'sentence', entry: best.entry };
    const held = (best.entry.still ?? []).some((text) => {
      const dialogue = squash(text.slice(text.indexOf('\n') + 1));
      return dialogue !== '' && [squash(best.entry.speaker) + dialogue, dialogue].some((t) => {
        const m = asPrefix(r, t);
        return m.k === Array.from(t).length && m.score <= tolerance;
      });
    });
    return { ...req, kind: held ? 'still' : 'fragment', entry: best.entry };
  });
}

const median = (xs) => {
  if (xs.length === 0) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// The figures of one run: entries translated whole, fragments, entries sent whole more than
// once, and the time from each entry fully shown to its first whole request.
export function summarise(entries, classified) {
  const whole = new Map();
  for (const c of classified) {
    if (c.kind !== 'whole') continue;
    const key = `${c.entry.pass}:${c.entry.entry}`;
    if (!whole.has(key)) whole.set(key, []);
    whole.get(key).push(c);
  }
  const lags = [];
  const missing = [];
  const twice = [];
  for (const e of entries) {
    const got = whole.get(`${e.pass}:${e.entry}`) ?? [];
    if (got.length === 0) missing.push(e);
    else lags.push(got[0].at - e.completeAt);
    if (got.length > 1) twice.push({ entry: e, requests: got });
  }
  const fragments = classified.filter((c) => c.kind === 'fragment');
  return {
    shown: entries.length,
    whole: entries.length - missing.length,
    missing,
    twice,
    fragments,
    sentences: classified.filter((c) => c.kind === 'sentence').length,
    still: classified.filter((c) => c.kind === 'still').length,
    lagMedian: median(lags),
    lagWorst: lags.length ? Math.max(...lags) : NaN,
    lags,
  };
}

const execAsync = (cmd, args, env) => new Promise((resolve) => {
  execFile(cmd, args, { env, timeout: 60000 }, (error) => resolve(!error));
});

// Reads a photographed subtitle box with the OCR command-line tool (one thread: the machine
// is busy enough).
function readPicture(png, lang = 'jpn') {
  if (!fs.existsSync(png)) return '';
  try {
    return execFileSync('tesseract', [png, '-', '-l', lang, '--psm', '6'], {
      encoding: 'utf8', timeout: 60000, stdio: ['ignore', 'pipe', 'ignore'], env: { ...process.env, OMP_THREAD_LIMIT: '1' },
    });
  } catch {
    return '';
  }
}

// The player realtimeOver signs up, for reading what the program stored for them.
export const PLAYER = { email: 'typist@example.com', password: 'typed-out-lines-7' };

// A fresh program, signed in to the local backend, with realtime on over `box` of the game's
// window (relative to it); `sourceLang` is chosen on the overlay first when given, and
// `beforeRealtime` runs once the box is marked.
export async function realtimeOver(s, box, { sourceLang = null, beforeRealtime = null } = {}) {
  await s.startOrlu();
  await sleep(2500);
  await signUp(s, PLAYER.email, PLAYER.password);
  await markGameRegion(s, box);
  await sleep(800);
  if (sourceLang) {
    await s.click(OVERLAY.source[sourceLang].x, OVERLAY.source[sourceLang].y);
    await sleep(800);
  }
  if (beforeRealtime) await beforeRealtime(s);
  await s.click(OVERLAY.realtime.x, OVERLAY.realtime.y);
  await sleep(2500);
}

// Plays `scripts` at `speeds` in the game with realtime mode on over its dialogue box, from a
// fresh program signed in to the local backend. Returns the game's reports (with wall-clock
// times), the translate requests that reached the backend, and, when `subtitle` is set, what
// the subtitle box showed a moment after each request was answered. `beforeRealtime` runs
// once the box is marked, `watch` on each report of the game as it comes. `sourceLang` (ja,
// zh, ko, en) is chosen on the overlay as the language read; the fresh profile's own otherwise.
export async function runTyping({ root, orlu, game, artifacts, display, scripts, speeds, hold = 3, gameFlags = [],
  subtitle = null, log = () => {}, beforeRealtime = null, watch = null, sourceLang = null, box = DIALOGUE_BOX }) {
  const s = new Session({ root, orlu, game, artifacts, display });
  const events = [];
  let gameChild = null;
  const result = { events, requests: [], subtitles: [], session: s };
  const failed = await attempt(s, async () => {
    log('desktop, backend, typing game');
    await s.startDesktop();
    await s.startBackend();
    let buffer = '';
    const args = ['--type', '--wait', '--hold', String(hold), '--cps', speeds.join(','), ...gameFlags];
    for (const file of scripts) args.push('--script', file);
    gameChild = s.start('game', s.gameBin, [...args, ...GAME_GEOMETRY.map(String)], {
      onStdout: (chunk) => {
        const now = Date.now();
        buffer += chunk;
        let nl;
        while ((nl = buffer.indexOf('\n')) >= 0) {
          const line = buffer.slice(0, nl);
          buffer = buffer.slice(nl + 1);
          if (!line.trim()) continue;
          try {
            const event = { ...JSON.parse(line), received: now };
            events.push(event);
            watch?.(s, event);
          } catch {
            // Not a report.
          }
        }
      },
    });
    s.gameWindow = await waitFor('the game window', () => s.x('xdotool', 'search', '--name', '^Test Game$').split('\n')[0], 20000, 200);

    log('start the program, sign up, mark the dialogue box, realtime on');
    await realtimeOver(s, box, { sourceLang, beforeRealtime });

    log(`the game plays ${scripts.length} script(s) at ${speeds.join(', ')} characters a second`);
    const startedAt = Date.now();
    process.kill(gameChild.pid, 'SIGUSR1');
    // A moment after each request, the subtitle box is photographed (without waiting: the
    // next line may replace it soon); the pictures are read once the game is done.
    let seen = 0;
    const shots = [];
    while (!events.some((e) => e.event === 'end')) {
      if (Date.now() - startedAt > 600000) throw new Error('the game did not finish its script in 10 minutes');
      const all = s.hostTranslations();
      for (; subtitle && seen < all.length; seen++) {
        const { x, y, w, h } = subtitle.rect;
        const request = String(all[seen].body?.text ?? '');
        // Twice: on a busy machine the answer can take a while to be drawn.
        for (const delay of subtitle.delaysMs ?? [1000, 2200]) {
          const png = path.join(s.dir, `subtitle-${seen}-${delay}.png`);
          shots.push(sleep(delay)
            .then(() => execAsync('import', ['-window', 'root', '-crop', `${w}x${h}+${x}+${y}`, png], s.env))
            .then(() => ({ request, at: Date.now(), png })));
        }
      }
      await sleep(100);
    }
    for (const shot of await Promise.all(shots)) result.subtitles.push({ request: shot.request, at: shot.at, read: readPicture(shot.png) });
    // The last entry's request may still be on its way.
    await sleep(4000);
    s.screenshot('realtime-typing-end.png');
  });
  // Game times are its own monotonic clock; the smallest gap between a report's time and when
  // it was received maps them onto the wall clock the backend records in.
  let offset = Infinity;
  for (const e of events) if (typeof e.t === 'number') offset = Math.min(offset, e.received - e.t);
  for (const e of events) e.at = typeof e.t === 'number' ? e.t + offset : e.received;
  result.requests = s.hostTranslations().map((r) => ({ at: Date.parse(r.at), text: String(r.body?.text ?? '') }));
  result.failed = failed;
  return result;
}

export function describeEntry(e) {
  return `pass ${e.pass} entry ${e.entry} (${e.cps} chars/s) ${JSON.stringify(e.text)}`;
}
