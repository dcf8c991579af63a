#!/usr/bin/env node
// Captures frames of a real game's dialogue box for the OCR benchmark: a Ren'Py game (by
// default The Question as Debian installs it) played under its own Xvfb, one language after
// another. Each line the game shows is captured from the game's window as the player would
// mark it (the dialogue box with the speaker's name above the text, over the scene and
// sprites), then the game is clicked on. The truth is taken from the game's own script and
// translation files: a frame whose text is not found there is not kept.
//
//   node bench/ocr/renpy_frames.mjs OUTDIR [--game DIR] [--per-lang N]
//
// writes OUTDIR/LANG-NN.png and OUTDIR/corpus.jsonl, one line per frame: {"set": "renpy",
// "image", "lang", "style" ("narration" or "speech"), "text", "name" (speech only), "source"}.
import { spawn } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { run, sleep, startXvfb, waitFor } from './game_frames.mjs';

const here = dirname(fileURLToPath(import.meta.url));

// The game's translation folder for each tag the benchmark scores; English is its source.
export const RENPY_LANGUAGES = { en: null, ja: 'japanese', ko: 'korean', 'zh-Hans': 'schinese', 'zh-Hant': 'tchinese' };
export const DEFAULT_GAME = '/usr/share/games/renpy/the_question';
export const RENPY = '/usr/games/renpy';
// The game's own size; the box is where its standard screens put it at that size.
const WIDTH = 1280, HEIGHT = 720;
const BOX = { x: 200, y: 536, w: 880, h: 156 };

// The string literals of a Ren'Py file, unescaped, with the line each is on; comments skipped.
export function rpyStrings(text) {
  const out = [];
  text.split('\n').forEach((line, i) => {
    if (line.trimStart().startsWith('#')) return;
    for (const m of line.matchAll(/"((?:[^"\\]|\\.)*)"/g)) {
      const s = m[1].replace(/\\(.)/g, (_, c) => (c === 'n' ? '\n' : c));
      out.push({ s, line: i + 1 });
    }
  });
  return out;
}

