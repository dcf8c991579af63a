// node --test bench/soak
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { backendErrors, distance, matchEntries, mbPerHour, programErrors } from './analysis.mjs';
import { entry } from './dialogue.mjs';

test('memory slope is fitted after the warm-up only, in MB per hour', () => {
  // 50 MB of start-up growth in the first minutes, then a steady 2 MB per hour.
  const samples = [];
  for (let minute = 0; minute <= 30; minute++) {
    const startup = Math.min(minute, 5) * 10 * 1024;
    samples.push({ minute, kb: 300 * 1024 + startup + (minute * 2 * 1024) / 60 });
  }
  assert.ok(Math.abs(mbPerHour(samples, 5) - 2) < 1e-9);
  assert.ok(mbPerHour(samples, 0) > 20, 'without the warm-up cut the start-up dominates');
  assert.equal(mbPerHour(samples.slice(0, 6), 5), null, 'one sample after the warm-up has no slope');
  // A process that ended mid-run leaves gaps (NaN) that are skipped, not read as zero.
  const gappy = samples.map((s) => (s.minute === 20 ? { ...s, kb: NaN } : s));
  assert.ok(Math.abs(mbPerHour(gappy, 5) - 2) < 1e-9);
});

test('distance is Levenshtein over code points, relative to the longer string', () => {
  for (const [a, b, d] of [
    ['', '', 0],
    ['abc', '', 1],
    ['第3章', '第3草', 1 / 3],
    ['𠮷野家', '𠮷野', 1 / 3], // a surrogate pair counts once
  ]) assert.equal(distance(a, b), d, `${a} / ${b}`);
});

const at = (s) => 1_000_000 + s * 1000;
const shown = (i, from, to) => ({ entry: i, text: entry(i).text, shownAt: at(from), completeAt: at(from + 1), clearedAt: to === null ? null : at(to) });

test('an entry counts only when a request carried it whole, OCR noise allowed', () => {
  const e = shown(0, 0, 6);
  const text = entry(0).lines.join('');
  const cases = [
    { name: 'exact, with the speaker and the line breaks gone', req: entry(0).speaker + text, whole: true },
    { name: 'one character misread', req: entry(0).speaker + text.replace('章', '草'), whole: true },
    { name: 'a character added near its end', req: entry(0).speaker + text.replace(/(.)(.)$/u, '$1め$2'), whole: true },
    { name: 'cut before its last two characters', req: entry(0).speaker + text.slice(0, -2), whole: false },
    { name: 'followed by the next entry read into it', req: entry(0).speaker + text + entry(1).speaker, whole: false },
    { name: 'only the first line', req: entry(0).speaker + entry(0).lines[0], whole: false },
    { name: 'the speaker alone', req: entry(0).speaker, whole: false },
  ];
  for (const c of cases) {
    const m = matchEntries([e], [{ at: at(2), text: c.req }]);
    assert.equal(m.translated, c.whole ? 1 : 0, c.name);
    assert.equal(m.fragments.length, c.whole ? 0 : 1, `${c.name}: fragments`);
  }
});

test('a request counts for an entry only while it was up or shortly after', () => {
  const e = shown(0, 10, 16);
  const req = (s) => [{ at: at(s), text: entry(0).text }];
  assert.equal(matchEntries([e], req(9)).translated, 1, 'read before the game reported it, as a busy game does');
  assert.equal(matchEntries([e], req(6)).translated, 0, 'long before the entry was shown');
  assert.equal(matchEntries([e], req(12)).translated, 1);
  assert.equal(matchEntries([e], req(16 + 14)).translated, 1, 'within the grace after it left');
  assert.equal(matchEntries([e], req(16 + 16)).translated, 0, 'long after it left');
  assert.equal(matchEntries([shown(0, 10, null)], req(500)).translated, 1, 'still on screen');
});

test('a cut request before the whole one is a fragment, a second whole one a repeat', () => {
  const e = [shown(0, 0, 6), shown(1, 6, 12)];
  const t0 = entry(0).text;
  const m = matchEntries(e, [
    { at: at(1), text: t0.slice(0, 8) },
    { at: at(1.5), text: entry(0).speaker + entry(0).lines[0] },
    { at: at(2), text: t0 },
    { at: at(4), text: t0 },
    { at: at(8), text: entry(1).text },
  ]);
  assert.equal(m.translated, 2);
  assert.equal(m.fragments.length, 2);
  assert.equal(m.earlySentences, 1, 'the first sentence alone ended where a sentence ends');
  assert.equal(m.repeats, 1);
  assert.deepEqual(m.entries.map((x) => x.lagMs), [1000, 1000]);
  // An entry the game showed after the measured time is no fragment when its request comes.
  const late = matchEntries([e[0]], [{ at: at(2), text: t0 }, { at: at(8), text: entry(1).text }], { known: e });
  assert.deepEqual([late.translated, late.fragments.length], [1, 0]);
});

test('consecutive dialogue entries are far apart and none repeats', () => {
  const texts = Array.from({ length: 800 }, (_, i) => entry(i).text);
  assert.equal(new Set(texts).size, texts.length);
  for (let i = 1; i < texts.length; i++) {
    // Above the overlay's near-duplicate distance, so each one is a new line to it.
    assert.ok(distance(texts[i - 1].replace(/\s/g, ''), texts[i].replace(/\s/g, '')) > 0.3, `entries ${i - 1} and ${i}`);
  }
});

test('errors are grouped by their text without the numbers', () => {
  assert.deepEqual(programErrors([
    '[translator] cache MISS (misses=1) — called backend',
    '[translator] send error (timeout after 9000ms)',
    '[translator] send error (timeout after 9012ms)',
    '** (orlu:83): CRITICAL **: 13:43:22.638: assertion failed',
    '[target] state=remembered found=true',
  ]), [
    { line: '[translator] send error (timeout after Nms)', count: 2 },
    { line: '** (orlu:N): CRITICAL **: N:N:N.N: assertion failed', count: 1 },
  ]);
  assert.deepEqual(backendErrors([
    '[http] POST /functions/v1/translate 200 12ms',
    '[http] POST /functions/v1/translate 429 3ms',
    '[http] GET /rest/v1/words 500 40ms',
    '[http] POST /functions/v1/translate aborted by the client',
    '[mail] to=x kind=signup code=123456',
  ]).map((e) => e.line), ['POST /functions/v1/translate 429', 'GET /rest/v1/words 500', '[http] POST /functions/v1/translate aborted by the client']);
});
