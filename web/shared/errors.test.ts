import { describe, expect, it } from 'vitest';
import { ERROR_TEXTS, errorText, targetLostText, TARGET_LOST_TEXT, CANNOT_RENDER_TEXT } from './errors';

const OTHER = '⚠️ แปลไม่สำเร็จ ลองใหม่อีกครั้ง';

describe('errorText', () => {
  it.each([
    ['network', '⚠️ เชื่อมต่อ AI ไม่ได้ ตรวจอินเทอร์เน็ตแล้วลองใหม่'],
    ['auth', '⚠️ ปัญหาการตั้งค่า AI ติดต่อผู้ดูแล'],
    ['quota', '⚠️ ใช้งานเกินโควต้า รอสักครู่แล้วลองใหม่'],
    ['other', OTHER],
    ['too_long', '⚠️ ข้อความยาวเกินไป เลือกพื้นที่ให้เล็กลง'],
    ['rate', '⚠️ แปลเร็วเกินไป พักสักครู่แล้วลองใหม่'],
    ['busy', '⚠️ ระบบแปลกำลังใช้งานหนาแน่น พักสักครู่แล้วลองใหม่'],
    ['ocr_pack_missing', '⚠️ ภาษานี้ยังไม่มีชุดอ่านข้อความในเครื่อง ลองใหม่อีกครั้งหรือเปิดแอปใหม่'],
    ['target_lost', 'ไม่เห็นหน้าต่างที่เลือกไว้ กดเลือกพื้นที่ใหม่อีกครั้ง'],
    ['cannot_render', 'หน้าต่างนี้ไม่เปิดให้อ่านภาพ ลองเลือกหน้าต่างอื่นดู'],
  ])('maps the kind %s to its message', (kind, message) => {
    expect(errorText(kind)).toBe(message);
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

  it('has exactly the ten kinds', () => {
    expect(Object.keys(ERROR_TEXTS).sort()).toEqual(
      ['auth', 'busy', 'cannot_render', 'network', 'ocr_pack_missing', 'other', 'quota', 'rate', 'target_lost', 'too_long'],
    );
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
