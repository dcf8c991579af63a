#!/usr/bin/env node
// Captures frames of a second real game for the OCR benchmark: the opening story message of
// a Widelands campaign scenario (as Debian installs it), in each language the game has a
// catalogue for, played under its own Xvfb. The message box shows the speaker's portrait
// with the speech beside it and a heading in the speaker's colour above; each frame is
// cropped twice, as players mark it: the speech beside the portrait alone ("text"), and the
// whole message (heading, portrait and speech: "panel"). The truth is taken from the
// scenario's own script and the game's translation catalogues.
//
//   node bench/ocr/widelands_frames.mjs OUTDIR
//
// writes OUTDIR/LANG-CROP.png and OUTDIR/corpus.jsonl: {"set": "widelands", "image", "lang",
// "style" ("text" or "panel"), "text", "name" (panel only), "source"}.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startXvfb } from './renpy_frames.mjs';

export const WIDELANDS = '/usr/games/widelands';
export const DATA = '/usr/share/games/widelands/data';
const SCENARIO = 'bar01.wmf';
// The benchmark's tags and the game's catalogue and system locale for each.
const LANGUAGES = {
  en: { catalogue: null, locale: null },
  ja: { catalogue: 'ja', locale: 'ja_JP' },
  ko: { catalogue: 'ko', locale: 'ko_KR' },
  'zh-Hans': { catalogue: 'zh_CN', locale: 'zh_CN' },
  'zh-Hant': { catalogue: 'zh_TW', locale: 'zh_TW' },
};
const WIDTH = 1280, HEIGHT = 800;
// Where the game puts its centred opening message at that size.
const CROPS = {
  text: { x: 550, y: 247, w: 322, h: 255 },
  panel: { x: 398, y: 205, w: 484, h: 330 },
};

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function run(cmd, args, opts = {}) {
  const r = spawnSync(cmd, args, { encoding: 'utf8', maxBuffer: 64 << 20, ...opts });
  if (r.status !== 0) throw new Error(`${cmd} ${args.join(' ')}: ${r.stderr || r.status}`);
  return r.stdout;
}

// msgid to msgstr of a compiled catalogue.
function catalogue(lang, domain) {
  const file = join(DATA, 'locale', lang, 'LC_MESSAGES', `${domain}.mo`);
  const map = new Map();
  if (!existsSync(file)) return map;
  const po = run('msgunfmt', ['--no-wrap', file]);
  const unquote = (s) => JSON.parse(s);
  let id = null;
  for (const line of po.split('\n')) {
    const m = line.match(/^(msgid|msgstr) (".*")$/);
    if (!m) continue;
    if (m[1] === 'msgid') id = unquote(m[2]);
    else if (id !== null) map.set(id, unquote(m[2])), (id = null);
  }
  return map;
}

