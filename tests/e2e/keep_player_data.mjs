// The backend fails every change while the player reviews ten cards and edits three
// glossary entries; the program is closed from its tray and started again, the backend
// answers again, and then every grade and every edit is in the backend, none twice.
import assert from 'node:assert/strict';
import { parseArgs } from 'node:util';

import { inPrivateNetwork, MAIN, runSession, Session, signInWithPassword, sleep, waitFor } from './harness.mjs';

await inPrivateNetwork();

const { values: opts } = parseArgs({
  options: {
    root: { type: 'string' },
    orlu: { type: 'string' },
    game: { type: 'string' },
    artifacts: { type: 'string' },
    display: { type: 'string' },
  },
});

const BASE = 'http://127.0.0.1:54321';
const KEY = 'orlu-local-publishable-key';
const EMAIL = 'keeper@example.com';
const PASSWORD = 'keep-my-data-7';
const WORDS = ['ember', 'lantern', 'harbor', 'meadow', 'quiver', 'sapphire', 'thunder', 'willow', 'citadel', 'falcon'];
const TITLE = 'Starfall Chronicle';
const ENTRIES = [
  ['Aria', 'อาเรีย'],
  ['Kaito', 'ไคโตะ'],
  ['Seren', 'เซเรน'],
];
const EDITED = ['Ariah', 'Kaitoh', 'Serene'];

const step = (s) => console.log(`[e2e] ${s}`);

