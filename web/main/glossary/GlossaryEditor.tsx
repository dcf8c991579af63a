// The glossary section of the settings page: choose, create, rename and delete titles and
// categories, edit the active title's entries in place, add one or paste many.
import { useMemo, useState } from 'react';
import { Plus } from 'lucide-react';
import { Button } from '../components';
import { useAuthStore } from '../account/authStore';
import { ConfirmDialog } from './ConfirmDialog';
import { EntryForm, EntryRow } from './EntryRow';
import { GlossaryHelpButton } from './HelpDialogs';
import { NewTitleForm, PickRow, Row, withCurrent } from './GlossaryPickers';
import { PasteImporter } from './PasteImporter';
import { Select } from './Select';
import { GLOSSARY_MESSAGES, UNCATEGORIZED, useGlossaryStore } from './glossaryStore';
import {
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
