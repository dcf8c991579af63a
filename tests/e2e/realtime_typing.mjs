// Realtime mode as a player meets it: the stand-in game types its dialogue out letter by
// letter into one box, six entries at 20 and six at 40 characters a second, and the program
// follows. Checked against the game's own report of what it showed: every entry's whole text
// reaches translate_text, nothing is sent cut in the middle of a line (a first sentence alone
// while the rest is still being typed is fine, and so is a part the game itself left on
// screen unchanged long enough to look finished, as a busy machine makes it), no entry is
// sent twice while it stays on screen, and the subtitle box shows each entry's translation.
// Usage: node realtime_typing.mjs --root SRC --orlu BIN --game BIN --artifacts DIR
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';

import { PLAYER, SCRIPTS_DIR, classify, containsApprox, describeEntry, entriesFromGame, runTyping, squash, summarise } from './typing.mjs';
import { endRun, inPrivateNetwork, sleep } from './harness.mjs';

await inPrivateNetwork();

const { values: opts } = parseArgs({
  options: { root: { type: 'string' }, orlu: { type: 'string' }, game: { type: 'string' }, artifacts: { type: 'string' } },
});

// The subtitle box at its default anchor on a 1920x1080 screen.
const SUBTITLE_RECT = { x: 360, y: 850, w: 1200, h: 200 };

const step = (s) => console.log(`[e2e] ${s}`);

async function main() {
  const run = await runTyping({
    ...opts,
    display: 96,
    scripts: [path.join(SCRIPTS_DIR, 'dialogue_a.txt'), path.join(SCRIPTS_DIR, 'dialogue_b.txt')],
    speeds: [20, 40],
    subtitle: { rect: SUBTITLE_RECT },
    log: step,
  });
  let failed = run.failed;
  try {
    const entries = entriesFromGame(run.events);
    const classified = classify(entries, run.requests);
    fs.writeFileSync(path.join(opts.artifacts, 'realtime-typing.json'), JSON.stringify({
      events: run.events,
      requests: classified.map(({ entry, ...c }) => ({ ...c, entry: entry && `${entry.pass}:${entry.entry}` })),
      subtitles: run.subtitles,
    }, null, 1));
    if (!failed) {
      step('check the requests against what the game showed');
      const sum = summarise(entries, classified);
      const list = (xs) => xs.map((x) => `  ${x}`).join('\n');
      assert.equal(entries.filter((e) => e.cps === 20).length, 6, 'six entries at 20 characters a second');
      assert.equal(entries.filter((e) => e.cps === 40).length, 6, 'six entries at 40 characters a second');
      assert.deepEqual(sum.missing.map(describeEntry), [], `every entry's whole text reaches translate_text; requests:\n${list(run.requests.map((r) => r.text))}`);
      assert.deepEqual(sum.fragments.map((f) => f.text), [], 'no request holds a line cut in the middle');
      assert.deepEqual(sum.twice.map((t) => describeEntry(t.entry)), [], 'no entry is sent twice while it stays on screen');

      step('the subtitle box showed each entry\'s translation');
      for (const e of entries) {
        // The translation of the local backend holds the text it was sent; the screen reading
        // may get a few characters of it wrong.
        const sent = classified.find((c) => c.kind === 'whole' && c.entry === e);
        const shown = run.subtitles.some((sub) => squash(sub.read).includes('devth') && containsApprox(squash(sent.text), squash(sub.read)));
        assert.ok(shown, `the subtitle showed the translation of ${describeEntry(e)}; read:\n${list(run.subtitles.map((s) => squash(s.read)))}`);
      }
      step(`${sum.whole}/${sum.shown} entries whole, ${sum.sentences} first sentences, ${sum.still} parts the game held still, ` +
        `median ${sum.lagMedian} ms from shown to request`);

      step('the word cards the lines made');
      // Capture runs in the main window after each translation; the last ones may still be on their way.
      await sleep(3000);
      const cards = (await run.session.playerRest(PLAYER.email, PLAYER.password, 'orlu_cards?select=term&order=term.asc'))
        .map((c) => c.term);
      const spoken = entries.map((e) => squash(e.text)).join('\n');
      const speakers = new Set(entries.map((e) => e.speaker).filter(Boolean));
      step(`${cards.length} cards: ${cards.join(' ')}`);
      step(`cards not written so in the lines (dictionary forms, to check by eye): ${cards.filter((t) => !spoken.includes(t)).join(' ') || 'none'}`);
      assert.deepEqual(cards.filter((t) => speakers.has(t) && !spoken.includes(t)), [], 'no card is only a speaker\'s name');
    }
  } catch (e) {
    failed = e;
  }
  await endRun(run.session, failed);
}

main();
