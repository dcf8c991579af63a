// Messages shown for the error kinds with which host commands reject.

export const TARGET_LOST_TEXT = 'ไม่เห็นหน้าต่างที่เลือกไว้ กดเลือกพื้นที่ใหม่อีกครั้ง';
export const CANNOT_RENDER_TEXT = 'หน้าต่างนี้ไม่เปิดให้อ่านภาพ ลองเลือกหน้าต่างอื่นดู';

export const ERROR_TEXTS: Readonly<Record<string, string>> = {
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
};

/** The message for an error string; raw host text is never shown. */
export function errorText(error: unknown): string {
  const key = typeof error === 'string' ? error : '';
  return Object.prototype.hasOwnProperty.call(ERROR_TEXTS, key) ? ERROR_TEXTS[key] : ERROR_TEXTS.other;
}

/** The message for a window-finding state or a target-lost event payload. */
export function targetLostText(state: unknown): string {
  return state === 'cannot_render' ? CANNOT_RENDER_TEXT : TARGET_LOST_TEXT;
}

/** A rejection turned into text, as host.ts delivers it (a plain string) or anything else. */
export function rejectionText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}
