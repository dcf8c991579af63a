// The account service's messages are English and vary by version; the page only
// relies on these fragments. The first matching row wins.
const ROWS: ReadonlyArray<[(m: string) => boolean, string]> = [
  [(m) => m.includes('invalid login credentials'), 'อีเมลหรือรหัสผ่านไม่ถูกต้อง'],
  [(m) => m.includes('already registered') || m.includes('already been registered'), 'อีเมลนี้ถูกใช้สมัครแล้ว ลองเข้าสู่ระบบแทน'],
  [(m) => m.includes('email not confirmed'), 'ยังไม่ได้ยืนยันอีเมล กรอกรหัสที่ส่งไปก่อนเข้าสู่ระบบ'],
  [
    (m) => m.includes('token has expired') || m.includes('otp') || (m.includes('token') && m.includes('invalid')),
    'รหัสไม่ถูกต้องหรือหมดอายุ กดขอรหัสใหม่',
  ],
  [(m) => m.includes('rate limit') || m.includes('too many'), 'ขอรหัสบ่อยเกินไป รอสักครู่แล้วลองใหม่'],
  [(m) => m.includes('password') && m.includes('least'), 'รหัสผ่านสั้นเกินไป (อย่างน้อย 6 ตัวอักษร)'],
  [(m) => m.includes('unable to validate email') || m.includes('invalid email'), 'รูปแบบอีเมลไม่ถูกต้อง'],
  [
    (m) => m.includes('failed to fetch') || m.includes('network') || m.includes('fetch'),
    'เชื่อมต่อเซิร์ฟเวอร์ไม่ได้ ตรวจอินเทอร์เน็ตแล้วลองใหม่',
  ],
];

export const AUTH_FALLBACK_TEXT = 'เกิดข้อผิดพลาด ลองใหม่อีกครั้ง';

export function authErrorText(message: string | null | undefined): string {
  const m = (message ?? '').toLowerCase();
  for (const [test, text] of ROWS) if (test(m)) return text;
  return AUTH_FALLBACK_TEXT;
}

/** The message of a service error or of a thrown value (a failed request, say). */
export function messageOf(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object' && 'message' in error) {
    const m = (error as { message: unknown }).message;
    return typeof m === 'string' ? m : '';
  }
  return '';
}
