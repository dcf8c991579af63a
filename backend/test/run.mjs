// Runs every test file (each starts its own stand-ins) and ends with the line
// "N passed, N failed". Exits non-zero when anything failed.

import { readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { run } from 'node:test';
import { spec } from 'node:test/reporters';

const here = path.dirname(fileURLToPath(import.meta.url));
const only = process.argv.slice(2);
const files = readdirSync(here)
  .filter((f) => f.endsWith('.test.mjs'))
  .filter((f) => only.length === 0 || only.some((o) => f.includes(o)))
  .sort()
  .map((f) => path.join(here, f));

let passed = 0;
let failed = 0;
const failedTestsByFile = new Map();
const stream = run({ files, concurrency: 3, timeout: 300_000 });
stream.on('test:pass', (d) => {
  if (d.details?.type !== 'suite' && !d.skip && !d.todo) passed += 1;
});
stream.on('test:fail', (d) => {
  if (d.details?.type !== 'suite') {
    failed += 1;
    failedTestsByFile.set(d.file, (failedTestsByFile.get(d.file) ?? 0) + 1);
  } else if (d.nesting === 0 && !failedTestsByFile.get(d.file)) {
    // A suite that failed in a hook without any test failing in it.
    failed += 1;
  }
});
stream.compose(spec).pipe(process.stdout);
stream.on('end', () => {
  // Let the reporter flush its summary first.
  setImmediate(() => {
    process.stdout.write(`\n${passed} passed, ${failed} failed\n`);
    process.exitCode = failed > 0 || passed === 0 ? 1 : 0;
  });
});
