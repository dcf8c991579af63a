import { useState } from 'react';
import { Download, Search } from 'lucide-react';
import { Badge, Button, InfoNote, Input, PageHeader } from '../components';

export interface HistoryRow {
  source: string;
  thai: string;
  lang: string;
  age: string;
}

export const SAMPLE_HISTORY: readonly HistoryRow[] = [
  { source: '新しいゲームを始める', thai: 'เริ่มเกมใหม่', lang: 'ja', age: '2 นาทีที่แล้ว' },
  { source: '지금 어디야?', thai: 'ตอนนี้อยู่ไหน', lang: 'ko', age: '5 นาทีที่แล้ว' },
  { source: '今日の会議は中止になりました。', thai: 'การประชุมวันนี้ถูกยกเลิก', lang: 'ja', age: '12 นาทีที่แล้ว' },
];

/** Rows whose source or Thai text holds the query exactly as typed; an empty query keeps all. */
export function filterHistory(rows: readonly HistoryRow[], query: string): HistoryRow[] {
  return rows.filter((r) => r.source.includes(query) || r.thai.includes(query));
}

export function HistoryPage() {
  const [query, setQuery] = useState('');
  const rows = filterHistory(SAMPLE_HISTORY, query);

  return (
    <div>
      <PageHeader
        title="ประวัติการแปล"
        subtitle="ค้นหาและส่งออกบรรทัดที่เคยแปล"
        action={
          <Button size="sm" variant="secondary" disabled>
            <Download className="h-3.5 w-3.5" aria-hidden />
            ส่งออก
          </Button>
        }
      />
      <InfoNote>
        ตอนนี้บรรทัดที่แปลถูกเก็บไว้ในหน่วยความจำชั่วคราวเท่านั้น การบันทึกถาวรลงฐานข้อมูลในเครื่อง และการส่งออกเป็น CSV
        และไปยังโปรแกรมแฟลชการ์ด จะมาในเวอร์ชันถัดไป แถวด้านล่างเป็นเพียงตัวอย่างหน้าตา
      </InfoNote>
      <div className="relative mb-4">
        <Search
          className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-ol-tx3"
          aria-hidden
        />
        <Input
          type="search"
          value={query}
          onChange={(e) => setQuery(e.currentTarget.value)}
          placeholder="ค้นหาคำแปล…"
          className="pl-9"
        />
      </div>
      {rows.length === 0 ? (
        <div className="rounded-2xl border border-ol-line bg-ol-panel2 px-5 py-8 text-center text-sm text-ol-tx2">
          ไม่พบผลลัพธ์
        </div>
      ) : (
        <ul className="flex flex-col gap-2">
          {rows.map((r) => (
            <li
              key={r.source}
              data-testid="history-row"
              className="flex items-center gap-3 rounded-xl border border-ol-line bg-ol-panel2 px-4 py-3"
            >
              <Badge variant="muted" size="sm" className="font-mono">
                {r.lang.toUpperCase()}
              </Badge>
              <div className="min-w-0 flex-1">
                <div className="truncate text-sm text-ol-tx">{r.thai}</div>
                <div className="truncate text-xs text-ol-tx3">{r.source}</div>
              </div>
              <span className="shrink-0 text-xs text-ol-tx3">{r.age}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
