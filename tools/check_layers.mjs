#!/usr/bin/env node
// Checks that every host source file includes only its own layer and the layers below it,
// and that nothing but the composition root (src/main.cpp) names a concrete platform or
// shell implementation outside that implementation itself.
//
//   node tools/check_layers.mjs [SRC_DIR]
//
// Prints one line per offending include and exits 1 when there is any.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative, sep } from 'node:path';

// Lowest first. A folder may include its own layer and every layer below.
const LAYERS = [
  ['util'],
  ['platform', 'shell', 'config'],
  ['core'],
  ['target', 'capture', 'ocr', 'realtime', 'vision', 'ocrpack', 'translator'],
  ['updater', 'app'],
];
const COMPOSITION_ROOT = 'main.cpp';
// Implementations behind the platform and shell interfaces.
const IMPLEMENTATIONS = ['platform/x11', 'platform/tesseract', 'platform/fake', 'shell/gtk', 'shell/headless'];
const SOURCE = /\.(cpp|hpp|h|cc|in)$/;

const layerOf = new Map(LAYERS.flatMap((folders, level) => folders.map((f) => [f, level])));

function* files(dir) {
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) yield* files(path);
    else if (SOURCE.test(name)) yield path;
  }
}

const implementationOf = (path) => IMPLEMENTATIONS.find((impl) => path === impl || path.startsWith(`${impl}/`));

function check(srcDir) {
  const problems = [];
  for (const file of files(srcDir)) {
    const path = relative(srcDir, file).split(sep).join('/');
    if (path === COMPOSITION_ROOT) continue;
    const folder = path.split('/')[0];
    const level = layerOf.get(folder);
    if (level === undefined) {
      problems.push(`${path}: not in any layer (add its folder to the table in tools/check_layers.mjs)`);
      continue;
    }
    const ownImpl = implementationOf(path);
    readFileSync(file, 'utf8')
      .split('\n')
      .forEach((line, i) => {
        const m = /^\s*#\s*include\s+"([^"]+)"/.exec(line);
        if (!m) return;
        const target = m[1];
        const where = `${path}:${i + 1}: includes "${target}"`;
        const targetFolder = target.split('/')[0];
        const targetLevel = layerOf.get(targetFolder);
        if (targetLevel === undefined) {
          problems.push(`${where}, which is in no layer`);
        } else if (targetLevel > level) {
          problems.push(`${where}: ${targetFolder} (layer ${targetLevel}) lies above ${folder} (layer ${level})`);
        }
        const impl = implementationOf(target);
        if (impl && impl !== ownImpl) problems.push(`${where}: only ${impl} itself and ${COMPOSITION_ROOT} use it`);
      });
  }
  return problems;
}

const srcDir = process.argv[2] ?? new URL('../src', import.meta.url).pathname;
const problems = check(srcDir);
for (const p of problems) console.log(p);
if (problems.length) {
  console.log(`${problems.length} include(s) break the layering`);
  process.exit(1);
}
console.log('layering holds');
