// A late answer on the real program: F9 on one line while the backend holds its answer for
// four seconds, the game's text changes, F9 again. The overlay must end on the second line's
// translation, and the first answer, arriving later, must never replace it. The overlay's
// part of the screen (above the game window) is read with the OCR command-line tool every
// half second; the figures go to late-answer.json among the artifacts.
// Usage: node late_answer.mjs --root SRC --orlu BIN --game BIN --artifacts DIR
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';

import { GAME_TEXT_BOX, Session, endRun, markGameRegion, signUp, sleep, waitFor } from './harness.mjs';
import { seeAndSkipOnboarding } from './onboarding.mjs';

const { values: opts } = parseArgs({
  options: { root: { type: 'string' }, orlu: { type: 'string' }, game: { type: 'string' }, artifacts: { type: 'string' } },
});

const EMAIL = 'late@example.com';
const PASSWORD = 'late-answer-42';
const FIRST = 'おはようございます、勇者さま。\nWelcome to the village!\n';
const SECOND = 'ドラゴンが北の山に現れた。\nThe dragon appeared in the north!\n';
const HOLD_MS = 4000;
const READ_MS = 120000;
// What the overlay shows lies above the game window, which starts at y = 450.
const OVERLAY_PART = { x: 0, y: 0, w: 1920, h: 420 };
// After the first answer, how long the screen is still watched for it to come back.
const WATCH_AFTER_MS = 8000;

const step = (s) => console.log(`[e2e] ${s}`);

async function admin(route, body) {
  const res = await fetch(`http://127.0.0.1:54321/__admin/${route}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`admin ${route}: ${res.status} ${await res.text()}`);
}

// The English words of the overlay's part of the screen, read with the OCR tool.
function readOverlay(s, file) {
  const { x, y, w, h } = OVERLAY_PART;
  s.x('import', '-window', 'root', '-crop', `${w}x${h}+${x}+${y}`, file);
  try {
    return execFileSync('tesseract', [file, '-', '-l', 'eng', '--psm', '6'], {
      encoding: 'utf8', timeout: 60000, stdio: ['ignore', 'pipe', 'ignore'], env: { ...process.env, OMP_THREAD_LIMIT: '1' },
    });
  } catch {
    return '';
  }
}

async function main() {
  const s = new Session({ ...opts, display: 95 });
  let failed = null;
  try {
    step('desktop, backend, game window, program, account');
    await s.startDesktop();
    await s.startBackend();
    await s.startGame(FIRST);
    await s.startOrlu();
    await sleep(2500);
    await signUp(s, EMAIL, PASSWORD);
    await seeAndSkipOnboarding(s);
    await markGameRegion(s, GAME_TEXT_BOX);

    step(`hold the next translate answer for ${HOLD_MS} ms, F9 on the first line`);
    await admin('fail', { function: 'translate', delay_ms: HOLD_MS, times: 1 });
    const before = s.hostTranslations().length;
    s.key('F9');
    await waitFor('the first translate request', () => s.hostTranslations().slice(before)[0], READ_MS);
    const firstSent = Date.now();

    step('the game text changes, F9 again');
    s.setGameText(SECOND);
    await sleep(700);
    s.key('F9');
    const secondPress = Date.now();

    const samples = [];
    const shot = path.join(s.artifacts, 'late-answer-overlay.png');
    while (Date.now() < firstSent + HOLD_MS + WATCH_AFTER_MS) {
      const text = readOverlay(s, shot);
      samples.push({ ms: Date.now() - secondPress, first: /village/i.test(text), second: /dragon/i.test(text) });
      await sleep(500);
    }
    s.screenshot('late-answer-end.png');

    const requests = s.hostTranslations().slice(before).map((r) => r.body?.text ?? '');
    const firstShown = samples.find((x) => x.second);
    const overwritten = firstShown ? samples.filter((x) => x.ms > firstShown.ms && x.first && !x.second) : [];
    const figures = {
      hold_ms: HOLD_MS,
      first_answer_due_ms_after_second_press: firstSent + HOLD_MS - secondPress,
      second_translation_shown_ms_after_second_press: firstShown?.ms ?? null,
      samples_after_that_showing_the_first_line: overwritten.length,
      samples: samples.length,
      translate_requests: requests.length,
      requests,
      trace: samples,
    };
    fs.writeFileSync(path.join(s.artifacts, 'late-answer.json'), JSON.stringify(figures, null, 1));
    step(`second translation shown ${figures.second_translation_shown_ms_after_second_press} ms after the second F9; ` +
      `first answer due at ${figures.first_answer_due_ms_after_second_press} ms; ` +
      `${overwritten.length} of ${samples.length} samples show the first line afterwards; ${requests.length} translate requests`);

    assert.ok(requests.some((t) => /ドラゴン|dragon/.test(t)), `the second line was sent: ${JSON.stringify(requests)}`);
    assert.ok(firstShown, `the second line's translation was shown: ${JSON.stringify(samples)}`);
    assert.deepEqual(overwritten, [], 'the first answer never replaced the second line\'s translation');
    assert.ok(samples.at(-1).second && !samples.at(-1).first, 'the overlay ends on the second line\'s translation');
  } catch (e) {
    failed = e;
    try {
      s.screenshot('late-answer-failure.png');
    } catch {
      // No display left to photograph.
    }
  }
  await endRun(s, failed);
}

main();
