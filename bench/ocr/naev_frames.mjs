#!/usr/bin/env node
// Captures frames of Naev's dialogue window for the OCR benchmark (Naev as Debian installs
// it), in English and in each language whose catalogue translates the lines, under its own
// Xvfb. The lines are what the spaceport bar's civilians say (events/neutral/npc.lua), which
// the game shows in its message window with the speaker's name as the window's title. A copy
// of the game's data of our own (links to Debian's files) replaces only the new game's start
// event: after the player's first moment in space it shows the chosen lines one after the
// other; the game is started from its main menu with the mouse and keyboard as a player
// would, and each window is captured and its OK button clicked.
//
// Each frame is cropped twice: the text below the title ("text") and the whole window above
// its button, title and text ("panel"). The truth is the event's strings through the game's
// catalogue (gettext/LANG/LC_MESSAGES/naev.mo); the Japanese catalogue translates only the
// menus, so Japanese has no frames.
//
//   node bench/ocr/naev_frames.mjs OUTDIR [--per-lang N]
//
// writes OUTDIR/LANG-NN-CROP.png and OUTDIR/corpus.jsonl: {"set": "naev", "image", "lang",
// "style" ("text" or "panel"), "text", "name" (panel only), "source"}.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { keepFrame, mainOf, moCatalogue, privateLocale, run, screenshot, sleep, startXvfb, unescapeC, waitFor, writeIndex } from './game_frames.mjs';

export const NAEV = '/usr/games/naev';
export const NDATA = '/usr/share/naev/dat';
const NPC = 'events/neutral/npc.lua';
const LANGUAGES = { en: null, ko: 'ko_KR' };
const WIDTH = 1280, HEIGHT = 720;
const FILL = '51,51,51', BORDER = '64,64,64';

// The civilians' lines of the bar event: every translatable string of its lore table.
export function civilianLines(lua) {
  const start = lua.indexOf('msg_lore = {}'), end = lua.indexOf('\nfunction', start);
  const block = lua.slice(start, end);
  return [...block.matchAll(/_\((?:"((?:[^"\\]|\\.)*)"|\[\[([\s\S]*?)\]\])\)/g)].map((m) => (m[1] !== undefined ? unescapeC(m[1]) : m[2]));
}

function chooseLines(locale, perLang) {
  const cat = locale ? moCatalogue(join(NDATA, 'gettext', locale.slice(0, 2), 'LC_MESSAGES', 'naev.mo')) : null;
  const t = (s) => (cat ? cat.get(s) : s);
  const lines = civilianLines(readFileSync(join(NDATA, NPC), 'utf8')).filter((l) => t(l) && !/[%\x07]|\]\]/.test(l) && l.length <= 400);
  const title = (cat && cat.get('Civilian')) || 'Civilian';
  // Spread over the table rather than the first faction's lines only.
  const step = Math.max(1, Math.floor(lines.length / perLang));
  return lines.filter((_, i) => i % step === 0).slice(0, perLang).map((l) => ({ msgid: l, shown: t(l), title }));
}

// Debian's data as links, but for the start event, which shows the lines.
function dataCopy(work, lines) {
  const dat = join(work, 'ndata', 'dat');
  mkdirSync(join(dat, 'events'), { recursive: true });
  for (const f of readdirSync(NDATA)) if (f !== 'events') symlinkSync(join(NDATA, f), join(dat, f));
  for (const f of readdirSync(join(NDATA, 'events'))) if (f !== 'start.lua') symlinkSync(join(NDATA, 'events', f), join(dat, 'events', f));
  const start = readFileSync(join(NDATA, 'events', 'start.lua'), 'utf8');
  const head = start.slice(0, start.indexOf('function create()'));
  const talk = lines.map((l) => `   tk.msg(_("Civilian"), _([[${l.msgid}]]))`).join('\n');
  writeFileSync(
    join(dat, 'events', 'start.lua'),
    `${head}function create()\n   player.pilot():rename( name() )\n   hook.timer(2000, "talk")\nend\n\nfunction talk()\n${talk}\n   evt.finish(true)\nend\n`,
  );
  return dat;
}

