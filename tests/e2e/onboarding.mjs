// A new account meets the first-sign-in questions over the main window; the player skips
// them from the keyboard (the dialog starts on its main button, the skip link comes next),
// and only the time of skipping is stored, so the next sign-in goes straight in.
import assert from 'node:assert/strict';

import { sleep, waitFor } from './harness.mjs';

const asked = (s) => s.backendLog().split('\n').filter((l) => l.startsWith('[http] GET /rest/v1/orlu_onboarding 200')).length;
const saved = (s) => s.backendLog().split('\n').filter((l) => /^\[http\] POST \/rest\/v1\/orlu_onboarding 20\d/.test(l)).length;

export async function seeAndSkipOnboarding(s) {
  await waitFor('the question whether the new player has answered', () => asked(s) > 0, 20000);
  assert.equal(saved(s), 0, 'nothing answered yet');
  await sleep(1500);
  s.screenshot('onboarding.png', s.mainWindow);
  s.key('Tab');
  await sleep(200);
  s.key('Return');
  await waitFor('the skip to be stored', () => saved(s) === 1, 20000);
  await sleep(800);
  s.screenshot('onboarding-skipped.png', s.mainWindow);
}

/**
 * After a later sign-in the record is read again and the questions stay away. (Read back
 * only now: the check signs in on its own, which must not come between the player's steps.)
 */
export async function onboardingNotShownAgain(s, email, password) {
  await waitFor('the record read for the returning player', () => asked(s) > 1, 20000);
  await sleep(500);
  assert.equal(saved(s), 1, 'the returning player was not asked again');
  const rows = await s.playerRest(email, password, 'orlu_onboarding?select=learn_reason,daily_goal,onboarded_at');
  assert.equal(rows.length, 1, `one record: ${JSON.stringify(rows)}`);
  assert.equal(rows[0].learn_reason, null);
  assert.equal(rows[0].daily_goal, null);
  assert.ok(rows[0].onboarded_at, 'the time of skipping is stored');
}