async function api(method, route, { token, body, prefer } = {}) {
  const headers = { apikey: KEY, 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  if (prefer) headers.Prefer = prefer;
  const res = await fetch(`${BASE}${route}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  const text = await res.text();
  if (!res.ok) throw new Error(`${method} ${route}: ${res.status} ${text}`);
  return text ? JSON.parse(text) : null;
}

// The account and its study data, made over the backend's own surface before the program
// signs in: ten new cards due now, one title with three entries, the first questions answered.
async function seedPlayer(s) {
  await api('POST', '/auth/v1/signup', { body: { email: EMAIL, password: PASSWORD } });
  const code = await waitFor('the sign-up code', () => s.mailboxCodes().find((c) => c.to === EMAIL)?.code, 20000);
  const verified = await api('POST', '/auth/v1/verify', { body: { email: EMAIL, token: code, type: 'signup' } });
  const token = verified.access_token;
  const uid = verified.user.id;
  const at = Date.now() - 60_000;
  await api('POST', '/rest/v1/orlu_cards', {
    token,
    body: WORDS.map((term, i) => ({ user_id: uid, term, lang: 'en', meaning: `m-${term}`, due: new Date(at - i * 1000).toISOString() })),
  });
  for (const [source, target] of ENTRIES) {
    await api('POST', '/rest/v1/orlu_glossary_terms', { token, body: { user_id: uid, title_key: TITLE, source_term: source, target_term: target } });
  }
  await api('POST', '/rest/v1/orlu_onboarding', { token, body: { user_id: uid, onboarded_at: new Date().toISOString() } });
  return token;
}

const admin = (route, body) => api('POST', `/__admin/${route}`, { body });

// Requests the backend answered, by method, address and status, from its log.
const answered = (s, pattern) => s.backendLog().split('\n').filter((l) => pattern.test(l)).length;

async function signIn(s) {
  const main = s.windowOrigin(s.mainWindow);
  await s.click(main.x + MAIN.account.x, main.y + MAIN.account.y);
  await sleep(1000);
  await signInWithPassword(s, EMAIL, PASSWORD);
  await sleep(500);
}

// Progress page, its review launcher, then each card: reveal with Space, grade Good with 3.
async function reviewAll(s) {
  const main = s.windowOrigin(s.mainWindow);
  await s.click(main.x + PLACES.progress.x, main.y + PLACES.progress.y);
  await sleep(1500);
  s.screenshot('progress.png', s.mainWindow);
  await s.click(main.x + PLACES.launchReview.x, main.y + PLACES.launchReview.y);
  await sleep(1500);
  s.screenshot('review.png', s.mainWindow);
  for (let i = 0; i < WORDS.length; i++) {
    s.key('space');
    await sleep(400);
    s.key('3');
    await sleep(600);
  }
  await sleep(1000);
  s.screenshot('review-done.png', s.mainWindow);
}

// Settings page: the title chosen from its list, then each entry's translation retyped.
async function editGlossary(s) {
  const main = s.windowOrigin(s.mainWindow);
  await s.click(main.x + MAIN.settings.x, main.y + MAIN.settings.y);
  await sleep(1500);
  await s.click(main.x + MAIN.contextField.x, main.y + MAIN.contextField.y);
  // help button, category filter, then the title choice
  for (let i = 0; i < 3; i++) s.key('Tab');
  s.key('Down');
  await sleep(1500);
  s.screenshot('glossary.png', s.mainWindow);
  for (let i = 0; i < EDITED.length; i++) {
    // From the first refusal on, the editor's notice stands above the list.
    const y = PLACES.entryTarget.y + i * PLACES.entryStep + (i > 0 ? PLACES.noticeHeight : 0);
    await s.click(main.x + PLACES.entryTarget.x, main.y + y);
    s.key('ctrl+a');
    s.type(EDITED[i]);
    s.key('Tab');
    await sleep(800);
  }
  await sleep(1000);
  s.screenshot('glossary-edited.png', s.mainWindow);
}

// Where the controls are in the main window (relative to its corner) on a fresh profile.
const PLACES = {
  progress: { x: 69, y: 273 },
  launchReview: { x: 321, y: 280 },
  entryTarget: { x: 690, y: 537 },
  entryStep: 53,
  noticeHeight: 58,
};

async function main() {
  const s = new Session({ ...opts, display: Number(opts.display ?? 97) });
  await runSession(s, async () => {
    step('desktop, tray, backend');
    await s.startDesktop();
    await s.startTray();
    await s.startBackend();
    step('the player and the study data');
    const token = await seedPlayer(s);

    step('start the program and sign in');
    await s.startOrlu();
    await signIn(s);

    step('the backend fails every change from now on');
    await admin('fail', { table: '*', method: 'PATCH', status: 503, code: 'PGRST000' });
    await reviewAll(s);
    await editGlossary(s);
    await waitFor('every grade and edit to have met the failure', () => answered(s, /PATCH \/rest\/v1\/orlu_cards\S* 503/) >= WORDS.length
      && answered(s, /PATCH \/rest\/v1\/orlu_glossary_terms\S* 503/) >= EDITED.length, 30000);
    assert.equal(answered(s, /PATCH \S+ 20\d/), 0, 'nothing was changed while the backend failed');

    step('close the program from its tray and start it again');
    await sleep(2000);
    await s.trayClick('ออกจากโปรแกรม');
    await waitFor('the program to end', async () => (await Promise.race([s.orlu.exited, sleep(200).then(() => null)])) !== null, 20000);
    await admin('reset', {});
    const patchesBefore = answered(s, /PATCH \S+ 20\d/);
    await s.startOrlu();

    step('every grade and edit reaches the backend once');
    const cards = () => api('GET', '/rest/v1/orlu_cards?select=term,reps,state', { token });
    await waitFor('the grades', async () => (await cards()).every((c) => c.reps === 1), 60000, 1000);
    const rows = () => api('GET', '/rest/v1/orlu_glossary_terms?select=source_term,target_term&order=created_at', { token });
    await waitFor('the edits', async () => (await rows()).map((r) => r.target_term).join() === EDITED.join(), 60000, 1000);
    await sleep(5000);
    assert.equal(answered(s, /PATCH \/rest\/v1\/orlu_cards\S* 20\d/), WORDS.length, 'one stored grade per card');
    assert.equal(answered(s, /PATCH \/rest\/v1\/orlu_glossary_terms\S* 20\d/), EDITED.length, 'one stored edit per entry');
    assert.equal(answered(s, /PATCH \S+ 20\d/) - patchesBefore, WORDS.length + EDITED.length);
    assert.deepEqual((await rows()).map((r) => r.source_term), ENTRIES.map((e) => e[0]), 'no entry twice');
    assert.equal((await cards()).length, WORDS.length, 'no card twice');
    s.screenshot('after-restart.png', s.mainWindow);
  });
}

main();
