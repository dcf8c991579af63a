import { useState } from 'react';
import { ClipboardPaste } from 'lucide-react';
import { Button } from '../components';
import { useInFlight } from '../core/useInFlight';
import { PASTE_PLACEHOLDER } from './helpTexts';
import { parseGlossaryPaste, type PasteResult } from './parseGlossaryPaste';
import type { BulkEntry, BulkResult } from './glossaryStore';

export const NOTHING_TO_IMPORT = 'ไม่พบรายการที่ถูกต้อง ตรวจรูปแบบ (ใช้ = คั่น)';

export const importResultText = (added: number, updated: number, skipped: number) =>
  `เพิ่ม ${added} · อัปเดต ${updated} · ข้าม ${skipped}`;

export function PasteImporter({ onImport }: { onImport(entries: BulkEntry[]): Promise<BulkResult> }) {
  const [text, setText] = useState('');
  const [preview, setPreview] = useState<PasteResult | null>(null);
  const [message, setMessage] = useState('');
  const blank = text.trim() === '';

  const [importAll, importing] = useInFlight(async () => {
    const parsed = preview ?? parseGlossaryPaste(text);
    if (parsed.terms.length === 0) {
      setMessage(NOTHING_TO_IMPORT);
      return;
    }
    const r = await onImport(parsed.terms);
    if ('error' in r) setMessage(r.error);
    else {
      setMessage(importResultText(r.added, r.updated, parsed.skipped));
      setText('');
      setPreview(null);
    }
  });

  return (
    <div className="mt-4 rounded-xl border border-ol-line bg-ol-panel2 p-4">
      <h3 className="text-[13px] font-medium text-ol-tx">วางรายการจาก AI (เพิ่มทีละหลายคำ)</h3>
      <p className="mt-1 text-xs leading-relaxed text-ol-tx2">
        รูปแบบบรรทัดละ 1 คำ: <code className="font-mono text-ol-indigo-l">คำต้นฉบับ = คำแปล = โน้ต</code> (โน้ตไม่บังคับ) กด
        “ดูตัวอย่าง / วิธีใช้” ด้านบนเพื่อรับ prompt ถาม AI
      </p>
      <textarea
        aria-label="วางรายการจาก AI"
        rows={5}
        value={text}
        placeholder={PASTE_PLACEHOLDER}
        onChange={(e) => {
          setText(e.currentTarget.value);
          setPreview(null);
          setMessage('');
        }}
        className="mt-3 w-full resize-y rounded-xl border border-ol-line bg-black/40 px-3 py-2 font-mono text-[13px] text-ol-tx placeholder:text-ol-tx3 focus:border-ol-indigo/60 focus:outline-none focus:ring-1 focus:ring-ol-indigo/40"
      />
      <div className="mt-2 flex flex-wrap items-center gap-2">
        <Button
          variant="secondary"
          size="sm"
          disabled={blank}
          onClick={() => {
            setMessage('');
            setPreview(parseGlossaryPaste(text));
          }}
        >
          ดูตัวอย่างก่อนเพิ่ม
        </Button>
        <Button size="sm" disabled={blank || importing} onClick={() => void importAll()}>
          <ClipboardPaste className="h-4 w-4" aria-hidden />
          เพิ่มทั้งหมด
        </Button>
        {message && (
          <span role="status" className="text-xs text-ol-tx2">
            {message}
          </span>
        )}
      </div>
      {preview && (
        <div data-testid="paste-preview" className="mt-3 rounded-lg border border-ol-line bg-black/20 p-3">
          <div className="text-xs text-ol-tx2">
            จะเพิ่ม/อัปเดต <b className="text-ol-tx">{preview.terms.length}</b> รายการ
            {preview.skipped > 0 && <span className="text-amber-300"> · ข้าม {preview.skipped} บรรทัด (ผิดรูปแบบ)</span>}
          </div>
          <ul className="mt-2 max-h-40 overflow-y-auto text-[13px] text-ol-tx">
            {preview.terms.map((t, i) => (
              <li key={i} className="py-0.5">
                {t.source} → {t.target}
                {t.note && <span className="text-ol-tx2"> ({t.note})</span>}
              </li>
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}
