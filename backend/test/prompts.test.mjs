// The text routines of the function handlers, loaded from their TypeScript
// sources the way the stand-in loads them.

import { describe, it, before } from 'node:test';
import assert from 'node:assert/strict';
import { register } from 'node:module';

register('../local/ts-hooks.mjs', import.meta.url);

let prompts;
let dev;
let ratelimit;
before(async () => {
  prompts = await import('../supabase/functions/_shared/prompts.ts');
  dev = await import('../supabase/functions/_shared/dev.ts');
  ratelimit = await import('../supabase/functions/_shared/ratelimit.ts');
});

describe('model output clean-up', () => {
  const cases = [
    ['echoed markers', '<<<ORLU_GAME_TEXT>>>\nสวัสดี\n<<<ORLU_END>>>', 'สวัสดี'],
    ['indented marker lines', '  <<<ORLU_END>>>  \nก', 'ก'],
    ['carriage returns', 'หนึ่ง\r\nสอง\r\n', 'หนึ่ง\nสอง'],
    ['a marker inside a line stays', 'ก <<<ORLU_END>>> ข', 'ก <<<ORLU_END>>> ข'],
    ['only markers', '<<<ORLU_GAME_TEXT>>>\n<<<ORLU_END>>>', ''],
    ['surrounding blanks', '\n  ข้อความ  \n\n', 'ข้อความ'],
  ];
  for (const [name, input, expected] of cases) {
    it(`cleans ${name}`, () => assert.equal(prompts.cleanModelOutput(input), expected));
  }
});

describe('language names', () => {
  const cases = [
    ['ja', 'Japanese'],
    ['zh-Hans', 'Simplified Chinese'],
    ['zh-Hant-TW', 'Traditional Chinese'],
    ['ko', 'Korean'],
    ['EN-us', 'English'],
    ['th', 'Thai'],
    ['', 'the source language'],
    ['x"y', 'the language with the code "xy"'],
  ];
  for (const [code, name] of cases) {
    it(`names ${JSON.stringify(code)}`, () => assert.equal(prompts.languageName(code), name));
  }
});

describe('development sentence split', () => {
  const cases = [
    ['猫がいる。犬もいる！', ['猫がいる。', '犬もいる！']],
    ['First. Second?! third', ['First.', 'Second?!', 'third']],
    ['一行目\n二行目', ['一行目', '二行目']],
    ['  ', []],
  ];
  for (const [text, expected] of cases) {
    it(`splits ${JSON.stringify(text)}`, () => assert.deepEqual(dev.splitSentencesForDev(text), expected));
  }
});

describe('rate limiter', () => {
  it('allows the limit per key and window, then again in the next window', () => {
    let now = 0;
    const limiter = new ratelimit.RateLimiter(2, () => now);
    assert.deepEqual(
      [limiter.take('a'), limiter.take('a'), limiter.take('a'), limiter.take('b')],
      [true, true, false, true],
    );
    now = 60_000;
    assert.equal(limiter.take('a'), true);
    const off = new ratelimit.RateLimiter(0, () => now);
    assert.ok(
      [1, 2, 3].every(() => off.take('a')),
      '0 means no limit',
    );
  });
});
