#!/usr/bin/env node
// Captures frames of a second real game for the OCR benchmark: story messages of Widelands'
// campaign scenarios and the message boxes of its tutorials (as Debian installs them), in
// each language whose catalogues translate them, played under its own Xvfb. A copy of each
// scenario keeps its own script up to where its texts are loaded, then shows the chosen
// messages one after the other in a box of one size and place, and each is captured from
// the game's window and the OK button clicked.
//
// A story message shows the speaker's portrait with the speech beside it and, often, a
// heading in the speaker's colour above; a tutorial message a heading above its text, small
// icons floated into it. Each frame is cropped twice, as players mark it: the text alone
// ("text": the speech beside the portrait, or the tutorial's text below its heading) and the
// whole message ("panel": heading, portrait and text). The truth is the scenario's own
// strings through the game's translation catalogues; a message is taken for a language only
// when its catalogue translates every string of it.
//
//   node bench/ocr/widelands_frames.mjs OUTDIR [--per-lang N]
//
// writes OUTDIR/LANG-NN-CROP.png and OUTDIR/corpus.jsonl: {"set": "widelands", "image",
// "lang", "style" ("text" or "panel"), "layout" ("speech" or "tutorial"), "text", "name"
// (the heading, panel only), "source"}.
import { spawn } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { crop, keepFrame, mainOf, moCatalogue, pixel, privateLocale, run, screenshot, sleep, startXvfb, waitFor, writeIndex } from './game_frames.mjs';

export const WIDELANDS = '/usr/games/widelands';
export const DATA = '/usr/share/games/widelands/data';
// Story campaigns first, then the tutorials; a language takes messages in this order.
const SCENARIOS = ['bar01.wmf', 'emp01.wmf', 'atl01.wmf', 'fri01.wmf', 'bar02.wmf', 'emp02.wmf',
  'tutorial01_basic_control.wmf', 'tutorial02_warfare.wmf', 'tutorial03_seafaring.wmf', 'tutorial04_economy.wmf'];
// The benchmark's tags and the game's catalogue and system locale for each. The zh_TW
// catalogues translate no message's text (only some titles), so Traditional Chinese has none.
export const LANGUAGES = {
  en: { catalogue: null, locale: null },
  ja: { catalogue: 'ja', locale: 'ja_JP' },
  ko: { catalogue: 'ko', locale: 'ko_KR' },
  'zh-Hans': { catalogue: 'zh_CN', locale: 'zh_CN' },
};
export const WIDTH = 1280, HEIGHT = 800;
// The box every message is shown in, and where its parts then are on the screen.
export const BOX = { w: 450, h: 420, posx: 415, posy: 190 };
export const BODY = { x: 436, y: 212, w: 446, h: 384 };
export const HEADING_H = 45;  // a heading's line with the gaps the game puts around it
// The campaigns' portraits are all 128 by 256 pixels.
export const PORTRAIT_X = 441, PORTRAIT_W = 128, PORTRAIT_H = 256, PORTRAIT_GAP = 2;
export const OK = { x: 657, y: 613 };

