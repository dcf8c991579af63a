import { useController, useOverlay } from '../context';

/** Shown while the source language has no on-device recognizer: what happens instead and what to do. */
export function NoPackNotice() {
  const ctl = useController();
  const signedIn = useOverlay((s) => s.token !== null);
  const win11 = useOverlay((s) => s.isWindows11);
  return (
    <div
      data-testid="no-pack-notice"
      className="mx-3.5 mb-2 rounded-lg border border-amber-400/30 bg-amber-400/5 p-2 text-[12px] text-amber-100"
    >
      <p>
        {signedIn
          ? 'ภาษานี้ยังไม่มีชุดอ่านข้อความในเครื่อง แอปจึงใช้โหมดสำรอง (AI Vision) ให้อัตโนมัติเมื่อกด F9 อ่านได้ตามปกติ แต่ช้ากว่าเล็กน้อย'
          : 'ภาษานี้ยังไม่มีชุดอ่านข้อความในเครื่อง แอปจะอ่านให้ด้วยโหมดสำรอง (AI Vision) ซึ่งต้องเข้าสู่ระบบก่อน'}
      </p>
      <div className="mt-1.5 flex flex-wrap gap-1.5">
        {!signedIn && (
          <button
            type="button"
            className="ol-grad rounded-md px-2 py-0.5 text-white"
            onClick={() => ctl.openMainWindow()}
          >
            เปิดหน้าเข้าสู่ระบบ
          </button>
        )}
        {win11 && (
          <button
            type="button"
            className="rounded-md border border-ol-line2 px-2 py-0.5"
            onClick={() => ctl.openLanguageSettings()}
          >
            เพิ่มภาษาในการตั้งค่า
          </button>
        )}
        <button
          type="button"
          className="rounded-md border border-ol-line2 px-2 py-0.5"
          onClick={() => void ctl.recheckOcrLangs()}
        >
          ตรวจอีกครั้ง
        </button>
      </div>
    </div>
  );
}
