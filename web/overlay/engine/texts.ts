// What the engines show the player: errors of their own, notices and status lines.
// Messages for the host's error kinds are in shared/errors.ts.

export const SIGN_IN_TEXT = '⚠️ เข้าสู่ระบบก่อนเพื่อแปล เปิดแดชบอร์ดแล้วเข้าสู่ระบบที่หน้าบัญชี';

// Notices of the toolbar.
export const NO_REALTIME_TEXT = 'โหมดเรียลไทม์ยังไม่รองรับภาษานี้ กด F9 เพื่อแปลทีละภาพได้ตามปกติ';
export const RECHECKED_NOTICE = 'ตรวจแล้ว ถ้ายังไม่ขึ้นให้เปิดแอปใหม่อีกครั้ง';
// A drag under the least size marks nothing; the player is told rather than left guessing.
export const TOO_SMALL_NOTICE = 'พื้นที่เล็กเกินไป ลากให้กว้างและสูงอย่างน้อย 8 พิกเซล';
export const TOO_SMALL_KEPT_NOTICE = 'พื้นที่เล็กเกินไป ลากให้กว้างและสูงอย่างน้อย 8 พิกเซล ยังใช้พื้นที่เดิมอยู่';
export const ADD_LANGUAGE_NOTICE = 'เพิ่มภาษาเสร็จแล้วกดตรวจอีกครั้ง ถ้ายังไม่ขึ้นให้เปิดแอปใหม่';

// Status of a one-shot read.
export const STATUS_OCR = 'OCR…';
export const STATUS_VISION = 'กำลังอ่าน (Vision)…';
export const STATUS_TRANSLATING = 'กำลังแปล…';

// The realtime line of the caption box when no translation is shown.
export const REALTIME_DETECTING_TEXT = 'กำลังตรวจจับ…';
export const REALTIME_IDLE_TEXT = 'พักการแปล (รอข้อความ)';
export const REALTIME_TRANSLATING_TEXT = 'กำลังแปล…';