// The opening message's heading and paragraphs, as the scenario's script writes them.
export function openingMessage() {
  const lua = readFileSync(join(DATA, 'campaigns', SCENARIO, 'scripting', 'texts.lua'), 'utf8');
  const block = lua.slice(lua.indexOf('briefing_msg_01 = {'), lua.indexOf('briefing_msg_02 = {'));
  const strings = [...block.matchAll(/_\((?:"((?:[^"\\]|\\.)*)"|\[\[([\s\S]*?)\]\])\)/g)].map((m) => m[1] ?? m[2]);
  // The window title, the heading, then the speech's paragraphs.
  return { heading: strings[1], paragraphs: strings.slice(2) };
}

// The message is up when its OK button's green plate and the wood above it are where the
// crops expect them.
function messageShown(env, shot) {
  run('import', ['-window', 'root', shot], { env });
  const at = (x, y) => {
    const m = run('convert', [shot, '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-']).match(/\((\d+),(\d+),(\d+)/);
    return m ? m.slice(1, 4).map(Number) : [0, 0, 0];
  };
  const [br, bg, bb] = at(600, 580), [wr, wg, wb] = at(638, 553);
  return bg > br && bg > bb && wr > wg && wg > wb && wr >= 60 && wr <= 130;
}

async function playLanguage(lang, { catalogue: cat, locale }, out, rows) {
  const work = mkdtempSync(join(tmpdir(), 'orlu-widelands-'));
  const { x, display } = await startXvfb(WIDTH, HEIGHT);
  try {
    const home = join(work, 'home');
    mkdirSync(join(home, '.local', 'share', 'widelands'), { recursive: true });
    const env = { ...process.env, DISPLAY: display, HOME: home, LIBGL_ALWAYS_SOFTWARE: '1', SDL_AUDIODRIVER: 'dummy' };
    const args = [`--homedir=${join(home, '.local', 'share', 'widelands')}`, `--scenario=${join(DATA, 'campaigns', SCENARIO)}`,
      `--xres=${WIDTH}`, `--yres=${HEIGHT}`];
    if (locale) {
      // The game's catalogues are used only under a locale the system knows: one of our own.
      const loc = join(work, 'locale');
      mkdirSync(loc);
      run('localedef', ['-i', locale, '-f', 'UTF-8', join(loc, `${locale}.UTF-8`)]);
      Object.assign(env, { LOCPATH: loc, LANG: `${locale}.UTF-8`, LC_ALL: `${locale}.UTF-8` });
      args.push(`--language=${cat}`);
    } else {
      args.push('--language=en');
    }
    const child = spawn(WIDELANDS, args, { env, stdio: 'ignore', cwd: work });
    try {
      const shot = join(work, 'shot.png');
      const end = Date.now() + 180_000;
      while (!messageShown(env, shot)) {
        if (Date.now() > end) throw new Error(`no opening message in ${lang}`);
        await sleep(2000);
      }
      await sleep(1500);  // the window has faded in
      run('import', ['-window', 'root', shot], { env });
      const { heading, paragraphs } = openingMessage();
      const scenario = cat ? catalogue(cat, `scenario_${SCENARIO}`) : new Map();
      const game = cat ? catalogue(cat, 'widelands') : new Map();
      const tr = (map, s) => map.get(s) || s;
      const name = tr(scenario, heading);
      const speech = tr(game, '“%s”').replace('%s', paragraphs.map((p) => tr(scenario, p)).join('\n'));
      for (const [style, c] of Object.entries(CROPS)) {
        const image = `${lang}-${style}.png`;
        run('convert', [shot, '-crop', `${c.w}x${c.h}+${c.x}+${c.y}`, '+repage', join(out, image)]);
        rows.push({
          set: 'widelands',
          image,
          lang,
          style,
          text: style === 'panel' ? `${name}\n${speech}` : speech,
          ...(style === 'panel' ? { name } : {}),
          source: `campaigns/${SCENARIO}/scripting/texts.lua briefing_msg_01`,
        });
      }
    } finally {
      child.kill('SIGKILL');
    }
  } finally {
    x.kill('SIGTERM');
    rmSync(work, { recursive: true, force: true });
  }
}

export async function captureWidelandsFrames(out) {
  if (!existsSync(WIDELANDS) || !existsSync(join(DATA, 'campaigns', SCENARIO))) throw new Error('no Widelands');
  mkdirSync(out, { recursive: true });
  const rows = [];
  for (const [lang, how] of Object.entries(LANGUAGES)) {
    process.stderr.write(`widelands frames: ${lang}\n`);
    await playLanguage(lang, how, out, rows);
  }
  writeFileSync(join(out, 'corpus.jsonl'), rows.map((r) => JSON.stringify(r)).join('\n') + '\n');
  return rows;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const out = process.argv[2];
  if (!out) {
    console.error('usage: widelands_frames.mjs OUTDIR');
    process.exit(2);
  }
  captureWidelandsFrames(resolve(out))
    .then((rows) => console.log(`${rows.length} frames in ${out}`))
    .catch((e) => {
      console.error(e.message);
      process.exit(1);
    });
}
