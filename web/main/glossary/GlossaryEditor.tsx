// The glossary section of the settings page: choose, create, rename and delete titles and
// categories, edit the active title's entries in place, add one or paste many.
import { useMemo, useState, type FormEvent, type ReactNode } from 'react';
import { Pencil, Plus, Trash2 } from 'lucide-react';
import { cn } from '../../shared/cn';
import { Chip } from '../../shared/components/Chip';
import { Button, Input } from '../components';
import { useAuthStore } from '../account/authStore';
import { ConfirmDialog } from './ConfirmDialog';
import { EntryForm, EntryRow } from './EntryRow';
import { GlossaryHelpButton } from './HelpDialogs';
import { PasteImporter } from './PasteImporter';
import { Select } from './Select';
import { GLOSSARY_MESSAGES, UNCATEGORIZED, useGlossaryStore, type GlossaryResult } from './glossaryStore';
import {
  GLOSSARY_CATEGORY_SUGGESTIONS,
  SORT_OPTIONS,
  filterTitles,
  glossaryLists,
  readSort,
  sortEntries,
  writeSort,
  type GlossarySort,
} from './glossaryView';

interface Confirmation {
  title: string;
  message: string;
  action(): void;
}

type RenameMode = 'title' | 'category';

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex flex-wrap items-center gap-2">
      <span className="w-14 shrink-0 text-[13px] text-ol-tx2">{label}</span>
      {children}
    </div>
  );
}

