// The whole road of one translation on a virtual display: time from F9 to the host's
// answer of translate_text (the moment the overlay receives its translation), as the median
// of repeated runs with a fresh line each time, and the proportional set size (PSS) of the
// program with both windows and all its web processes.
// With --top N it also names the N mappings of each process that hold the most PSS, to show
// which library, model or buffer a kind is made of.
// Usage: node bench/road.mjs [--runs N] [--build DIR] [--top N]
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';

import { GAME_TEXT_BOX, Session, inPrivateNetwork, markGameRegion, signUp, sleep, waitFor } from '../tests/e2e/harness.mjs';

await inPrivateNetwork();

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { values: opts } = parseArgs({
  options: {
    runs: { type: 'string', default: '15' },
    build: { type: 'string', default: path.join(root, 'build') },
    top: { type: 'string', default: '0' },
  },
});
const runs = Number(opts.runs);
const top = Number(opts.top);

// PSS in kB of each mapped file (anonymous mappings under their bracketed name or
// "anonymous"), largest first.
function topMappings(pid, n) {
  const byFile = new Map();
  let file = '';
  for (const line of fs.readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$/.exec(line);
    if (head) {
      file = head[1] || 'anonymous';
      continue;
    }
    const pss = /^Pss:\s+(\d+) kB/.exec(line);
    if (pss) byFile.set(file, (byFile.get(file) ?? 0) + Number(pss[1]));
  }
  return [...byFile].sort((a, b) => b[1] - a[1]).slice(0, n).map(([f, kb]) => [f, Number((kb / 1024).toFixed(1))]);
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const s = new Session({
  root,
  orlu: path.join(opts.build, 'src/orlu'),
  game: path.join(opts.build, 'tests/e2e/game_window'),
  artifacts: path.join(opts.build, 'artifacts/bench-road'),
  display: 97,
});
try {
  await s.startDesktop();
  await s.startBackend();
  await s.startGame('はじまりの村へようこそ。\nWelcome to the first village.\n');
  await s.startOrlu();
  await sleep(2500);
  await signUp(s, 'bench@example.com', 'bench-pass-123');
  await markGameRegion(s, GAME_TEXT_BOX);

  const times = [];
  for (let i = 0; i < runs; i++) {
    // A new line each run, so every F9 is a real read and a real request (no cache hit).
    s.setGameText(`第${i + 1}章：勇者は北へ向かった。\nChapter ${i + 1}: the hero went north.\n`);
    await sleep(700);
    const seen = s.orluLines.length;
    const t0 = performance.now();
    s.key('F9');
    const answer = await waitFor('the translation',
      () => s.orluLines.slice(seen).find((l) => l.line.includes('— called backend')), 120000, 5);
    times.push(answer.at - t0);
    await sleep(300);
  }
  const pss = s.pssKb();
  const result = {
    runs,
    f9_to_translation_ms: { median: Number(median(times).toFixed(1)), min: Number(Math.min(...times).toFixed(1)),
      max: Number(Math.max(...times).toFixed(1)) },
    pss_mb: { total: Number((pss.total / 1024).toFixed(1)),
      processes: pss.parts.map((p) => ({ name: p.name, mb: Number((p.kb / 1024).toFixed(1)),
        kinds: Object.fromEntries(Object.entries(p.kinds).sort((a, b) => b[1] - a[1])
          .map(([k, kb]) => [k, Number((kb / 1024).toFixed(1))])),
        ...(top > 0 ? { largest: Object.fromEntries(topMappings(p.pid, top)) } : {}) })) },
  };
  console.log(JSON.stringify(result, null, 2));
  fs.writeFileSync(path.join(s.artifacts, 'result.json'), JSON.stringify(result, null, 2));
} finally {
  const left = await s.stop();
  if (left.length) console.error(`left behind:\n${left.join('\n')}`);
}
