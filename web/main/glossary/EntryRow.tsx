import { useEffect, useState, type FormEvent } from 'react';
import { Check, Plus, Trash2 } from 'lucide-react';
import { Button, Input } from '../components';
import { useInFlight } from '../core/useInFlight';
import { ENTRY_EXAMPLE } from './helpTexts';
import type { GlossaryTerm, TermChanges } from './glossaryStore';

/** Whether the fields differ from the stored row once trimmed (a missing note counts as empty). */
export function rowChanged(row: GlossaryTerm, source: string, target: string, note: string): boolean {
  return source.trim() !== row.source_term || target.trim() !== row.target_term || note.trim() !== (row.note ?? '');
}

const compact = 'h-9 text-[13px]';

export function EntryRow({
  row,
  onUpdate,
  onRemove,
}: {
  row: GlossaryTerm;
  onUpdate(id: string, changes: TermChanges): void;
  onRemove(id: string): void;
}) {
  const [source, setSource] = useState(row.source_term);
  const [target, setTarget] = useState(row.target_term);
  const [note, setNote] = useState(row.note ?? '');

  // The stored row may change under the fields: a rollback, an import. Each field follows
  // its own column only, so a change to one leaves the text being typed in another.
  useEffect(() => setSource(row.source_term), [row.source_term]);
  useEffect(() => setTarget(row.target_term), [row.target_term]);
  useEffect(() => setNote(row.note ?? ''), [row.note]);

  const changed = rowChanged(row, source, target, note);
  const save = () => {
    if (!changed || !source.trim() || !target.trim()) return;
    onUpdate(row.id, { source_term: source, target_term: target, note });
  };

  return (
    <div
      data-testid="glossary-entry"
      className="flex items-center gap-2 border-b border-ol-line px-3 py-2 last:border-b-0"
    >
      <Input
        aria-label="คำต้นฉบับ"
        placeholder="คำต้นฉบับ"
        value={source}
        onChange={(e) => setSource(e.currentTarget.value)}
        onBlur={save}
        className={`${compact} flex-[1.1]`}
      />
      <span className="text-ol-tx3" aria-hidden>
        →
      </span>
      <Input
        aria-label="คำแปล"
        placeholder="คำแปล"
        value={target}
        onChange={(e) => setTarget(e.currentTarget.value)}
        onBlur={save}
        className={`${compact} flex-[1.1]`}
      />
      <Input
        aria-label="โน้ต"
        placeholder="โน้ต (ไม่บังคับ)"
        value={note}
        onChange={(e) => setNote(e.currentTarget.value)}
        onBlur={save}
        className={`${compact} flex-[1.4]`}
      />
      <div className="flex w-[4.5rem] shrink-0 justify-end gap-1">
        {changed && (
          <Button
            variant="ghost"
            size="icon"
            title="บันทึก"
            aria-label="บันทึก"
            onClick={save}
            className="h-8 w-8 text-ol-green"
          >
            <Check className="h-4 w-4" aria-hidden />
          </Button>
        )}
        <Button
          variant="ghost"
          size="icon"
          title="ลบ"
          aria-label="ลบ"
          onClick={() => onRemove(row.id)}
          className="h-8 w-8 hover:text-ol-pink"
        >
          <Trash2 className="h-4 w-4" aria-hidden />
        </Button>
      </div>
    </div>
  );
}

export function EntryForm({
  onAdd,
  autoFocus = false,
}: {
  onAdd(source: string, target: string, note: string): Promise<{ ok: true } | { ok: false; message: string }>;
  autoFocus?: boolean;
}) {
  const [source, setSource] = useState('');
  const [target, setTarget] = useState('');
  const [note, setNote] = useState('');
  const [error, setError] = useState('');

  const [add, adding] = useInFlight(async () => {
    setError('');
    const r = await onAdd(source, target, note);
    if (!r.ok) setError(r.message);
    else {
      setSource('');
      setTarget('');
      setNote('');
    }
  });
  const submit = (e: FormEvent) => {
    e.preventDefault();
    void add();
  };

  return (
    <form onSubmit={submit} className="flex flex-col gap-2 border-t border-ol-line bg-white/[0.015] px-3 py-3">
      <div className="flex items-center gap-2">
        <Input
          autoFocus={autoFocus}
          placeholder={`คำต้นฉบับ (เช่น ${ENTRY_EXAMPLE.source})`}
          value={source}
          onChange={(e) => setSource(e.currentTarget.value)}
          className={`${compact} flex-[1.1]`}
        />
        <span className="text-ol-tx3" aria-hidden>
          →
        </span>
        <Input
          placeholder={`คำแปล (เช่น ${ENTRY_EXAMPLE.target})`}
          value={target}
          onChange={(e) => setTarget(e.currentTarget.value)}
          className={`${compact} flex-[1.1]`}
        />
        <Input
          placeholder={`โน้ต (เช่น ${ENTRY_EXAMPLE.note})`}
          value={note}
          onChange={(e) => setNote(e.currentTarget.value)}
          className={`${compact} flex-[1.4]`}
        />
        <Button type="submit" size="sm" disabled={adding} className="h-9 w-[4.5rem] shrink-0">
          <Plus className="h-4 w-4" aria-hidden />
          เพิ่ม
        </Button>
      </div>
      {error && (
        <div
          role="alert"
          className="rounded-lg border border-ol-pink/30 bg-ol-pink/10 px-3 py-1.5 text-xs text-ol-pink"
        >
          {error}
        </div>
      )}
    </form>
  );
}
