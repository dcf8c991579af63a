// One translation as a player makes it: sign up and in through the main window, set a game
// context, a glossary entry and the overlay's opacity on the settings page, show the overlay
// with F10, mark the game's text, press F9, read the translation; then realtime mode
// translates a line that changes in the game; a translated line becomes word cards, and once
// the player has marked them known the same line is skipped.
// Usage: node run.mjs --root SRC --orlu BIN --game BIN --artifacts DIR
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';

import {
  GAME_TEXT_BOX,
  MAIN,
  OVERLAY,
  Session,
  inPrivateNetwork,
  VOCABULARY_TABS_TO_FIRST_CARD,
  markGameRegion,
  runSession,
  scrollSettingsToEnd,
  setContextAndGlossary,
  signOutAndIn,
  signUp,
  sleep,
  waitFor,
} from './harness.mjs';
import { onboardingNotShownAgain, seeAndSkipOnboarding } from './onboarding.mjs';

await inPrivateNetwork();

const { values: opts } = parseArgs({
  options: { root: { type: 'string' }, orlu: { type: 'string' }, game: { type: 'string' }, artifacts: { type: 'string' } },
});

const EMAIL = 'player@example.com';
const PASSWORD = 'village-hero-42';
const FIRST = 'おはようございます、勇者さま。\nWelcome to the village!\n';
const SECOND = 'ドラゴンが北の山に現れた。\nThe dragon appeared in the north!\n';
const CONTEXT = 'Starfall Chronicle: a fantasy JRPG, the hero speaks casually';
const GLOSSARY = { title: 'Starfall Chronicle', source: 'village', target: 'Mubaan Dao' };
// The toolbar's background colour, laid over what is beneath it at the given opacity.
const TOOLBAR_RGB = [8, 13, 28];
const over = (beneath, opacity) => beneath.map((c, i) => c * (1 - opacity) + TOOLBAR_RGB[i] * opacity);
const near = (a, b) => a.every((c, i) => Math.abs(c - b[i]) <= 3);
const READ_MS = 120000;
// Japanese only: every content word of it can become a card and be marked known; its verb is
// conjugated, so its card and the all-known test go by the dictionary form.
const THIRD = '北の山の勇者は目を覚ました\n';

const step = (s) => console.log(`[e2e] ${s}`);

function translateBodies(session) {
  return session.records('translate').map((r) => r.body ?? {});
}

function captureCalls(session) {
  return session.backendLog().split('\n').filter((l) => l.startsWith('[http] POST /rest/v1/rpc/orlu_capture_words 200')).length;
}

const cardsOf = (s) => s.playerRest(EMAIL, PASSWORD, 'orlu_cards?select=term,marked_known,context&order=updated_at.desc,id.asc');