function IconButton({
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

function RenameForm({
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
const withCurrent = (items: string[], current: string) =>
  current && !items.includes(current) ? [...items, current] : items;

/** A select of titles or categories, its rename form in its place while renaming, and its edit and delete buttons. */
function PickRow({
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

function NewTitleForm({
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

export function GlossaryEditor() {
  const signedIn = useAuthStore((s) => s.session !== null);
  const terms = useGlossaryStore((s) => s.terms);
  const activeTitle = useGlossaryStore((s) => s.activeTitle);
  const activeCategory = useGlossaryStore((s) => s.activeCategory);
  const load = useGlossaryStore((s) => s.load);
  const notice = useGlossaryStore((s) => s.notice);
  const store = useGlossaryStore.getState;

  const [creating, setCreating] = useState(false);
  // A title just created waits for its first entry: its form takes the focus.
  const [created, setCreated] = useState('');
  const [rename, setRename] = useState<RenameMode | null>(null);
  const [confirm, setConfirm] = useState<Confirmation | null>(null);
  const [sort, setSort] = useState<GlossarySort>(() => readSort());

  const lists = useMemo(() => glossaryLists(terms), [terms]);
  const shownTitles = useMemo(() => filterTitles(lists, activeCategory), [lists, activeCategory]);
  // The store's active terms follow `terms` and `activeTitle`.
  const entries = useMemo(() => sortEntries(store().activeTerms(), sort), [terms, activeTitle, sort]);

  if (!signedIn) {
    return <p className="text-[13px] text-ol-tx2">เข้าสู่ระบบเพื่อใช้ glossary (คำแปลผูกกับบัญชีของคุณ)</p>;
  }
  // Until the player's rows are read, an empty list would look like an empty glossary
  // and an import would write over what the backend already holds.
  if (load !== 'loaded') {
    return load === 'failed' ? (
      <div
        role="alert"
        className="flex items-center justify-between gap-3 rounded-xl border border-ol-pink/30 bg-ol-pink/10 px-4 py-3 text-[13px] text-ol-pink"
      >
        <span>{GLOSSARY_MESSAGES.loadFailed}</span>
        <Button variant="secondary" size="sm" onClick={() => void store().fetch()}>
          ลองใหม่
        </Button>
      </div>
    ) : (
      <p role="status" className="text-[13px] text-ol-tx3">
        กำลังโหลด glossary…
      </p>
    );
  }

  const realCategory = activeCategory !== '' && activeCategory !== UNCATEGORIZED;

  const askDeleteTitle = () => {
    const title = activeTitle;
    setConfirm({
      title: 'ลบหัวข้อ',
      message: `ลบหัวข้อ “${title}” และคำแปลทั้งหมด ${entries.length} คำ?\nกู้คืนไม่ได้`,
      action: () => void store().deleteTitle(title),
    });
  };

  const askDeleteCategory = () => {
    const category = activeCategory;
    const titles = filterTitles(lists, category);
    const count = terms.filter((t) => t.category === category).length;
    setConfirm({
      title: 'ลบหมวด',
      message: `ลบหมวด “${category}”?\nจะลบ ${titles.length} หัวข้อ (${titles.join(', ')}) และคำแปลทั้งหมด ${count} คำ\nกู้คืนไม่ได้`,
      action: () => void store().deleteCategory(category),
    });
  };

  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-start justify-between gap-4">
        <p className="text-balance text-[13px] leading-relaxed text-ol-tx2">
          กำหนดคำแปลคงที่ของชื่อเฉพาะ/ศัพท์เฉพาะ ช่วยให้แปลคงเส้นคงวา และกู้ชื่อที่ OCR อ่านเพี้ยนได้ เลือกเนื้อหาที่กำลังดู/เล่นเพื่อให้ glossary
          นั้นทำงานตอนแปล
        </p>
        <GlossaryHelpButton />
      </div>

      {notice && (
        <div
          role="alert"
          className="flex items-center justify-between gap-3 rounded-lg border border-ol-pink/30 bg-ol-pink/10 px-3 py-1.5 text-xs text-ol-pink"
        >
          <span>{notice}</span>
          <Button variant="ghost" size="sm" onClick={() => store().dismissNotice()}>
            ปิด
          </Button>
        </div>
      )}

      <PickRow
        label="หมวด:"
        name="หมวด"
        value={activeCategory}
        renaming={rename === 'category'}
        renamePlaceholder="ชื่อหมวดใหม่"
        onPick={(c) => store().setActiveCategory(c)}
        onRename={(text) => store().renameCategory(activeCategory, text)}
        onRenameMode={(on) => setRename(on ? 'category' : null)}
        actions={
          realCategory ? { edit: 'แก้ชื่อหมวด', remove: 'ลบหมวด (ทั้งหัวข้อและคำแปล)', onRemove: askDeleteCategory } : null
        }
        options={
          <>
            <option value="">ทั้งหมด</option>
            {withCurrent(lists.categories, realCategory ? activeCategory : '').map((c) => (
              <option key={c} value={c}>
                {c}
              </option>
            ))}
            <option value={UNCATEGORIZED}>ไม่ระบุ</option>
          </>
        }
      />

      <PickRow
        label="หัวข้อ:"
        name="หัวข้อ"
        value={activeTitle}
        renaming={rename === 'title'}
        renamePlaceholder="ชื่อหัวข้อใหม่"
        onPick={(t) => store().setActiveTitle(t)}
        onRename={(text) => store().renameTitle(activeTitle, text)}
        onRenameMode={(on) => setRename(on ? 'title' : null)}
        actions={activeTitle ? { edit: 'แก้ชื่อหัวข้อ', remove: 'ลบหัวข้อ (และคำแปลทั้งหมด)', onRemove: askDeleteTitle } : null}
        options={
          <>
            <option value="">เลือกหัวข้อ</option>
            {withCurrent(shownTitles, activeTitle).map((t) => (
              <option key={t} value={t}>
                {t}
              </option>
            ))}
          </>
        }
      >
        {!creating && (
          <Button variant="secondary" size="sm" onClick={() => setCreating(true)}>
            <Plus className="h-4 w-4" aria-hidden />
            เพิ่มหัวข้อ
          </Button>
        )}
      </PickRow>

      {creating && (
        <NewTitleForm
          categories={lists.categories}
          onCreate={(title, category) => {
            store().createTitle(title, category);
            setCreated(title.trim());
            setCreating(false);
          }}
          onCancel={() => setCreating(false)}
        />
      )}

      {activeTitle && entries.length > 1 && (
        <Row label="เรียงตาม:">
          <Select
            aria-label="เรียงตาม"
            value={sort}
            onChange={(e) => {
              const next = e.currentTarget.value as GlossarySort;
              setSort(next);
              writeSort(next);
            }}
          >
            {SORT_OPTIONS.map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </Select>
        </Row>
      )}

      {activeTitle ? (
        <div data-testid="glossary-entries" className="overflow-hidden rounded-xl border border-ol-line bg-black/20">
          {entries.length === 0 ? (
            <div className="px-4 py-5 text-center text-[13px] text-ol-tx3">ยังไม่มีคำใน “{activeTitle}” เพิ่มด้านล่าง</div>
          ) : (
            entries.map((row) => (
              <EntryRow
                key={row.id}
                row={row}
                onUpdate={(id, changes) => void store().updateTerm(id, changes)}
                onRemove={(id) => void store().removeTerm(id)}
              />
            ))
          )}
          <EntryForm
            key={activeTitle}
            autoFocus={created === activeTitle}
            onAdd={(s, t, n) => store().addTerm(activeTitle, s, t, n)}
          />
        </div>
      ) : (
        <div className="rounded-xl border border-dashed border-ol-line2 px-4 py-6 text-center text-[13px] text-ol-tx3">
          เลือกหรือเพิ่มหัวข้อก่อน เพื่อเริ่มใส่คำแปลเฉพาะ
        </div>
      )}

      {activeTitle && <PasteImporter onImport={(entries) => store().bulkUpsertTerms(activeTitle, entries)} />}

      <ConfirmDialog
        open={confirm !== null}
        title={confirm?.title ?? ''}
        message={confirm?.message ?? ''}
        onConfirm={() => confirm?.action()}
        onClose={() => setConfirm(null)}
      />
    </div>
  );
}
