// What the glossary store answers the editor, in words for the player.
import { UNSAVED_QUEUE_MESSAGE } from '../core/storedQueue';

export type GlossaryResult = { ok: true } | { ok: false; message: string };
export type BulkResult = { added: number; updated: number } | { error: string };
export interface BulkEntry {
  source: string;
  target: string;
  note?: string | null;
}

export const GLOSSARY_MESSAGES = {
  notConfigured: 'ยังไม่ได้ตั้งค่าระบบบัญชี',
  noTitle: 'เลือกหรือพิมพ์ชื่อเนื้อหาก่อน',
  needBoth: 'กรอกทั้งคำต้นทางและคำแปล',
  signIn: 'เข้าสู่ระบบก่อนเพิ่มคำ',
  addFailed: 'เพิ่มไม่สำเร็จ ลองใหม่',
  titleBlank: 'ชื่อหัวข้อว่างไม่ได้',
  titleTaken: 'ชื่อนี้มีอยู่แล้ว',
  titleRenameFailed: 'เปลี่ยนชื่อไม่สำเร็จ ลองใหม่',
  categoryBlank: 'ชื่อหมวดว่างไม่ได้',
  categoryTaken: 'หมวดนี้มีอยู่แล้ว',
  categoryRenameFailed: 'เปลี่ยนชื่อหมวดไม่สำเร็จ ลองใหม่',
  sourceTaken: 'มีคำนี้ในหัวข้อนี้แล้ว',
  saveRefused: 'บันทึกการแก้ไขไม่สำเร็จ ลองใหม่',
  savePending: 'ยังบันทึกการแก้ไขไม่ได้ จะบันทึกให้เองเมื่อเชื่อมต่อได้',
  removeRefused: 'ลบคำไม่สำเร็จ ลองใหม่',
  deleteTitleRefused: 'ลบหัวข้อไม่สำเร็จ ลองใหม่',
  deleteCategoryRefused: 'ลบหมวดไม่สำเร็จ ลองใหม่',
  loadFailed: 'โหลด glossary ไม่สำเร็จ',
  queueUnsaved: UNSAVED_QUEUE_MESSAGE,
} as const;

export interface RenameMessages {
  blank: string;
  taken: string;
  failed: string;
}
export const TITLE_RENAME: RenameMessages = {
  blank: GLOSSARY_MESSAGES.titleBlank,
  taken: GLOSSARY_MESSAGES.titleTaken,
  failed: GLOSSARY_MESSAGES.titleRenameFailed,
};
export const CATEGORY_RENAME: RenameMessages = {
  blank: GLOSSARY_MESSAGES.categoryBlank,
  taken: GLOSSARY_MESSAGES.categoryTaken,
  failed: GLOSSARY_MESSAGES.categoryRenameFailed,
};
