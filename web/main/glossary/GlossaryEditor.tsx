// The glossary section of the settings page: choose, create, rename and delete titles and
// categories, edit the active title's entries in place, add one or paste many.
import { useMemo, useState, type FormEvent, type ReactNode } from 'react';
import { Pencil, Plus, Trash2 } from 'lucide-react';
import { cn } from '../../shared/cn';
import { Button, Input } from '../components';
import { useAuthStore } from '../stores/authStore';
import { ConfirmDialog } from './ConfirmDialog';
import { EntryForm, EntryRow } from './EntryRow';
import { GlossaryHelpButton } from './HelpDialogs';
import { PasteImporter } from './PasteImporter';
import { Select } from './Select';
import { UNCATEGORIZED, useGlossaryStore, type GlossaryResult } from './glossaryStore';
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

function IconButton({ label, onClick, danger, children }: { label: string; onClick(): void; danger?: boolean; children: ReactNode }) {
  return (
    <Button variant="ghost" size="icon" title={label} aria-label={label} onClick={onClick} className={cn('h-8 w-8', danger && 'hover:text-ol-pink')}>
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
      <Input autoFocus placeholder={placeholder} value={text} onChange={(e) => setText(e.currentTarget.value)} className="h-9 max-w-[18rem] text-[13px]" />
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

function NewTitleForm({ categories, onCreate, onCancel }: { categories: string[]; onCreate(title: string, category: string): void; onCancel(): void }) {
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
        <Input autoFocus placeholder="ชื่อเกม / เพลง / บทความ" value={title} onChange={(e) => setTitle(e.currentTarget.value)} className="h-9 min-w-[12rem] flex-[2] text-[13px]" />
        <Input placeholder="หมวด (ไม่บังคับ)" value={category} onChange={(e) => setCategory(e.currentTarget.value)} className="h-9 min-w-[9rem] flex-1 text-[13px]" />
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
          <button
            key={c}
            type="button"
            onClick={() => setCategory(c)}
            aria-pressed={c === category.trim()}
            className={cn(
              'h-6 rounded-full px-2.5 text-[11px] transition-colors',
              c === category.trim() ? 'ol-grad text-white' : 'border border-ol-line2 text-ol-tx2 hover:text-ol-tx',
            )}
          >
            {c}
          </button>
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
  const store = useGlossaryStore.getState;

  const [creating, setCreating] = useState(false);
  // A title just created waits for its first entry: its form takes the focus.
  const [created, setCreated] = useState('');
  const [rename, setRename] = useState<RenameMode | null>(null);
  const [confirm, setConfirm] = useState<Confirmation | null>(null);
  const [sort, setSort] = useState<GlossarySort>(() => readSort());

  const lists = useMemo(() => glossaryLists(terms), [terms]);
  const shownTitles = useMemo(() => filterTitles(lists, activeCategory), [lists, activeCategory]);
  const entries = useMemo(
    () => sortEntries(activeTitle ? terms.filter((t) => t.title_key === activeTitle) : [], sort),
    [terms, activeTitle, sort],
  );

  if (!signedIn) {
    return <p className="text-[13px] text-ol-tx2">เข้าสู่ระบบเพื่อใช้ glossary (คำแปลผูกกับบัญชีของคุณ)</p>;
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
    const titles = lists.titles.filter((t) => lists.titleCategory.get(t) === category);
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
        <p className="text-[13px] leading-relaxed text-ol-tx2">
          กำหนดคำแปลคงที่ของชื่อเฉพาะ/ศัพท์เฉพาะ ช่วยให้แปลคงเส้นคงวา และกู้ชื่อที่ OCR อ่านเพี้ยนได้ เลือกเนื้อหาที่กำลังดู/เล่นเพื่อให้ glossary นั้นทำงานตอนแปล
        </p>
        <GlossaryHelpButton />
      </div>

      <Row label="หมวด:">
        {rename === 'category' ? (
          <RenameForm
            placeholder="ชื่อหมวดใหม่"
            initial={activeCategory}
            onSave={(text) => store().renameCategory(activeCategory, text)}
            onCancel={() => setRename(null)}
          />
        ) : (
          <>
            <Select aria-label="หมวด" value={activeCategory} onChange={(e) => store().setActiveCategory(e.currentTarget.value)}>
              <option value="">ทั้งหมด</option>
              {lists.categories.map((c) => (
                <option key={c} value={c}>
                  {c}
                </option>
              ))}
              {realCategory && !lists.categories.includes(activeCategory) && <option value={activeCategory}>{activeCategory}</option>}
              <option value={UNCATEGORIZED}>ไม่ระบุ</option>
            </Select>
            {realCategory && (
              <>
                <IconButton label="แก้ชื่อหมวด" onClick={() => setRename('category')}>
                  <Pencil className="h-4 w-4" aria-hidden />
                </IconButton>
                <IconButton label="ลบหมวด (ทั้งหัวข้อและคำแปล)" danger onClick={askDeleteCategory}>
                  <Trash2 className="h-4 w-4" aria-hidden />
                </IconButton>
              </>
            )}
          </>
        )}
      </Row>

      <Row label="หัวข้อ:">
        {rename === 'title' ? (
          <RenameForm
            placeholder="ชื่อหัวข้อใหม่"
            initial={activeTitle}
            onSave={(text) => store().renameTitle(activeTitle, text)}
            onCancel={() => setRename(null)}
          />
        ) : (
          <>
            <Select aria-label="หัวข้อ" value={activeTitle} onChange={(e) => store().setActiveTitle(e.currentTarget.value)}>
              <option value="">เลือกหัวข้อ</option>
              {shownTitles.map((t) => (
                <option key={t} value={t}>
                  {t}
                </option>
              ))}
              {activeTitle && !shownTitles.includes(activeTitle) && <option value={activeTitle}>{activeTitle}</option>}
            </Select>
            {activeTitle && (
              <>
                <IconButton label="แก้ชื่อหัวข้อ" onClick={() => setRename('title')}>
                  <Pencil className="h-4 w-4" aria-hidden />
                </IconButton>
                <IconButton label="ลบหัวข้อ (และคำแปลทั้งหมด)" danger onClick={askDeleteTitle}>
                  <Trash2 className="h-4 w-4" aria-hidden />
                </IconButton>
              </>
            )}
            {!creating && (
              <Button variant="secondary" size="sm" onClick={() => setCreating(true)}>
                <Plus className="h-4 w-4" aria-hidden />
                เพิ่มหัวข้อ
              </Button>
            )}
          </>
        )}
      </Row>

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
          <EntryForm key={activeTitle} autoFocus={created === activeTitle} onAdd={(s, t, n) => store().addTerm(activeTitle, s, t, n)} />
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
