import { describe, expect, it } from 'vitest';
import { ERROR_TEXTS, errorText, rejectionText, targetLostText, TARGET_LOST_TEXT, CANNOT_RENDER_TEXT } from './errors';

const OTHER = '⚠️ แปลไม่สำเร็จ ลองใหม่อีกครั้ง';

describe('errorText', () => {
  it.each([
    ['network', ERROR_TEXTS.network],
    ['target_lost', TARGET_LOST_TEXT],
    ['cannot_render', CANNOT_RENDER_TEXT],
  ])('gives the kind %s its own message', (kind, message) => {
    expect(errorText(kind)).toBe(message);
    expect(message).not.toBe(OTHER);
  });

  it.each([
    ['an empty string', ''],
    ['the page time-out', 'timeout'],
    ['a step name with a reason', 'engine: recognizer failed'],
    ['a kind with a prefix', 'Error: network'],
    ['a kind with padding', ' auth '],
    ['an upper-case kind', 'NETWORK'],
    ['an inherited object key', 'toString'],
    ['a non-string', { error: 'auth' }],
  ])('falls back to the "other" message for %s', (_, value) => {
    expect(errorText(value)).toBe(OTHER);
  });
});

describe('targetLostText', () => {
  it.each([
    ['cannot_render', CANNOT_RENDER_TEXT],
    ['target_lost', TARGET_LOST_TEXT],
    ['no_region', TARGET_LOST_TEXT],
    ['no_candidate', TARGET_LOST_TEXT],
    ['found', TARGET_LOST_TEXT],
    ['', TARGET_LOST_TEXT],
    [null, TARGET_LOST_TEXT],
  ])('state %j', (state, text) => {
    expect(targetLostText(state)).toBe(text);
  });
});

describe('rejectionText', () => {
  const circular: Record<string, unknown> = {};
  circular.self = circular;
  it.each([
    ['a host kind as it is', 'network', 'network'],
    ['an Error by its message', new Error('bridge gone'), 'bridge gone'],
    ['nothing', undefined, 'unknown error'],
    ['null', null, 'unknown error'],
    ['an object as JSON', { code: 5 }, '{"code":5}'],
    ['an object JSON cannot write', circular, '[object Object]'],
    ['a number', 42, '42'],
  ])('gives %s', (_, reason, text) => {
    expect(rejectionText(reason)).toBe(text);
  });
});
