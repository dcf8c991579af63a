import { useState } from 'react';
import { clearOcrSuspectCounts, readOcrSuspectCounts, type OcrSuspectCounts } from '../../shared/ocrSuspect';
import { finiteOr } from '../../shared/json';
import { languageNameTh } from '../../shared/languages';
import { Button } from '../components';

const REASON_LABELS: Readonly<Record<string, string>> = {
  'mixed-script': 'สคริปต์ปน',
  symbols: 'อักขระแปลก',
  other: 'อื่นๆ',
};

export interface DiagnosticsRow {
  lang: string;
  name: string;
  text: string;
}

const num = (v: unknown) => finiteOr(v, 0);

/** One row per language, the most frequent first; no rows when nothing was counted. */
export function diagnosticsRows(counts: OcrSuspectCounts): DiagnosticsRow[] {
  const entries = Object.entries(counts).map(([lang, e]) => ({
    lang,
    total: num(e?.total),
    reasons: typeof e?.reasons === 'object' && e.reasons !== null ? Object.entries(e.reasons) : [],
  }));
  if (entries.reduce((sum, e) => sum + e.total, 0) === 0) return [];
  return entries
    .sort((a, b) => b.total - a.total)
    .map((e) => {
      const reasons = e.reasons.map(([r, n]) => `${Object.hasOwn(REASON_LABELS, r) ? REASON_LABELS[r] : r} ${num(n)}`);
      return {
        lang: e.lang,
        name: languageNameTh(e.lang),
        text: [`${e.total} ครั้ง`, ...reasons].join(' · '),
      };
    });
}

export function OcrDiagnostics() {
  const [rows, setRows] = useState(() => diagnosticsRows(readOcrSuspectCounts()));
  return (
    <div className="rounded-2xl border border-ol-line bg-ol-panel2 p-4">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h3 className="text-sm font-medium text-ol-tx">ตรวจพบ OCR อาจอ่านเพี้ยน</h3>
          <p className="mt-0.5 text-xs text-ol-tx2">เก็บในเครื่องเท่านั้น (ไม่ส่งออก) ใช้ดูว่าภาษาไหนอ่านเพี้ยนบ่อย</p>
        </div>
        <div className="flex shrink-0 gap-2">
          <Button variant="secondary" size="sm" onClick={() => setRows(diagnosticsRows(readOcrSuspectCounts()))}>
            รีเฟรช
          </Button>
          <Button
            variant="ghost"
            size="sm"
            onClick={() => {
              clearOcrSuspectCounts();
              setRows([]);
            }}
          >
            ล้าง
          </Button>
        </div>
      </div>
      {rows.length === 0 ? (
        <p className="mt-3 text-[13px] text-ol-tx3">ยังไม่พบ แปลสักพัก ระบบจะเก็บสถิติให้เอง</p>
      ) : (
        <ul className="mt-3 flex flex-col">
          {rows.map((r) => (
            <li
              key={r.lang}
              data-testid="diagnostics-row"
              className="flex items-center justify-between gap-4 border-b border-ol-line py-2 text-[13px] last:border-b-0"
            >
              <span className="text-ol-tx">{r.name}</span>
              <span className="text-xs tabular-nums text-ol-tx2">{r.text}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
