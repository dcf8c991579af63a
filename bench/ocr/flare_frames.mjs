#!/usr/bin/env node
// Captures frames of Flare's NPC dialogue for the OCR benchmark (the Empyrean campaign as
// Debian installs it), in each language whose catalogue translates the lines, under its own
// Xvfb. Flare is data driven: a small mod of our own puts the hero on the campaign's first
// map beside a talker made of one of the campaign's NPCs (its name, portrait and some of its
// own lines) and opens the talk on loading a save of our own; each line is captured from the
// game's window and the dialogue's arrow clicked for the next.
//
// The dialogue shows the NPC's portrait above a translucent box over the map, the name on the
// box's first line and the line below it. Each frame is cropped twice: the line alone ("text")
// and the whole dialogue, portrait, name and line ("panel"). The truth is the NPC file's line
// through the campaign's catalogue (languages/data.LANG.po); a line is taken for a language
// only when that catalogue translates it and the NPC's name.
//
//   node bench/ocr/flare_frames.mjs OUTDIR [--per-lang N]
//
// writes OUTDIR/LANG-NN-CROP.png and OUTDIR/corpus.jsonl: {"set": "flare", "image", "lang",
// "style" ("text" or "panel"), "text", "name" (panel only), "source"}.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { keepFrame, mainOf, parsePo, pixel, run, screenshot, sleep, startXvfb, waitFor, writeIndex } from './game_frames.mjs';

export const FLARE = '/usr/games/flare';
export const MODS = '/usr/share/games/flare/mods';
const CAMPAIGN = join(MODS, 'empyrean_campaign');
// The benchmark's tags and the game's language for each; the campaign's zh_TW catalogue
// translates none of the NPCs' lines, so Traditional Chinese has none.
const LANGUAGES = { en: 'en', ja: 'ja', ko: 'ko', 'zh-Hans': 'zh' };
const NPCS = ['florin', 'martigan', 'bakat', 'aldwulf', 'udana', 'yora', 'ort'];
const WIDTH = 1280, HEIGHT = 720;
// The dialogue at that size: the box under the portrait, its name line, the arrow beside it.
const BOX = { x: 352, y: 474, w: 576, h: 94 };
const TEXT = { x: 353, y: 493, w: 574, h: 74 };
const PANEL = { x: 350, y: 186, w: 580, h: 384 };
const ARROW = { x: 937, y: 483 };
// Lines the box holds without cutting any: the box shows four under the name.
const MAX_WIDTH_PX = 4 * 540;

// An NPC file's name, portrait, animations and the lines it says itself (not the hero's).
export function npcLines(text) {
  const get = (k) => text.match(new RegExp(`^${k}=(.*)$`, 'm'))?.[1];
  const lines = [...text.matchAll(/^(?:him|her)=(.*)$/gm)].map((m) => m[1]);
  return { name: get('name'), portrait: get('portrait'), animations: get('animations'), lines };
}

function fits(s) {
  const wide = (c) => /[\u1100-\u11ff\u2e80-\u9fff\uac00-\ud7af\uff00-\uffef]/u.test(c);
  return [...s].reduce((w, c) => w + (wide(c) ? 16 : 7.5), 0) <= MAX_WIDTH_PX;
}