// The colours of one column or row of a picture, as "r,g,b" strings.
function strip(file, geometry) {
  return run('convert', [file, '-crop', geometry, '-depth', '8', 'txt:-'])
    .split('\n')
    .slice(1)
    .filter(Boolean)
    .map((l) => l.match(/\((\d+),(\d+),(\d+)/).slice(1, 4).join(','));
}

// The message window is centred and sized to its text: its left border is found along the
// middle row (where the text keeps its margin), its top and bottom along its plain margin.
function windowAt(file) {
  const mid = HEIGHT >> 1;
  const row = strip(file, `${WIDTH >> 1}x1+0+${mid}`);
  const left = row.findIndex((c, i) => c === BORDER && row[i + 1] === FILL && row[i + 2] === FILL);
  if (left < 0) return null;
  const right = WIDTH - 1 - left;
  const column = strip(file, `1x${HEIGHT}+${left + 3}+0`);
  let top = mid, bottom = mid;
  while (top > 0 && column[top] === FILL) --top;
  while (bottom < HEIGHT - 1 && column[bottom] === FILL) ++bottom;
  if (column[top] !== BORDER || column[bottom] !== BORDER) return null;
  return { left, top, right, bottom };
}

async function playLanguage({ lang, locale, lines, out, rows }) {
  const work = mkdtempSync(join(tmpdir(), 'orlu-naev-'));
  const { x, display } = await startXvfb(WIDTH, HEIGHT);
  let child;
  try {
    const dat = dataCopy(work, lines);
    const runtime = join(work, 'runtime');
    mkdirSync(runtime, { mode: 0o700 });
    const env = { ...process.env, DISPLAY: display, HOME: work, XDG_RUNTIME_DIR: runtime, LIBGL_ALWAYS_SOFTWARE: '1', SDL_AUDIODRIVER: 'dummy' };
    if (locale) Object.assign(env, privateLocale(work, locale));
    child = spawn(NAEV, ['-M', '-W', String(WIDTH), '-H', String(HEIGHT), '-d', join(work, 'data'), dat], { env, stdio: ['ignore', 'pipe', 'pipe'], cwd: work });
    let said = '';
    for (const s of [child.stdout, child.stderr]) s.on('data', (d) => (said += d));
    await waitFor(() => said.includes('Reached main menu'), 120_000, `Naev's main menu in ${lang}`);
    const shot = join(work, 'shot.png');
    const click = (px, py) => run('xdotool', ['mousemove', String(px), String(py), 'click', '1'], { env });
    // The welcome window, New Game, the pilot's name, the game's speed, the intro skipped.
    await sleep(1500);
    click(640, 460);
    await sleep(1000);
    click(640, 420);
    await sleep(1500);
    run('xdotool', ['type', '--delay', '50', 'Orlu'], { env });
    run('xdotool', ['key', 'Return'], { env });
    await sleep(1500);
    click(640, 393);
    await sleep(3000);
    run('xdotool', ['key', 'Escape'], { env });
    // The game is on when its status bar is drawn along the bottom.
    const inSpace = () => {
      screenshot(env, shot);
      const [r, g, b] = strip(shot, `1x1+20+690`)[0].split(',').map(Number);
      return r > 110 && Math.abs(r - g) < 8 && Math.abs(r - b) < 8 && windowAt(shot);
    };
    for (const [i, line] of lines.entries()) {
      const w = await waitFor(inSpace, i === 0 ? 60_000 : 10_000, `line ${i} in ${lang}`);
      await sleep(300);
      screenshot(env, shot);
      const n = String(i).padStart(2, '0');
      const panel = { x: w.left + 2, y: w.top + 2, w: w.right - w.left - 3, h: w.bottom - 52 - (w.top + 2) };
      const text = { ...panel, y: w.top + 32, h: panel.y + panel.h - (w.top + 32) };
      keepFrame(shot, out, rows, { set: 'naev', lang, n, text, panel, body: line.shown, name: line.title, source: `${NPC}: ${line.msgid.slice(0, 40)}` });
      click(640, w.bottom - 33);
      await sleep(1000);
    }
  } finally {
    child?.kill('SIGKILL');
    x.kill('SIGTERM');
    rmSync(work, { recursive: true, force: true });
  }
}

export async function captureNaevFrames(out, { perLang = 8 } = {}) {
  if (!existsSync(NAEV) || !existsSync(join(NDATA, NPC))) throw new Error('no Naev');
  mkdirSync(out, { recursive: true });
  const rows = [];
  for (const [lang, locale] of Object.entries(LANGUAGES)) {
    const lines = chooseLines(locale, perLang);
    process.stderr.write(`naev frames: ${lang}, ${lines.length} lines\n`);
    if (lines.length) await playLanguage({ lang, locale, lines, out, rows });
  }
  writeIndex(out, rows);
  return rows;
}

mainOf(import.meta.url, captureNaevFrames);