// The strings of a Lua file's message tables and how each body is built, for the bodies of
// the two kinds the game's campaigns use: speech(portrait, colour, heading, paragraphs
// joined by paragraph dividers) through a speaker's function, and a tutorial's h1 heading
// followed by paragraphs and paragraphs with an icon. Any other body (lists, objectives,
// formatted values) is left out, since its shown text is not the strings alone.
export function luaMessages(lua) {
  const speakers = new Map();
  for (const m of lua.matchAll(/function (\w+)\(title, text\)\s*return speech\("([^"]+)", "(\w+)", title, text\)/g))
    speakers.set(m[1], { portrait: m[2], colour: m[3] });
  const out = [];
  for (const m of lua.matchAll(/^(\w+) = \{\n([\s\S]*?)^\}/gm)) {
    const [, name, block] = m;
    const at = block.search(/^\s*body\s*=/m);
    if (at < 0) continue;
    const tokens = luaTokens(block.slice(block.indexOf('=', at) + 1));
    if (!tokens) continue;
    const body = expression(tokens);
    if (!body) continue;
    const parsed = speechBody(body, speakers) ?? tutorialBody(body);
    if (parsed) out.push({ name, ...parsed });
  }
  return out;
}

function luaTokens(text) {
  const tokens = [];
  let i = 0;
  const str = () => {
    if (text.startsWith('[[', i)) {
      const e = text.indexOf(']]', i + 2);
      const v = text.slice(i + 2, e);
      i = e + 2;
      return v;
    }
    const q = text[i];
    let j = i + 1, v = '';
    for (; text[j] !== q; ++j) v += text[j] === '\\' ? text[++j] : text[j];
    i = j + 1;
    return v;
  };
  while (i < text.length) {
    const c = text[i];
    if (/\s/.test(c)) ++i;
    else if (text.startsWith('--', i)) i = text.indexOf('\n', i) < 0 ? text.length : text.indexOf('\n', i);
    else if (/^_\s*\(\s*(?:"|\[\[)/.test(text.slice(i, i + 6))) {
      i = text.indexOf(text.slice(i).match(/["[]/)[0], i);
      // Pieces joined inside the call are one message, as the catalogue holds it.
      let v = str();
      for (let m; (m = text.slice(i).match(/^\s*\.\.\s*(?="|'|\[\[)/)); ) {
        i += m[0].length;
        v += str();
      }
      tokens.push({ t: 'S', v });
      i = text.indexOf(')', i) + 1;
    } else if (c === '"' || c === "'" || text.startsWith('[[', i)) tokens.push({ t: 'lit', v: str() });
    else if (text.startsWith('..', i)) tokens.push({ t: '..' }), (i += 2);
    else if ('(),'.includes(c)) tokens.push({ t: c }), ++i;
    else if (/[A-Za-z_]/.test(c)) {
      const id = text.slice(i).match(/^[A-Za-z_][\w.:]*/)[0];
      tokens.push({ t: 'id', v: id });
      i += id.length;
    } else tokens.push({ t: c }), ++i;
  }
  return tokens;
}

// The tokens of the body's value: up to the first comma outside brackets.
function expression(tokens) {
  let depth = 0;
  for (let i = 0; i < tokens.length; ++i) {
    const t = tokens[i].t;
    if (t === '(') ++depth;
    else if (t === ')') --depth;
    if (depth < 0 || (depth === 0 && t === ',')) return tokens.slice(0, i);
  }
  return depth === 0 ? tokens : null;
}

const is = (tok, t, v) => tok && tok.t === t && (v === undefined || tok.v === v);

function speechBody(tokens, speakers) {
  const who = tokens[0]?.t === 'id' && speakers.get(tokens[0].v);
  if (!who || !is(tokens[1], '(') || !is(tokens.at(-1), ')')) return null;
  const heading = tokens[2];
  if (!(is(heading, 'S') || is(heading, 'lit', '')) || !is(tokens[3], ',')) return null;
  const paragraphs = [];
  for (let i = 4; i < tokens.length - 1; ) {
    if (!is(tokens[i], 'S')) return null;
    paragraphs.push(tokens[i].v);
    i += 1;
    if (i === tokens.length - 1) break;
    if (!(is(tokens[i], '..') && is(tokens[i + 1], 'id', 'paragraphdivider') && is(tokens[i + 2], '(') && is(tokens[i + 3], ')') && is(tokens[i + 4], '..')))
      return null;
    i += 5;
  }
  if (!paragraphs.length) return null;
  return { layout: 'speech', ...who, heading: heading.v, paragraphs };
}

function tutorialBody(tokens) {
  let list = tokens;
  if (is(list[0], '(') && is(list.at(-1), ')')) list = list.slice(1, -1);
  const items = [];
  for (let i = 0; i < list.length; ) {
    const f = list[i];
    if (is(f, 'id', 'h1') || is(f, 'id', 'p')) {
      if (!(is(list[i + 1], '(') && is(list[i + 2], 'S') && is(list[i + 3], ')'))) return null;
      items.push({ kind: f.v, text: list[i + 2].v });
      i += 4;
    } else if (is(f, 'id', 'li_image')) {
      if (!(is(list[i + 1], '(') && is(list[i + 2], 'lit') && is(list[i + 3], ',') && is(list[i + 4], 'S') && is(list[i + 5], ')'))) return null;
      items.push({ kind: 'li_image', text: list[i + 4].v, icon: list[i + 2].v });
      i += 6;
    } else return null;
    if (i < list.length && !is(list[i++], '..')) return null;
  }
  if (items.length < 2 || items[0].kind !== 'h1' || items.slice(1).some((x) => x.kind === 'h1')) return null;
  return { layout: 'tutorial', heading: items[0].text, paragraphs: items.slice(1).map((x) => x.text) };
}

// Whether the text fits beside the portrait (or in the box) without wrapping below it or
// scrolling, from the widths of its characters in the game's font at its size.
function fits(layout, paragraphs) {
  const width = layout === 'speech' ? BODY.x + BODY.w - (PORTRAIT_X + PORTRAIT_W + PORTRAIT_GAP) - 12 : BODY.w - 20;
  const wide = (c) => /[\u1100-\u11ff\u2e80-\u9fff\uac00-\ud7af\uff00-\uffef]/u.test(c);
  let lines = 0;
  for (const p of paragraphs) lines += Math.ceil([...p].reduce((w, c) => w + (wide(c) ? 13.5 : 6.8), 0) / width) || 1;
  const height = lines * 18 + paragraphs.length * 6;
  return layout === 'speech' ? height <= 240 : height <= BODY.h - HEADING_H - 20;
}

// A few scenarios of each kind, messages taken from them in turn, so that the frames show
// several speakers, portraits and tutorial boxes without starting the game for each.
export function chooseMessages(cat, perLang) {
  const game = cat ? moCatalogue(join(DATA, 'locale', cat, 'LC_MESSAGES', 'widelands.mo')) : new Map();
  const quotes = cat ? game.get('“%s”') : '“%s”';
  if (!quotes) return [];
  const groups = { speech: [], tutorial: [] };
  for (const scenario of SCENARIOS) {
    const texts = join(DATA, 'campaigns', scenario, 'scripting', 'texts.lua');
    if (!existsSync(texts)) continue;
    const tr = cat ? moCatalogue(join(DATA, 'locale', cat, 'LC_MESSAGES', `scenario_${scenario}.mo`)) : null;
    const t = (s) => (tr ? tr.get(s) : s);
    const found = { speech: [], tutorial: [] };
    for (const m of luaMessages(readFileSync(texts, 'utf8'))) {
      const strings = [m.heading, ...m.paragraphs].filter(Boolean);
      if (!strings.every((s) => t(s) && !/[<%]/.test(t(s)))) continue;
      const heading = m.heading ? t(m.heading) : '';
      const paragraphs = m.paragraphs.map(t);
      if (!fits(m.layout, paragraphs)) continue;
      const body = m.layout === 'speech' ? quotes.replace('%s', paragraphs.join('\n')) : paragraphs.join('\n');
      found[m.layout].push({ scenario, name: m.name, layout: m.layout, heading, body, source: `campaigns/${scenario}/scripting/texts.lua ${m.name}` });
    }
    for (const k of Object.keys(found)) if (found[k].length && groups[k].length < 2) groups[k].push(found[k]);
  }
  const lists = [...groups.speech, ...groups.tutorial];
  const chosen = [];
  for (let i = 0; chosen.length < perLang && lists.some((l) => i < l.length); ++i)
    for (const l of lists) if (i < l.length && chosen.length < perLang) chosen.push(l[i]);
  return chosen;
}

// The scenario's own script without its mission (and with its starting conditions, so that
// the map behind the box is seen), then the chosen messages, `gapMs` of game time apart.
export function driverScript(scenarioDir, names, gapMs = 4000) {
  const init = readFileSync(join(scenarioDir, 'scripting', 'init.lua'), 'utf8').split('\n');
  const head = init.filter((l) => !l.includes('mission_thread.lua'));
  if (existsSync(join(scenarioDir, 'scripting', 'starting_conditions.lua')) && !head.some((l) => l.includes('starting_conditions')))
    head.push('include "map:scripting/starting_conditions.lua"');
  return `${head.join('\n')}
run(function()
  sleep(1000)
  for _, name in ipairs({${names.map((n) => JSON.stringify(n)).join(', ')}}) do
    local m = _G[name]
    campaign_message_box({title = m.title, body = m.body, w = ${BOX.w}, h = ${BOX.h}, posx = ${BOX.posx}, posy = ${BOX.posy}, show_instantly = true})
    sleep(${gapMs})
  end
end)
`;
}

// The box is up when its OK button's green plate and the wood above it are where the crops
// expect them, in a picture of the game's screen or window.
export function boxIn(shot) {
  const [br, bg, bb] = pixel(shot, OK.x - 40, OK.y - 6), [wr, wg, wb] = pixel(shot, OK.x - 20, OK.y - 30);
  return bg > br && bg > bb && wr > wg && wg > wb && wr >= 60 && wr <= 130;
}

function boxShown(env, shot) {
  screenshot(env, shot);
  return boxIn(shot);
}

// Speech that ran on below the portrait would be cut from the text crop: yellow text there.
function spillsBelowPortrait(shot, top) {
  const below = { x: PORTRAIT_X, y: top + PORTRAIT_H + 4, w: PORTRAIT_W, h: BODY.y + BODY.h - (top + PORTRAIT_H + 4) };
  crop(shot, below, `${shot}.below.png`);
  const yellow = Number(run('convert', [`${shot}.below.png`, '-fx', 'r>0.7&&g>0.7&&b<0.5', '-format', '%[fx:mean]', 'info:']));
  return yellow > 0.002;
}

// A copy of `scenario` in `work` that shows the messages `names`, and the game's command line
// and environment to play it in the language of catalogue `cat` under system locale `locale`.
export function scenarioCopy(work, scenario, names, { cat = null, locale = null, gapMs = 4000 } = {}) {
  const home = join(work, 'home');
  mkdirSync(home, { recursive: true });
  const dir = join(work, scenario);
  cpSync(join(DATA, 'campaigns', scenario), dir, { recursive: true });
  writeFileSync(join(dir, 'scripting', 'init.lua'), driverScript(dir, names, gapMs));
  const env = { HOME: home, LIBGL_ALWAYS_SOFTWARE: '1', SDL_AUDIODRIVER: 'dummy', ...(locale ? privateLocale(work, locale) : {}) };
  const args = [`--homedir=${join(home, 'widelands')}`, `--scenario=${dir}`, `--xres=${WIDTH}`, `--yres=${HEIGHT}`, `--language=${cat ?? 'en'}`];
  return { args, env };
}

async function playScenario({ scenario, messages, lang, cat, locale, out, rows, counter }) {
  const work = mkdtempSync(join(tmpdir(), 'orlu-widelands-'));
  const { x, display } = await startXvfb(WIDTH, HEIGHT);
  let child;
  try {
    const { args, env: own } = scenarioCopy(work, scenario, messages.map((m) => m.name), { cat, locale });
    const env = { ...process.env, DISPLAY: display, ...own };
    child = spawn(WIDELANDS, args, { env, stdio: ['ignore', 'pipe', 'pipe'], cwd: work });
    let said = '', ended = false;
    for (const s of [child.stdout, child.stderr]) s.on('data', (d) => (said = (said + d).slice(-2000)));
    child.on('exit', () => (ended = true));
    const shot = join(work, 'shot.png');
    const shown = () => {
      if (ended) throw new Error(`Widelands ended before the message: ${said.trim().split('\n').slice(-3).join(' | ')}`);
      return boxShown(env, shot);
    };
    for (const [i, m] of messages.entries()) {
      await waitFor(shown, i === 0 ? 180_000 : 30_000, `message ${m.name} in ${lang}`);
      await sleep(1500);  // the box has faded in
      screenshot(env, shot);
      const top = m.heading ? BODY.y + HEADING_H : BODY.y;
      const speech = m.layout === 'speech';
      if (speech && spillsBelowPortrait(shot, top - 3)) {
        process.stderr.write(`widelands: ${lang} ${m.name} runs on below the portrait; left out\n`);
      } else {
        const n = String(counter.n++).padStart(2, '0');
        const text = speech
          ? { x: PORTRAIT_X + PORTRAIT_W + PORTRAIT_GAP, y: top - 3, w: BODY.x + BODY.w - (PORTRAIT_X + PORTRAIT_W + PORTRAIT_GAP), h: BODY.y + BODY.h - (top - 3) }
          : { x: BODY.x, y: top - 3, w: BODY.w, h: BODY.y + BODY.h - (top - 3) };
        keepFrame(shot, out, rows, { set: 'widelands', lang, n, text, panel: BODY, layout: m.layout, body: m.body, name: m.heading, source: m.source });
      }
      run('xdotool', ['mousemove', String(OK.x), String(OK.y), 'click', '1'], { env });
      await waitFor(() => !shown(), 10_000, `message ${m.name} to close`);
    }
  } finally {
    child?.kill('SIGKILL');
    x.kill('SIGTERM');
    rmSync(work, { recursive: true, force: true });
  }
}

export async function captureWidelandsFrames(out, { perLang = 8 } = {}) {
  if (!existsSync(WIDELANDS) || !existsSync(join(DATA, 'campaigns'))) throw new Error('no Widelands');
  mkdirSync(out, { recursive: true });
  const rows = [];
  for (const [lang, { catalogue: cat, locale }] of Object.entries(LANGUAGES)) {
    const chosen = chooseMessages(cat, perLang);
    process.stderr.write(`widelands frames: ${lang}, ${chosen.length} messages\n`);
    const counter = { n: 0 };
    // A scenario the game will not play is left out; the others' frames are kept.
    for (const scenario of [...new Set(chosen.map((m) => m.scenario))]) {
      try {
        await playScenario({ scenario, messages: chosen.filter((m) => m.scenario === scenario), lang, cat, locale, out, rows, counter });
      } catch (e) {
        process.stderr.write(`widelands: ${scenario} in ${lang} left out: ${e.message}\n`);
      }
    }
  }
  writeIndex(out, rows);
  return rows;
}

mainOf(import.meta.url, captureWidelandsFrames);
