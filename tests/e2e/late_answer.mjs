// A late answer on the real program: F9 on one line while the backend holds its answer for
// four seconds, the game's text changes, F9 again. The overlay must end on the second line's
// translation, and the first answer, arriving later, must never replace it. The translation
// box that the overlay lays over the marked region is photographed every half second and
// read afterwards with the OCR command-line tool (the stand-in backend's translations begin
// "[dev th]", which the game's own text never holds); the figures go to late-answer.json
// among the artifacts.
// Usage: node late_answer.mjs --root SRC --orlu BIN --game BIN --artifacts DIR
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';

import { GAME_TEXT_BOX, Session, inPrivateNetwork, markGameRegion, runSession, signUp, sleep, waitFor } from './harness.mjs';
import { seeAndSkipOnboarding } from './onboarding.mjs';

await inPrivateNetwork();

const { values: opts } = parseArgs({
  options: { root: { type: 'string' }, orlu: { type: 'string' }, game: { type: 'string' }, artifacts: { type: 'string' } },
});

const EMAIL = 'late@example.com';
const PASSWORD = 'late-answer-42';
const FIRST = 'おはようございます、勇者さま。\nWelcome to the village!\n';
const SECOND = 'ドラゴンが北の山に現れた。\nThe dragon appeared in the north!\n';
const HOLD_MS = 4000;
const READ_MS = 120000;
// Around the marked region, where the overlay lays its translation box.
const MARGIN = 24;
// How long the screen is watched after the second F9: past the first answer and the second
// read, which holds the program's main thread for a while on a busy machine.
const WATCH_MS = 30000;

const step = (s) => console.log(`[e2e] ${s}`);

async function admin(route, body) {
  const res = await fetch(`http://127.0.0.1:54321/__admin/${route}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`admin ${route}: ${res.status} ${await res.text()}`);
}

// Photographs the marked region with what the overlay lays over it.
function photograph(s, game, file) {
  const x = game.x + GAME_TEXT_BOX.x1 - MARGIN;
  const y = game.y + GAME_TEXT_BOX.y1 - MARGIN;
  const w = GAME_TEXT_BOX.x2 - GAME_TEXT_BOX.x1 + 2 * MARGIN;
  const h = GAME_TEXT_BOX.y2 - GAME_TEXT_BOX.y1 + 2 * MARGIN;
  s.x('import', '-window', 'root', '-crop', `${w}x${h}+${x}+${y}`, file);
}

// The English words of a photograph, read with the OCR tool (one thread: the machine is busy
// enough).
function read(file) {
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
  await runSession(s, async () => {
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

    const game = s.windowOrigin(s.gameWindow);
    const shots = [];
    while (Date.now() < secondPress + WATCH_MS) {
      const file = path.join(s.artifacts, `late-answer-${String(shots.length).padStart(3, '0')}.png`);
      const ms = Date.now() - secondPress;
      photograph(s, game, file);
      shots.push({ ms, file });
      await sleep(500);
    }
    s.screenshot('late-answer-end.png');

    step(`read ${shots.length} photographs`);
    const readings = new Map();  // the same picture is read once
    const samples = shots.map(({ ms, file }) => {
      const key = crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
      if (!readings.has(key)) readings.set(key, read(file));
      const text = readings.get(key);
      const translated = /dev/i.test(text);
      return { ms, first: translated && /village/i.test(text), second: translated && /dragon/i.test(text) };
    });

    const requests = s.hostTranslations().slice(before).map((r) => r.body?.text ?? '');
    const firstShown = samples.find((x) => x.second);
    const overwritten = firstShown ? samples.filter((x) => x.ms > firstShown.ms && x.first && !x.second) : [];
    const figures = {
      hold_ms: HOLD_MS,
      first_answer_due_ms_after_second_press: firstSent + HOLD_MS - secondPress,
      first_translation_last_shown_ms: samples.filter((x) => x.first).at(-1)?.ms ?? null,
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
  }, 'late-answer-failure.png');
}

main();
