#!/usr/bin/env node
// Checks the import direction of the pages: a module imports only its own layer and the
// layers below it, the two windows never import each other, and nothing that ships
// imports test code. Tests may reach across layers to wire what they test.
//
//   node tools/check_web_layers.mjs [WEB_DIR]
//
// Prints one line per offending import and exits 1 when there is any.
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, normalize, relative, sep } from 'node:path';

// The main window's folders, lowest first. A folder may import its own layer and every
// layer below; `main.tsx` is the entry and sits with the frame.
const MAIN_LAYERS = [
  ['core', 'components'],
  ['account'],
  ['glossary', 'learning', 'settings', 'pages'],
  ['app', 'main.tsx'],
];
// What each window's top folder may import besides itself.
const WINDOWS = { shared: [], overlay: ['shared'], main: ['shared'] };
const SOURCE = /\.(ts|tsx|mjs)$/;
const TEST = /(\.test\.|\.testcases\.)|(^|\/)testing\//;
const IMPORT = /(?:\bfrom\s*|\bimport\s*\(\s*|\bimport\s+)['"](\.{1,2}\/[^'"]+)['"]/g;

const layerOf = new Map(MAIN_LAYERS.flatMap((folders, level) => folders.map((f) => [f, level])));

function* files(dir) {
  for (const name of readdirSync(dir).sort()) {
    if (name === 'node_modules' || name.startsWith('dist')) continue;
    const path = join(dir, name);
    if (statSync(path).isDirectory()) yield* files(path);
    else if (SOURCE.test(name)) yield path;
  }
}

// Where an import lands, as a path inside WEB_DIR with forward slashes.
const target = (webDir, file, spec) => relative(webDir, normalize(join(dirname(file), spec))).split(sep).join('/');

// The layer of a path inside web/main: its first folder, or the entry file itself.
const mainLayer = (inMain) => layerOf.get(inMain.split('/')[0]);

function check(webDir) {
  const problems = [];
  for (const top of Object.keys(WINDOWS)) {
    const root = join(webDir, top);
    if (!existsSync(root)) continue;
    for (const file of files(root)) {
      const path = relative(webDir, file).split(sep).join('/');
      const isTest = TEST.test(path);
      const inMain = top === 'main' ? path.slice('main/'.length) : null;
      const level = inMain === null ? undefined : mainLayer(inMain);
      if (inMain !== null && !isTest && level === undefined) {
        problems.push(`${path}: not in any layer (add its folder to the table in tools/check_web_layers.mjs)`);
        continue;
      }
      const text = readFileSync(file, 'utf8');
      for (const m of text.matchAll(IMPORT)) {
        const to = target(webDir, file, m[1]);
        const line = text.slice(0, m.index).split('\n').length;
        const where = `${path}:${line}: imports "${m[1]}"`;
        if (isTest) continue;
        const toTop = to.split('/')[0];
        if (toTop !== top && !WINDOWS[top].includes(toTop)) {
          problems.push(`${where}, which is in ${toTop}/: ${top}/ may use only ${[top, ...WINDOWS[top]].join(', ')}`);
          continue;
        }
        if (TEST.test(to)) {
          problems.push(`${where}: test code, which nothing that ships imports`);
          continue;
        }
        if (inMain === null || toTop !== 'main') continue;
        const toLevel = mainLayer(to.slice('main/'.length));
        if (toLevel !== undefined && toLevel > level) {
          problems.push(`${where}: ${to.split('/')[1]} (layer ${toLevel}) lies above ${inMain.split('/')[0]} (layer ${level})`);
        }
      }
    }
  }
  return problems;
}

const webDir = process.argv[2] ?? new URL('../web', import.meta.url).pathname;
const problems = check(webDir);
for (const p of problems) console.log(p);
if (problems.length) {
  console.log(`${problems.length} import(s) run against the layers`);
  process.exit(1);
}
console.log('web layering holds');
