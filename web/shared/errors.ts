// Messages shown for the error kinds with which host commands reject.
import type { ErrorKind } from './wire';

export const TARGET_LOST_TEXT = 'ไม่เห็นหน้าต่างที่เลือกไว้ กดเลือกพื้นที่ใหม่อีกครั้ง';
export const CANNOT_RENDER_TEXT = 'หน้าต่างนี้ไม่เปิดให้อ่านภาพ ลองเลือกหน้าต่างอื่นดู';

// One text for every error kind of the wire (wire.json): a kind missing here, or one the
// host does not know, fails the build. A page compares a rejection only with these kinds
// (through `ErrorKind`), never with a retyped literal.
export const ERROR_TEXTS = {
  network: '⚠️ เชื่อมต่อ AI ไม่ได้ ตรวจอินเทอร์เน็ตแล้วลองใหม่',
  auth: '⚠️ ปัญหาการตั้งค่า AI ติดต่อผู้ดูแล',
  quota: '⚠️ ใช้งานเกินโควต้า รอสักครู่แล้วลองใหม่',
  other: '⚠️ แปลไม่สำเร็จ ลองใหม่อีกครั้ง',
  too_long: '⚠️ ข้อความยาวเกินไป เลือกพื้นที่ให้เล็กลง',
  rate: '⚠️ แปลเร็วเกินไป พักสักครู่แล้วลองใหม่',
  busy: '⚠️ ระบบแปลกำลังใช้งานหนาแน่น พักสักครู่แล้วลองใหม่',
  ocr_pack_missing: '⚠️ ภาษานี้ยังไม่มีชุดอ่านข้อความในเครื่อง ลองใหม่อีกครั้งหรือเปิดแอปใหม่',
  target_lost: TARGET_LOST_TEXT,
  cannot_render: CANNOT_RENDER_TEXT,
} as const satisfies Readonly<Record<ErrorKind, string>>;

export type { ErrorKind };

/** Whether a rejection is exactly one of the kinds above. */
export function isErrorKind(error: unknown): error is ErrorKind {
  return typeof error === 'string' && Object.prototype.hasOwnProperty.call(ERROR_TEXTS, error);
}

/** The message for an error string; raw host text is never shown. */
export function errorText(error: unknown): string {
  return isErrorKind(error) ? ERROR_TEXTS[error] : ERROR_TEXTS.other;
}

/** The message for a window-finding state or a target-lost event payload. */
export function targetLostText(state: unknown): string {
  return state === 'cannot_render' ? CANNOT_RENDER_TEXT : TARGET_LOST_TEXT;
}

/** A rejection turned into text: a plain string (as host.ts rejects) as it is, anything else described. */
export function rejectionText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  if (reason === undefined || reason === null) return 'unknown error';
  try {
    return typeof reason === 'object' ? JSON.stringify(reason) : String(reason);
  } catch {
    return String(reason);
  }
}
