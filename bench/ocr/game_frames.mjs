// What the frame generators of real games share: running tools, an Xvfb of their own, a
// private system locale for a language, gettext catalogues, looking at and cropping the
// screen, and the corpus index they write.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function run(cmd, args, opts = {}) {
  const r = spawnSync(cmd, args, { encoding: 'utf8', maxBuffer: 64 << 20, ...opts });
  if (r.status !== 0) throw new Error(`${cmd} ${args.join(' ')}: ${r.stderr || r.status}`);
  return r.stdout;
}

// An Xvfb on a display number the server picks itself, so that nothing else's is touched.
export async function startXvfb(width, height) {
  const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = await new Promise((done, fail) => {
    let got = '';
    x.stdio[3].on('data', (d) => {
      got += d;
      if (got.includes('\n')) done(`:${got.trim()}`);
    });
    x.on('exit', () => fail(new Error('Xvfb did not start')));
  });
  return { x, display };
}

// Games use their catalogues only under a locale the system knows: one of our own in `work`.
export function privateLocale(work, locale) {
  const dir = join(work, 'locale');
  mkdirSync(dir, { recursive: true });
  run('localedef', ['-i', locale, '-f', 'UTF-8', join(dir, `${locale}.UTF-8`)]);
  return { LOCPATH: dir, LANG: `${locale}.UTF-8`, LC_ALL: `${locale}.UTF-8`, LANGUAGE: locale };
}

// The value of a C string literal's inside, as gettext and Lua write them.
export function unescapeC(s) {
  const named = { n: '\n', t: '\t', r: '\r', a: '\x07', b: '\b', f: '\f', v: '\v' };
  return s.replace(/\\(?:([0-7]{1,3})|x([0-9a-fA-F]{2})|(.))/g, (_, oct, hex, c) =>
    oct ? String.fromCharCode(parseInt(oct, 8)) : hex ? String.fromCharCode(parseInt(hex, 16)) : named[c] ?? c);
}

// msgid to msgstr of a .po text; fuzzy and untranslated entries are left out, so that a
// string the game shows in English is never taken for a translation.
export function parsePo(po) {
  const map = new Map();
  for (const block of po.split(/\n\s*\n/)) {
    if (/^#,.*\bfuzzy\b/m.test(block)) continue;
    const fields = {};
    let field = null;
    for (const line of block.split('\n')) {
      const m = line.match(/^(msgctxt|msgid|msgid_plural|msgstr|msgstr\[0\]) (".*")$/);
      if (m) fields[(field = m[1] === 'msgstr[0]' ? 'msgstr' : m[1])] = unescapeC(m[2].slice(1, -1));
      else if (/^".*"$/.test(line) && field) fields[field] += unescapeC(line.slice(1, -1));
      else field = null;
    }
    if (fields.msgid && fields.msgstr && !('msgid_plural' in fields) && !('msgctxt' in fields)) map.set(fields.msgid, fields.msgstr);
  }
  return map;
}

// The catalogue compiled into a .mo file, empty when there is none.
export function moCatalogue(file) {
  return existsSync(file) ? parsePo(run('msgunfmt', ['--no-wrap', file])) : new Map();
}

export function screenshot(env, file) {
  run('import', ['-window', 'root', file], { env });
}

// The colour of one pixel of a picture.
export function pixel(file, x, y) {
  const m = run('convert', [file, '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-']).match(/\((\d+),(\d+),(\d+)/);
  return m ? m.slice(1, 4).map(Number) : [0, 0, 0];
}

export function crop(file, { x, y, w, h }, out) {
  run('convert', [file, '-crop', `${w}x${h}+${x}+${y}`, '+repage', out]);
}

// A frame kept twice, as players mark it: the text alone and the whole panel, whose truth has
// the speaker's name (or the heading) above the text when the panel shows one.
export function keepFrame(shot, out, rows, { set, lang, n, text, panel, body, name, source, ...extra }) {
  for (const [style, c] of [['text', text], ['panel', panel]]) {
    const image = `${lang}-${n}-${style}.png`;
    crop(shot, c, join(out, image));
    const named = style === 'panel' && name;
    rows.push({ set, image, lang, style, ...extra, text: named ? `${name}\n${body}` : body, ...(named ? { name } : {}), source });
  }
}

export async function waitFor(pred, ms, what, step = 300) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await pred();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(step);
  }
}

export function writeIndex(out, rows) {
  writeFileSync(join(out, 'corpus.jsonl'), rows.map((r) => JSON.stringify(r)).join('\n') + '\n');
}

export function readIndex(dir, corpus) {
  return readFileSync(join(dir, 'corpus.jsonl'), 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((l) => JSON.parse(l))
    .map((p) => ({ ...p, corpus, path: join(dir, p.image) }));
}

// The command line of a frame generator: `node GENERATOR.mjs OUTDIR [--per-lang N]`.
export function mainOf(metaUrl, capture) {
  if (!process.argv[1] || resolve(process.argv[1]) !== fileURLToPath(metaUrl)) return;
  const args = process.argv.slice(2);
  if (!args[0]) {
    console.error(`usage: ${basename(process.argv[1])} OUTDIR [--per-lang N]`);
    process.exit(2);
  }
  const i = args.indexOf('--per-lang');
  capture(resolve(args[0]), i > 0 ? { perLang: Number(args[i + 1]) } : {})
    .then((rows) => console.log(`${rows.length} frames in ${args[0]}`))
    .catch((e) => {
      console.error(e.message);
      process.exit(1);
    });
}
