import { describe, expect, it } from 'vitest';
import { AUTH_FALLBACK_TEXT, authErrorText, messageOf } from './authErrors';

const WRONG = 'อีเมลหรือรหัสผ่านไม่ถูกต้อง';
const TAKEN = 'อีเมลนี้ถูกใช้สมัครแล้ว ลองเข้าสู่ระบบแทน';
const UNCONFIRMED = 'ยังไม่ได้ยืนยันอีเมล กรอกรหัสที่ส่งไปก่อนเข้าสู่ระบบ';
const CODE = 'รหัสไม่ถูกต้องหรือหมดอายุ กดขอรหัสใหม่';
const RATE = 'ขอรหัสบ่อยเกินไป รอสักครู่แล้วลองใหม่';
const SHORT = 'รหัสผ่านสั้นเกินไป (อย่างน้อย 6 ตัวอักษร)';
const EMAIL = 'รูปแบบอีเมลไม่ถูกต้อง';
const NET = 'เชื่อมต่อเซิร์ฟเวอร์ไม่ได้ ตรวจอินเทอร์เน็ตแล้วลองใหม่';

describe('authErrorText', () => {
  it.each([
    ['Invalid login credentials', WRONG],
    ['INVALID LOGIN CREDENTIALS', WRONG],
    ['User already registered', TAKEN],
    ['A user with this email address has already been registered', TAKEN],
    ['Email not confirmed', UNCONFIRMED],
    ['Token has expired or is invalid', CODE],
    ['Invalid OTP', CODE],
    ['token is INVALID', CODE],
    ['Email rate limit exceeded', RATE],
    ['Too many requests', RATE],
    ['Password should be at least 6 characters.', SHORT],
    ['Unable to validate email address: invalid format', EMAIL],
    ['Invalid email', EMAIL],
    ['Failed to fetch', NET],
    ['fetch failed', NET],
    ['NetworkError when attempting to fetch resource.', NET],
    ['New password should be different from the old password.', AUTH_FALLBACK_TEXT],
    ['Database error saving new user', AUTH_FALLBACK_TEXT],
    ['', AUTH_FALLBACK_TEXT],
  ])('%j → %s', (message, text) => {
    expect(authErrorText(message)).toBe(text);
  });

  it.each([null, undefined])('a missing message (%s) counts as empty', (m) => {
    expect(authErrorText(m)).toBe(AUTH_FALLBACK_TEXT);
  });

  it.each([
    // Rows are tried in order; the earlier row wins when a message matches two.
    ['Invalid login credentials: too many attempts', WRONG],
    ['Token invalid: rate limit', CODE],
    ['Password must be at least 8 characters (network policy)', SHORT],
    ['OTP could not be sent: network error', CODE],
  ])('%j matches its first row', (message, text) => {
    expect(authErrorText(message)).toBe(text);
  });
});

describe('messageOf', () => {
  it.each([
    [new TypeError('fetch failed'), 'fetch failed'],
    [{ message: 'Email not confirmed', status: 400 }, 'Email not confirmed'],
    ['plain text', 'plain text'],
    [{ message: 42 }, ''],
    [null, ''],
    [undefined, ''],
  ])('%o → %j', (error, message) => {
    expect(messageOf(error)).toBe(message);
  });
});
