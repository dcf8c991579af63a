// The settings page's texts for what the host reports: pack installs, update checks,
// download progress and the log file.
import type { LogInfo } from '../../shared/commands';
import type { UpdateProgress } from '../../shared/events';
import { onWindows } from '../../shared/desktop';

export const OCR_PACK_NAMES_TH: Readonly<Record<string, string>> = {
  'en-US': 'อังกฤษ',
  ja: 'ญี่ปุ่น',
  ko: 'เกาหลี',
  'zh-Hans-CN': 'จีนตัวย่อ',
  'zh-Hant-TW': 'จีนตัวเต็ม',
};

export const packName = (key: string) => (Object.hasOwn(OCR_PACK_NAMES_TH, key) ? OCR_PACK_NAMES_TH[key] : key);

export const PACK_READY_TEXT = 'ติดตั้งแล้ว ใช้งานได้เลย';

const PACK_STATUS_TEXT: Readonly<Record<string, string>> = {
  installed: PACK_READY_TEXT,
  already_installed: PACK_READY_TEXT,
  installed_not_ready: 'ติดตั้งเสร็จแล้ว แต่ระบบยังไม่เห็นภาษานี้ ลองปิดแล้วเปิดแอปอีกครั้ง',
  cancelled: 'ยกเลิกแล้ว ต้องกดอนุญาตในหน้าต่างของ Windows เพื่อติดตั้ง',
  timeout: 'ใช้เวลานานกว่าปกติ Windows อาจยังทำงานอยู่เบื้องหลัง ลองเปิดหน้านี้ใหม่ภายหลังเพื่อดูผล',
  busy: 'กำลังติดตั้งอยู่แล้ว รอสักครู่',
  failed: 'ติดตั้งไม่สำเร็จ ลองรีสตาร์ทเครื่องแล้วกดใหม่อีกครั้ง ระหว่างนี้ใช้โหมดเนื้อหายาก (Vision) แปลภาษานี้ได้เลย',
  unknown_key: 'ติดตั้งไม่สำเร็จ ลองรีสตาร์ทเครื่องแล้วกดใหม่อีกครั้ง ระหว่างนี้ใช้โหมดเนื้อหายาก (Vision) แปลภาษานี้ได้เลย',
};

// On Linux a pack is a Debian package, installed through the desktop's administrator prompt.
const PACK_STATUS_TEXT_LINUX: Readonly<Record<string, string>> = {
  cancelled: 'ยกเลิกแล้ว ต้องยืนยันรหัสผ่านผู้ดูแลในหน้าต่างที่ขึ้นมาเพื่อติดตั้ง',
  timeout: 'ใช้เวลานานกว่าปกติ ตัวติดตั้งแพ็กเกจอาจยังทำงานอยู่เบื้องหลัง ลองเปิดหน้านี้ใหม่ภายหลังเพื่อดูผล',
};

/** The message for an install status word; an unknown word shows as itself. */
export function packStatusText(status: string | null | undefined): string {
  if (status === null || status === undefined) return '';
  if (!onWindows() && Object.hasOwn(PACK_STATUS_TEXT_LINUX, status)) return PACK_STATUS_TEXT_LINUX[status];
  return Object.hasOwn(PACK_STATUS_TEXT, status) ? PACK_STATUS_TEXT[status] : status;
}

export function formatElapsed(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  if (s < 60) return `ผ่านไป ${s} วินาที`;
  return `ผ่านไป ${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

export function installNote(timeoutSecs: number): string {
  const prompt = onWindows() ? 'กดอนุญาตในหน้าต่างของ Windows ถ้ามีขึ้นมา' : 'ใส่รหัสผ่านผู้ดูแลในหน้าต่างที่ขึ้นมา ถ้ามี';
  return `ปกติไม่กี่นาที บางเครื่องนานได้ถึง ${Math.round(timeoutSecs / 60)} นาที ออกจากหน้านี้ได้ ผลจะยังอยู่ ${prompt}`;
}

/** What the OCR section says about the engine and where packs come from, per desktop. */
export function ocrEngineTexts() {
  return onWindows()
    ? {
        engine: 'Windows OCR',
        engineHint: 'ใช้ Windows OCR ในเครื่อง (ออฟไลน์)',
        packsHint: 'ติดตั้งจากตรงนี้ได้เลย จะไม่เพิ่มแป้นพิมพ์ใน Win + Space',
        packsNote: 'ถ้าปุ่มใช้ไม่ได้ เพิ่มแพ็กภาษาจาก Windows Settings → Language ได้เหมือนเดิม',
      }
    : {
        engine: 'Tesseract',
        engineHint: 'ใช้ Tesseract OCR ในเครื่อง (ออฟไลน์)',
        packsHint: 'ติดตั้งจากตรงนี้ได้เลย แต่ละภาษาเป็นแพ็กเกจ Debian (tesseract-ocr-…) ไม่เปลี่ยนแป้นพิมพ์',
        packsNote: 'ถ้าปุ่มใช้ไม่ได้ ติดตั้งแพ็กเกจเองได้ เช่น sudo apt install tesseract-ocr-jpn',
      };
}

export const UPDATE_DONE_TEXT = 'ดาวน์โหลดเสร็จแล้ว กำลังติดตั้งแล้วเปิดแอปใหม่';
export const UPDATE_FAILED_TEXT = 'ดาวน์โหลดไม่สำเร็จ ลองใหม่อีกครั้ง';

/** The message for the answer of a manual check; no answer reads as a failure. */
export function updateCheckText(answer: { status: string; version: string | null } | null | undefined): string {
  switch (answer?.status) {
    case 'up_to_date':
      return 'ใช้เวอร์ชันล่าสุดอยู่แล้ว';
    case 'update_found':
      return `พบเวอร์ชัน ${answer.version ?? ''} ดูกล่องข้อความที่ขึ้นมา`;
    case 'busy':
      return 'กำลังตรวจสอบอยู่แล้ว รอสักครู่';
    case 'unsupported':
      return 'บิลด์นี้รับอัปเดตจากช่องทางที่ติดตั้งมา';
    default:
      return 'ตรวจสอบไม่สำเร็จ ลองใหม่อีกครั้ง';
  }
}

/** The figure beside the progress bar: the percent, or the size so far when the total is unknown. */
export function progressText(p: UpdateProgress): string {
  return p.percent !== null ? `${p.percent}%` : `${(p.downloaded / 1048576).toFixed(1)} MB`;
}

export function logHint(info: LogInfo | null): string {
  if (!info) return 'กำลังตรวจ';
  if (info.last_error) return `เขียนไฟล์ไม่สำเร็จ: ${info.last_error}`;
  return info.exists ? info.file : `${info.file} (ยังไม่มีไฟล์ จะสร้างเมื่อเปิดแอปครั้งถัดไป)`;
}
