// Runs every test file (each starts its own stand-ins) and ends with the line
// "N passed, N failed". Exits non-zero when anything failed.

import { readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { inspect } from 'node:util';
import { run } from 'node:test';

const here = path.dirname(fileURLToPath(import.meta.url));
const only = process.argv.slice(2);
const files = readdirSync(here)
  .filter((f) => f.endsWith('.test.mjs'))
  .filter((f) => only.length === 0 || only.some((o) => f.includes(o)))
  .sort()
  .map((f) => path.join(here, f));

let passed = 0;
let failed = 0;
const failures = [];
const failedTestsByFile = new Map();
const out = (line) => process.stdout.write(`${line}\n`);
const indent = (d) => '  '.repeat(d.nesting ?? 0);

// A limit for a hung file, not a measure: under a load of 40 the REST file alone passed 5 minutes.
const stream = run({ files, concurrency: 3, timeout: 900_000 });
stream.on('test:pass', (d) => {
  const suite = d.details?.type === 'suite';
  if (!suite && !d.skip && !d.todo) passed += 1;
  out(`${indent(d)}${d.skip ? '-' : '✔'} ${d.name}${suite ? '' : ` (${Math.round(d.details?.duration_ms ?? 0)} ms)`}`);
});
stream.on('test:fail', (d) => {
  const suite = d.details?.type === 'suite';
  if (!suite) {
    failed += 1;
    failedTestsByFile.set(d.file, (failedTestsByFile.get(d.file) ?? 0) + 1);
  } else if (d.nesting === 0 && !failedTestsByFile.get(d.file)) {
    // A suite that failed in a hook without any test failing in it.
    failed += 1;
  }
  out(`${indent(d)}✖ ${d.name}`);
  const error = d.details?.error;
  if (error && !suite) {
    const shown = inspect(error.cause ?? error, { depth: 4 });
    failures.push(`✖ ${path.basename(d.file ?? '')}: ${d.name}\n${shown}`);
    out(shown.replace(/^/gm, `${indent(d)}    `));
  }
});
stream.on('test:stderr', (d) => process.stderr.write(d.message));
stream.on('test:stdout', (d) => process.stdout.write(d.message));
stream.on('end', () => {
  if (failures.length > 0) out(`\nFailures:\n${failures.join('\n\n')}`);
  out(`\n${passed} passed, ${failed} failed`);
  process.exitCode = failed > 0 || passed === 0 ? 1 : 0;
});
stream.resume();
