#!/usr/bin/env node
// Checks the layer libraries of the host, given lowest first, at the level of symbols: no
// library may need a function or object that only a library above it defines. Together with
// tools/check_layers.mjs, which reads includes, it keeps calls from running up a layer even
// when a declaration is written out by hand.
//
//   node tools/check_link_layers.mjs NM LIB0.a LIB1.a ...
//
// Prints one line per symbol needed from above and exits 1 when there is any.
import { execFileSync } from 'node:child_process';
import { basename } from 'node:path';

const [nm, ...libs] = process.argv.slice(2);

function symbols(lib) {
  // Mangled names hold no blanks, so each line splits cleanly.
  const out = execFileSync(nm, ['--format=posix', lib], { encoding: 'utf8', maxBuffer: 1 << 28 });
  const defined = new Set();
  const needed = new Set();
  for (const line of out.split('\n')) {
    // "name type [value size]"; an archive's member headers end with "]:"
    const [name, type] = line.trim().split(/ +/);
    if (!type || !/^[A-Za-z]$/.test(type) || name.endsWith(':')) continue;
    if (type === 'U') needed.add(name);
    else defined.add(name);
  }
  for (const name of defined) needed.delete(name);
  return { lib: basename(lib), defined, needed };
}

const layers = libs.map(symbols);
const problems = [];
layers.forEach((layer, i) => {
  const below = new Set(layers.slice(0, i).flatMap((l) => [...l.defined]));
  for (const name of layer.needed) {
    if (below.has(name)) continue;
    const above = layers.slice(i + 1).find((l) => l.defined.has(name));
    if (above) problems.push(`${layer.lib} needs ${name}, which only ${above.lib} above it defines`);
  }
});
// Demangled for the reader, where the toolchain has c++filt.
const readable = (text) => {
  try {
    return execFileSync('c++filt', { input: text, encoding: 'utf8' });
  } catch {
    return text;
  }
};
if (problems.length) process.stdout.write(readable(problems.join('\n') + '\n'));
if (problems.length) {
  console.log(`${problems.length} symbol(s) needed from a layer above`);
  process.exit(1);
}
console.log('the layer libraries link downwards only');