async function main() {
  const s = new Session({ ...opts, display: 98 });
  await runSession(s, async () => {
    step('desktop, backend, game window');
    await s.startDesktop();
    await s.startTray();
    await s.startBackend();
    await s.startGame(FIRST);

    step('start the program');
    await s.startOrlu();
    await sleep(2500); // let the page mount and settle
    step('sign up with a code from the mailbox');
    await signUp(s, EMAIL, PASSWORD);
    s.screenshot('main-signed-up.png', s.mainWindow);
    step('the new account sees the first-sign-in questions and skips them');
    await seeAndSkipOnboarding(s);

    step('sign out, then sign in with the password');
    await signOutAndIn(s, EMAIL, PASSWORD);
    s.screenshot('main-window.png', s.mainWindow);
    const auth = s.backendLog().split('\n').filter((l) => /^\[http\] POST \/auth\/v1\//.test(l)).map((l) => l.split(' ').slice(1, 4).join(' '));
    assert.deepEqual(auth.slice(0, 4), ['POST /auth/v1/signup 200', 'POST /auth/v1/verify 200', 'POST /auth/v1/logout 204',
      'POST /auth/v1/token 200'], 'sign-up, code, sign-out and password sign-in reached the backend in order');
    await onboardingNotShownAgain(s, EMAIL, PASSWORD);

    step('the settings page: a game context and a glossary entry');
    await setContextAndGlossary(s, { context: CONTEXT, ...GLOSSARY });
    s.screenshot('settings-glossary.png', s.mainWindow);

    step('the overlay takes a changed background opacity at once');
    await scrollSettingsToEnd(s);
    const spot = OVERLAY.toolbarBackground;
    const beneath = s.pixel(spot.x, spot.y);
    s.key('F10');
    const shown = await waitFor('the overlay toolbar', () => {
      const p = s.pixel(spot.x, spot.y);
      return p && !near(p, beneath) ? p : null;
    }, 30000);
    assert.ok(near(shown, over(beneath, 0.66)), `the toolbar shows at the default opacity: ${shown} over ${beneath}`);
    const mainWin = s.windowOrigin(s.mainWindow);
    await s.click(mainWin.x + MAIN.opacityThumb.x, mainWin.y + MAIN.opacityThumb.y);
    s.key('Home');
    await waitFor('the new opacity on the overlay', () => {
      const p = s.pixel(spot.x, spot.y);
      return p && near(p, over(beneath, 0.2)) ? p : null;
    }, 30000).catch((e) => assert.fail(`${e.message}; the toolbar shows ${s.pixel(spot.x, spot.y)}`));
    s.screenshot('overlay-appearance.png');
    s.key('F10');
    await waitFor('the overlay to hide', () => near(s.pixel(spot.x, spot.y), beneath), 30000);

    step('close the main window, show the overlay with F10, mark the game text, press F9');
    await markGameRegion(s, GAME_TEXT_BOX);
    const before = translateBodies(s).length;
    s.key('F9');
    // The on-device read holds the host's main thread; on a busy machine it takes a while.
    const first = await waitFor('the translate request of F9', () => translateBodies(s).slice(before)[0], READ_MS);
    assert.match(first.text, /勇者/, `recognised text reached the backend: ${JSON.stringify(first)}`);
    assert.match(first.text, /Welcome to the village/);
    assert.equal(first.source, 'ja');
    assert.equal(first.target, 'th');
    assert.equal(first.game_context, CONTEXT, 'the game context of the settings page went with the translation');
    assert.equal(first.glossary, `${GLOSSARY.source} → ${GLOSSARY.target}`, 'so did the glossary entry of the active title');
    await waitFor('the translation on screen', () => s.orluOut.includes('— called backend'), READ_MS);
    await sleep(1500);
    s.screenshot('overlay-after-f9.png');
    // Outside its controls the overlay is see-through again once selection has ended: the
    // game's own background shows, not a leftover of the selection veil.
    const game = s.windowOrigin(s.gameWindow);
    assert.deepEqual(s.pixel(game.x + 60, game.y + 320), [16, 24, 40], 'the game shows through the overlay');

    step('the log holds the start-up and target lines in order');
    const log = s.logText();
    const order = [
      '[updater] unpackaged build: updater initialized',
      '[app] ORLU 1.0.11 starting',
      '[dpi] awareness=',
      '[capture] overlay filmable=true',
      '[target] chose stack=',
      '[target] remember result=ok',
    ];
    let from = 0;
    for (const line of order) {
      const at = log.indexOf(line, from);
      assert.ok(at >= 0, `orlu.log holds "${line}" after the lines before it:\n${log}`);
      from = at + line.length;
    }
    assert.ok(!/jwt|Bearer|eyJ/.test(log), 'no token reaches the log');
    // A critical message of the toolkit is a call it refused: what was asked did not happen.
    const output = fs.readFileSync(path.join(s.artifacts, 'orlu.log'), 'utf8');
    assert.deepEqual(output.split('\n').filter((l) => l.includes('CRITICAL **')), [], 'the toolkit refused no call');

    step('realtime mode translates a changed line');
    await s.click(OVERLAY.realtime.x, OVERLAY.realtime.y);
    await sleep(2500);
    const beforeRealtime = translateBodies(s).length;
    s.setGameText(SECOND);
    const changed = await waitFor('the realtime translate request',
      () => translateBodies(s).slice(beforeRealtime).find((b) => /ドラゴン/.test(b.text)), READ_MS).catch((e) => {
      throw new Error(`${e.message}; translate requests: ${JSON.stringify(translateBodies(s).map((b) => [b.mode ?? 'line', b.text]))}`);
    });
    assert.match(changed.text, /北の山/);
    await sleep(1500);
    s.screenshot('overlay-realtime.png');

    step('a translated line becomes word cards on the vocabulary page');
    await s.click(OVERLAY.realtime.x, OVERLAY.realtime.y); // realtime off again
    await sleep(1500);
    s.setGameText(THIRD);
    await sleep(1000);
    let translatedBefore = translateBodies(s).length;
    let capturedBefore = captureCalls(s);
    s.key('F9');
    const third = await waitFor('the translate request of the Japanese line',
      () => translateBodies(s).slice(translatedBefore).find((b) => /勇者/.test(b.text)), 60000);
    await waitFor('the capture of its words', () => captureCalls(s) > capturedBefore, 20000);
    // The page lists cards most recently met first: the line's own cards lead the list.
    const cards = await cardsOf(s);
    const lineCards = cards.filter((c) => c.context === third.text);
    assert.deepEqual(cards.slice(0, lineCards.length), lineCards, `the line's cards come first: ${JSON.stringify(cards)}`);
    assert.ok(lineCards.some((c) => c.term === '勇者'), `a card for 勇者: ${JSON.stringify(lineCards)}`);
    assert.ok(lineCards.some((c) => c.term === '覚ます'), `a card for 覚ます under its dictionary form: ${JSON.stringify(lineCards)}`);
    // Whole words only: no card of a lone kana or of a word with a particle glued on.
    assert.ok(lineCards.every((c) => !/^[\u3040-\u30ff]$/u.test(c.term) && !/^[のをはでが]/u.test(c.term)), `whole words: ${JSON.stringify(lineCards)}`);
    assert.ok(lineCards.every((c) => !c.marked_known));

    // Back to the main window through the tray, as the player opens it.
    await s.trayClick('เปิดหน้าต่างหลัก');
    await waitFor('the main window', () => s.x('xdotool', 'search', '--onlyvisible', '--name', '^ORLU$'), 10000, 200);
    await sleep(1000);
    const main = s.windowOrigin(s.mainWindow);
    await s.click(main.x + MAIN.vocabulary.x, main.y + MAIN.vocabulary.y);
    await sleep(2000);
    s.screenshot('vocabulary.png', s.mainWindow);

    step('the player marks the line\'s words known');
    s.x('xdotool', 'key', '--delay', '40', ...Array(VOCABULARY_TABS_TO_FIRST_CARD).fill('Tab'));
    for (let i = 0; i < lineCards.length; i++) {
      await sleep(200);
      s.key('space');
      await sleep(300);
      s.x('xdotool', 'key', '--delay', '40', 'Tab', 'Tab');
    }
    await waitFor('the marks in the backend', async () => {
      const now = await cardsOf(s);
      return lineCards.every((lc) => now.find((c) => c.term === lc.term)?.marked_known === true);
    }, 10000);
    assert.equal((await cardsOf(s)).filter((c) => c.marked_known).length, lineCards.length, 'only the line\'s cards are marked');
    s.screenshot('vocabulary-marked.png', s.mainWindow);

    step('the same line on F9 is skipped as all-known');
    await s.click(main.x + MAIN.close.x, main.y + MAIN.close.y);
    await sleep(800);
    translatedBefore = translateBodies(s).length;
    capturedBefore = captureCalls(s);
    s.key('F9');
    // The overlay still hands the skipped line over for capture: it was read, not translated.
    await waitFor('the capture of the skipped line', () => captureCalls(s) > capturedBefore, 20000);
    await sleep(1500);
    assert.equal(translateBodies(s).length, translatedBefore, 'a line of known words is not translated');
    s.screenshot('overlay-all-known.png');
  });
}

main();
