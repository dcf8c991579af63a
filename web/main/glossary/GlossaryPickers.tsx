// The pieces the glossary editor is laid out from: a labelled row, its icon buttons, the
// title and category pickers with their rename forms, and the form for a new title.
import { useMemo, useState, type FormEvent, type ReactNode } from 'react';
import { Pencil, Trash2 } from 'lucide-react';
import { cn } from '../../shared/cn';
import { Chip } from '../../shared/components/Chip';
import { Button, Input } from '../components';
import { Select } from './Select';
import { type GlossaryResult } from './glossaryStore';
import { GLOSSARY_CATEGORY_SUGGESTIONS } from './glossaryView';

export function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex flex-wrap items-center gap-2">
      <span className="w-14 shrink-0 text-[13px] text-ol-tx2">{label}</span>
      {children}
    </div>
  );
}

export function IconButton({
  label,
  onClick,
  danger,
  children,
}: {
  label: string;
  onClick(): void;
  danger?: boolean;
  children: ReactNode;
}) {
  return (
    <Button
      variant="ghost"
      size="icon"
      title={label}
      aria-label={label}
      onClick={onClick}
      className={cn('h-8 w-8', danger && 'hover:text-ol-pink')}
    >
      {children}
    </Button>
  );
}

export function RenameForm({
  placeholder,
  initial,
  onSave,
  onCancel,
}: {
  placeholder: string;
  initial: string;
  onSave(text: string): Promise<GlossaryResult>;
  onCancel(): void;
}) {
  const [text, setText] = useState(initial);
  const [error, setError] = useState('');
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!text.trim()) return;
    const r = await onSave(text);
    if (!r.ok) setError(r.message);
    else onCancel();
  };
  return (
    <form onSubmit={submit} className="flex min-w-0 flex-1 flex-wrap items-center gap-2">
      <Input
        autoFocus
        placeholder={placeholder}
        value={text}
        onChange={(e) => setText(e.currentTarget.value)}
        className="h-9 max-w-[18rem] text-[13px]"
      />
      <Button type="submit" size="sm">
        บันทึก
      </Button>
      <Button variant="ghost" size="sm" onClick={onCancel}>
        ยกเลิก
      </Button>
      {error && (
        <span role="alert" className="text-xs text-ol-pink">
          {error}
        </span>
      )}
    </form>
  );
}

/** The list shown by a select, with the current choice added when the list lacks it. */
export const withCurrent = (items: string[], current: string) =>
  current && !items.includes(current) ? [...items, current] : items;

/** A select of titles or categories, its rename form in its place while renaming, and its edit and delete buttons. */
export function PickRow({
  label,
  name,
  value,
  options,
  renaming,
  renamePlaceholder,
  onPick,
  onRename,
  onRenameMode,
  actions,
  children,
}: {
  label: string;
  name: string;
  value: string;
  options: ReactNode;
  renaming: boolean;
  renamePlaceholder: string;
  onPick(value: string): void;
  onRename(text: string): Promise<GlossaryResult>;
  onRenameMode(on: boolean): void;
  actions: { edit: string; remove: string; onRemove(): void } | null;
  children?: ReactNode;
}) {
  return (
    <Row label={label}>
      {renaming ? (
        <RenameForm
          placeholder={renamePlaceholder}
          initial={value}
          onSave={onRename}
          onCancel={() => onRenameMode(false)}
        />
      ) : (
        <>
          <Select aria-label={name} value={value} onChange={(e) => onPick(e.currentTarget.value)}>
            {options}
          </Select>
          {actions && (
            <>
              <IconButton label={actions.edit} onClick={() => onRenameMode(true)}>
                <Pencil className="h-4 w-4" aria-hidden />
              </IconButton>
              <IconButton label={actions.remove} danger onClick={actions.onRemove}>
                <Trash2 className="h-4 w-4" aria-hidden />
              </IconButton>
            </>
          )}
          {children}
        </>
      )}
    </Row>
  );
}

export function NewTitleForm({
  categories,
  onCreate,
  onCancel,
}: {
  categories: string[];
  onCreate(title: string, category: string): void;
  onCancel(): void;
}) {
  const [title, setTitle] = useState('');
  const [category, setCategory] = useState('');
  const chips = useMemo(() => [...new Set([...categories, ...GLOSSARY_CATEGORY_SUGGESTIONS])], [categories]);
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!title.trim()) return;
    onCreate(title, category);
  };
  return (
    <form onSubmit={submit} className="flex flex-col gap-2 rounded-xl border border-ol-line bg-ol-panel2 p-3">
      <div className="flex flex-wrap items-center gap-2">
        <Input
          autoFocus
          placeholder="ชื่อเกม / เพลง / บทความ"
          value={title}
          onChange={(e) => setTitle(e.currentTarget.value)}
          className="h-9 min-w-[12rem] flex-[2] text-[13px]"
        />
        <Input
          placeholder="หมวด (ไม่บังคับ)"
          value={category}
          onChange={(e) => setCategory(e.currentTarget.value)}
          className="h-9 min-w-[9rem] flex-1 text-[13px]"
        />
        <Button type="submit" size="sm">
          สร้าง
        </Button>
        <Button variant="ghost" size="sm" onClick={onCancel}>
          ยกเลิก
        </Button>
      </div>
      <div className="flex flex-wrap items-center gap-1.5">
        <span className="text-xs text-ol-tx2">หมวด:</span>
        {chips.map((c) => (
          <Chip
            key={c}
            active={c === category.trim()}
            onClick={() => setCategory(c)}
            className="h-6 rounded-full px-2.5 text-[11px]"
          >
            {c}
          </Chip>
        ))}
      </div>
    </form>
  );
}