export function chooseLines(lang, perLang) {
  const po = lang === 'en' ? null : parsePo(readFileSync(join(CAMPAIGN, 'languages', `data.${lang}.po`), 'utf8'));
  const t = (s) => (po ? po.get(s) : s);
  const talks = [];
  for (const id of NPCS) {
    const file = join(CAMPAIGN, 'npcs', `${id}.txt`);
    if (!existsSync(file)) continue;
    const npc = npcLines(readFileSync(file, 'utf8'));
    if (!npc.portrait || !t(npc.name)) continue;
    // A line of words: not a pause ("...") nor a placeholder the game fills in.
    const lines = npc.lines.filter((l) => t(l) && !/[$<{]/.test(l) && (l.match(/\p{L}/gu) ?? []).length >= 8 && fits(t(l))).slice(0, 3);
    if (lines.length) talks.push({ id, ...npc, lines, shownName: t(npc.name), shown: lines.map(t) });
  }
  // Lines from each NPC in turn up to the count; a talk per NPC that has any.
  const out = [];
  for (let i = 0; out.reduce((n, x) => n + x.lines.length, 0) < perLang && i < 3; ++i)
    for (const talk of talks) {
      if (i >= talk.lines.length || out.reduce((n, x) => n + x.lines.length, 0) >= perLang) continue;
      let o = out.find((x) => x.id === talk.id);
      if (!o) out.push((o = { ...talk, lines: [], shown: [] }));
      o.lines.push(talk.lines[i]);
      o.shown.push(talk.shown[i]);
    }
  return out;
}

// A save on the first map, with the campaign's opening talk already had.
const AVATAR = `name=Meck
permadeath=0
option=male,head_short,images/portraits/male06.png
class=Adept,Exiled
xp=0
build=1,5,1,2
equipped_quantity=1,0,1,0,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0
equipped=7,0,10,0,4,5,6,0,0,0,0,0,0,0,0,0,0,0,0,0
active_equipment_set=1
carried_quantity=5,5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0
carried=2,3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0
spawn=maps/orlu_talk.txt,20,20
actionbar=162,163,0,0,0,0,0,0,0,0,116,122
powers=122,1,42,116
campaign=empyrean_backstory,emp_arrival
engine_version=1.14
questlog_dismissed=1
`;

// The mod: the first map without its events but one that opens the talk on loading, the
// talker, and the font the game's settings name for CJK (Debian ships it as OpenType).
function writeMod(home, talk) {
  const mod = join(home, '.local', 'share', 'flare', 'mods', 'orlu_talk');
  for (const d of ['maps', 'npcs', 'fonts']) mkdirSync(join(mod, d), { recursive: true });
  writeFileSync(join(mod, 'settings.txt'), 'description=talk\nrequires=fantasycore,empyrean_campaign\ngame=flare-game\nversion=1.0\nengine_version_min=1.13.12\n');
  const map = readFileSync(join(CAMPAIGN, 'maps', 'arrival.txt'), 'utf8');
  const tiles = map.slice(0, map.indexOf('\n[event]'));
  writeFileSync(join(mod, 'maps', 'orlu_talk.txt'), `${tiles}\n\n[event]\ntype=event\nlocation=20,20,1,1\nactivate=on_load\nnpc=npcs/orlu_talk.txt\n`);
  writeFileSync(
    join(mod, 'npcs', 'orlu_talk.txt'),
    `name=${talk.name}\nportrait=${talk.portrait}\n${talk.animations ? `animations=${talk.animations}\n` : ''}talker=true\n\n[dialog]\ntopic=Talk\n${talk.lines.map((l) => `him=${l}`).join('\n')}\n`,
  );
  const unifont = '/usr/share/fonts/opentype/unifont/unifont.otf';
  if (existsSync(unifont)) symlinkSync(unifont, join(mod, 'fonts', 'unifont-10.0.06.ttf'));
  const save = join(home, '.local', 'share', 'flare', 'saves', 'empyrean', '1');
  mkdirSync(save, { recursive: true });
  writeFileSync(join(save, 'avatar.txt'), AVATAR);
}

// The box is up when its light frame and dark inside are where the crops expect them.
function boxShown(env, shot) {
  screenshot(env, shot);
  const [fr, fg, fb] = pixel(shot, BOX.x, BOX.y + 46), [ir, ig, ib] = pixel(shot, BOX.x + 48, BOX.y + 81);
  return fr > 140 && fr > fb + 40 && ir + ig + ib < 150;
}

async function playTalk({ talk, lang, flareLang, out, rows, counter }) {
  const work = mkdtempSync(join(tmpdir(), 'orlu-flare-'));
  const { x, display } = await startXvfb(WIDTH, HEIGHT);
  let child;
  try {
    const home = join(work, 'home');
    mkdirSync(join(home, '.config', 'flare'), { recursive: true });
    writeFileSync(
      join(home, '.config', 'flare', 'settings.txt'),
      `move_type_dimissed=1\nfullscreen=0\nresolution_w=${WIDTH}\nresolution_h=${HEIGHT}\nlanguage=${flareLang}\nmouse_move=0\nsubtitles=0\n`,
    );
    writeMod(home, talk);
    const env = { ...process.env, DISPLAY: display, HOME: home, LIBGL_ALWAYS_SOFTWARE: '1', SDL_AUDIODRIVER: 'dummy' };
    child = spawn(FLARE, ['--no-audio', '--mods=fantasycore,empyrean_campaign,orlu_talk', '--load-slot=1'], { env, stdio: 'ignore', cwd: work });
    const shot = join(work, 'shot.png');
    await waitFor(() => boxShown(env, shot), 90_000, `${talk.id}'s talk in ${lang}`);
    // The game draws its own pointer: out of the way of the dialogue.
    run('xdotool', ['mousemove', String(WIDTH - 10), String(HEIGHT - 10)], { env });
    for (const [i, line] of talk.lines.entries()) {
      await sleep(i === 0 ? 1500 : 800);
      screenshot(env, shot);
      const n = String(counter.n++).padStart(2, '0');
      keepFrame(shot, out, rows, {
        set: 'flare',
        lang,
        n,
        text: TEXT,
        panel: PANEL,
        body: talk.shown[i],
        name: talk.shownName,
        source: `empyrean_campaign/npcs/${talk.id}.txt: ${line.slice(0, 40)}`,
      });
      run('xdotool', ['mousemove', String(ARROW.x), String(ARROW.y), 'click', '1'], { env });
    }
  } finally {
    child?.kill('SIGKILL');
    x.kill('SIGTERM');
    rmSync(work, { recursive: true, force: true });
  }
}

export async function captureFlareFrames(out, { perLang = 9 } = {}) {
  if (!existsSync(FLARE) || !existsSync(CAMPAIGN)) throw new Error('no Flare');
  mkdirSync(out, { recursive: true });
  const rows = [];
  for (const [lang, flareLang] of Object.entries(LANGUAGES)) {
    const talks = chooseLines(flareLang, perLang);
    process.stderr.write(`flare frames: ${lang}, ${talks.reduce((n, t) => n + t.lines.length, 0)} lines\n`);
    const counter = { n: 0 };
    for (const talk of talks) await playTalk({ talk, lang, flareLang, out, rows, counter });
  }
  writeIndex(out, rows);
  return rows;
}

mainOf(import.meta.url, captureFlareFrames);