// What a line shows, without the text tags that only style it ({i}, {w}, {color=...}).
export function shownText(s) {
  return s.replace(/\{\{/g, '\u0000').replace(/\{[^}]*\}/g, '').replace(/\u0000/g, '{').replace(/\[\[/g, '[');
}

// Where the game's files hold each string a frame shows: the source script for English,
// the translation folder otherwise; names through the translated strings ("old"/"new").
export function truthFiles(game, folder) {
  const dir = folder ? join(game, 'game', 'tl', folder) : join(game, 'game');
  const files = readdirSync(dir).filter((f) => f.endsWith('.rpy'));
  const strings = new Map();
  const names = new Map();
  for (const f of files) {
    const text = readFileSync(join(dir, f), 'utf8');
    const list = rpyStrings(text);
    for (const { s, line } of list) if (!strings.has(s)) strings.set(s, `${folder ? `tl/${folder}/` : ''}${f}:${line}`);
    if (folder) {
      const lines = text.split('\n');
      for (let i = 0; i + 1 < lines.length; ++i) {
        const o = lines[i].match(/^\s*old "((?:[^"\\]|\\.)*)"/), n = lines[i + 1].match(/^\s*new "((?:[^"\\]|\\.)*)"/);
        if (o && n) names.set(o[1], n[1]);
      }
    }
  }
  return { strings, names };
}

// The game's window: the one named top-level window of its size (there is no window manager).
function gameWindow(env) {
  for (const line of run('xwininfo', ['-root', '-children'], { env }).split('\n')) {
    const m = line.match(/^\s*0x[0-9a-f]+ ".*": .* (\d+)x(\d+)\+(-?\d+)\+(-?\d+)/);
    if (m && Number(m[1]) === WIDTH && Number(m[2]) === HEIGHT) return { x: Number(m[3]), y: Number(m[4]) };
  }
  return null;
}

// A copy of the game in `work` with the hook added and no saves of an earlier play.
export function hookedCopy(game, work) {
  const copy = join(work, 'game');
  cpSync(game, copy, { recursive: true });
  rmSync(join(copy, 'game', 'saves'), { recursive: true, force: true });
  cpSync(join(here, 'renpy_hook.rpy'), join(copy, 'game', 'zz_orlu_hook.rpy'));
  return copy;
}

async function playLanguage({ game, lang, folder, perLang, out, display, rows }) {
  const work = mkdtempSync(join(tmpdir(), 'orlu-renpy-'));
  try {
    const copy = hookedCopy(game, work);
    const log = join(work, 'lines.jsonl');
    writeFileSync(log, '');
    const env = {
      ...process.env,
      DISPLAY: display,
      HOME: work,
      LIBGL_ALWAYS_SOFTWARE: '1',
      SDL_AUDIODRIVER: 'dummy',
      ORLU_RENPY_LANGUAGE: folder ?? '',
      ORLU_RENPY_LOG: log,
    };
    const child = spawn(RENPY, [copy], { env, stdio: 'ignore', cwd: work });
    const { strings, names } = truthFiles(game, folder);
    try {
      let seen = 0, kept = 0, narration = 0, window = null;
      while (kept < perLang) {
        const lines = await waitFor(() => {
          const l = readFileSync(log, 'utf8').split('\n').filter(Boolean).map((x) => JSON.parse(x)).filter((x) => x.event === 'show_done');
          return l.length > seen ? l : null;
        }, 120_000, `line ${seen + 1} of ${lang}`, 100);
        const shown = lines[seen++];
        if (!window) window = await waitFor(() => gameWindow(env), 30_000, `the ${WIDTH}x${HEIGHT} game window`, 100);
        // The line is on screen once the game has drawn the frame after its callback; the
        // first one only after the window has come up and shown its first scene.
        await sleep(seen === 1 ? 4000 : 700);
        const source = strings.get(shown.what);
        const name = shown.who == null ? null : folder ? names.get(shown.who) ?? null : shown.who;
        // The opening is all narration; half the frames at most are, so that name lines count.
        const wanted = name ? true : shown.who == null && narration < perLang / 2;
        if (source && wanted) {
          if (!name) ++narration;
          const image = `${lang}-${String(kept).padStart(2, '0')}.png`;
          const crop = `${BOX.w}x${BOX.h}+${window.x + BOX.x}+${window.y + BOX.y}`;
          run('import', ['-window', 'root', '-crop', crop, '+repage', join(out, image)], { env });
          const text = shownText(shown.shown_what);
          rows.push({
            set: 'renpy',
            image,
            lang,
            style: name ? 'speech' : 'narration',
            text: name ? `${shownText(name)}\n${text}` : text,
            ...(name ? { name: shownText(name) } : {}),
            source,
          });
          ++kept;
        }
        run('xdotool', ['mousemove', String(window.x + WIDTH / 2), String(window.y + HEIGHT / 2), 'click', '1'], { env });
      }
    } finally {
      child.kill('SIGKILL');
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

export async function captureRenpyFrames(out, { game = DEFAULT_GAME, perLang = 20 } = {}) {
  if (!existsSync(RENPY) || !existsSync(game)) throw new Error(`no Ren'Py game at ${game}`);
  mkdirSync(out, { recursive: true });
  const { x, display } = await startXvfb(WIDTH + 200, HEIGHT + 200);
  const rows = [];
  try {
    for (const [lang, folder] of Object.entries(RENPY_LANGUAGES)) {
      process.stderr.write(`renpy frames: ${lang}\n`);
      await playLanguage({ game, lang, folder, perLang, out, display, rows });
    }
  } finally {
    x.kill('SIGTERM');
  }
  writeFileSync(join(out, 'corpus.jsonl'), rows.map((r) => JSON.stringify(r)).join('\n') + '\n');
  return rows;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const opt = (name, dflt) => {
    const i = args.indexOf(name);
    return i >= 0 ? args[i + 1] : dflt;
  };
  const out = args.find((a, i) => !a.startsWith('--') && !(i > 0 && args[i - 1].startsWith('--')));
  if (!out) {
    console.error('usage: renpy_frames.mjs OUTDIR [--game DIR] [--per-lang N]');
    process.exit(2);
  }
  captureRenpyFrames(resolve(out), { game: opt('--game', DEFAULT_GAME), perLang: Number(opt('--per-lang', '20')) })
    .then((rows) => console.log(`${rows.length} frames in ${out}`))
    .catch((e) => {
      console.error(e.message);
      process.exit(1);
    });
}
