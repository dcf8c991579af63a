// The player's glossary: fixed translations per content title, kept in the backend under
// the player's account. Changes show at once; removals and edits are undone when the
// backend refuses them, and the editor says so; adds and renames wait for its answer. The
// active title's entries go to the overlay after every change that touches them. An
// answer that arrives after sign-out, after another user signed in, or after a newer read
// is not applied.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import type { GlossaryEntry } from '../../shared/glossary';
import { readStored, STORAGE_KEYS, writeStored, type PageStorage } from '../../shared/storage';
import { supabase, type BackendClient } from '../backend';
import { sendGlossary } from '../overlayLink';
import { useAuthStore } from '../stores/authStore';
import { createStoredQueue, outcomeOf, UNSAVED_QUEUE_MESSAGE } from '../stores/storedQueue';
import { editKey, forgetGlossaryEdits, GLOSSARY_QUEUE_KEY, isGlossaryEdit, type GlossaryEdit } from './glossaryQueue';
import { onSignOut } from '../signOut';
import { host } from '../../shared/host';
import { EVENT_NAMES } from '../../shared/events';

export const GLOSSARY_TABLE = 'orlu_glossary_terms';
/** Filter value for titles without a category. */
export const UNCATEGORIZED = '__ol_uncat__';

/** The backend's answers come in pages of at most this many rows. */
export const FETCH_PAGE_ROWS = 1000;

export interface GlossaryTerm {
  id: string;
  user_id: string;
  title_key: string;
  source_term: string;
  target_term: string;
  note: string | null;
  category: string | null;
  created_at: string;
}

export type TermChanges = Partial<Pick<GlossaryTerm, 'source_term' | 'target_term' | 'note'>>;

export interface PendingCategory {
  title: string;
  category: string | null;
}

export type GlossaryResult = { ok: true } | { ok: false; message: string };
export type BulkResult = { added: number; updated: number } | { error: string };
export interface BulkEntry {
  source: string;
  target: string;
  note?: string | null;
}

export const GLOSSARY_MESSAGES = {
  notConfigured: 'ยังไม่ได้ตั้งค่าระบบบัญชี',
  noTitle: 'เลือกหรือพิมพ์ชื่อเนื้อหาก่อน',
  needBoth: 'กรอกทั้งคำต้นทางและคำแปล',
  signIn: 'เข้าสู่ระบบก่อนเพิ่มคำ',
  addFailed: 'เพิ่มไม่สำเร็จ ลองใหม่',
  titleBlank: 'ชื่อหัวข้อว่างไม่ได้',
  titleTaken: 'ชื่อนี้มีอยู่แล้ว',
  titleRenameFailed: 'เปลี่ยนชื่อไม่สำเร็จ ลองใหม่',
  categoryBlank: 'ชื่อหมวดว่างไม่ได้',
  categoryTaken: 'หมวดนี้มีอยู่แล้ว',
  categoryRenameFailed: 'เปลี่ยนชื่อหมวดไม่สำเร็จ ลองใหม่',
  sourceTaken: 'มีคำนี้ในหัวข้อนี้แล้ว',
  saveRefused: 'บันทึกการแก้ไขไม่สำเร็จ ลองใหม่',
  savePending: 'ยังบันทึกการแก้ไขไม่ได้ จะบันทึกให้เองเมื่อเชื่อมต่อได้',
  removeRefused: 'ลบคำไม่สำเร็จ ลองใหม่',
  deleteTitleRefused: 'ลบหัวข้อไม่สำเร็จ ลองใหม่',
  deleteCategoryRefused: 'ลบหมวดไม่สำเร็จ ลองใหม่',
  loadFailed: 'โหลด glossary ไม่สำเร็จ',
  queueUnsaved: UNSAVED_QUEUE_MESSAGE,
} as const;

/** How far the read of the player's glossary has come. */
export type GlossaryLoad = 'idle' | 'loading' | 'loaded' | 'failed';

// What a unique key answers when the row is already there.
const UNIQUE_VIOLATION = '23505';
const isUniqueViolation = (error: unknown) =>
  typeof error === 'object' && error !== null && (error as { code?: unknown }).code === UNIQUE_VIOLATION;

interface RenameMessages {
  blank: string;
  taken: string;
  failed: string;
}
const TITLE_RENAME: RenameMessages = {
  blank: GLOSSARY_MESSAGES.titleBlank,
  taken: GLOSSARY_MESSAGES.titleTaken,
  failed: GLOSSARY_MESSAGES.titleRenameFailed,
};
const CATEGORY_RENAME: RenameMessages = {
  blank: GLOSSARY_MESSAGES.categoryBlank,
  taken: GLOSSARY_MESSAGES.categoryTaken,
  failed: GLOSSARY_MESSAGES.categoryRenameFailed,
};

export interface GlossaryStoreState {
  terms: GlossaryTerm[];
  activeTitle: string;
  activeCategory: string;
  pendingCategory: PendingCategory | null;
  /** 'loaded' once a read succeeded for the signed-in player; 'failed' until a retry succeeds. */
  load: GlossaryLoad;
  /** The last change the backend refused, in words for the player; empty for none. */
  notice: string;
  dismissNotice(): void;
  fetch(): Promise<void>;
  activeTerms(): GlossaryTerm[];
  categoryOfTitle(title: string): string | null;
  setActiveTitle(title: string): void;
  setActiveCategory(category: string): void;
  createTitle(title: string, category: string): void;
  addTerm(title: string, source: string, target: string, note: string): Promise<GlossaryResult>;
  bulkUpsertTerms(title: string, entries: BulkEntry[]): Promise<BulkResult>;
  updateTerm(id: string, changes: TermChanges): Promise<void>;
  removeTerm(id: string): Promise<void>;
  renameTitle(oldTitle: string, newTitle: string): Promise<GlossaryResult>;
  renameCategory(oldCategory: string, newCategory: string): Promise<GlossaryResult>;
  deleteTitle(title: string): Promise<void>;
  deleteCategory(category: string): Promise<void>;
  pushGlossary(): void;
  clear(): void;
}

export type GlossaryStore = UseBoundStore<StoreApi<GlossaryStoreState>>;

export interface GlossaryStoreDeps {
  client: BackendClient | null;
  /** The signed-in user's id, or null. */
  userId?: () => string | null;
  send?: (entries: GlossaryEntry[]) => Promise<void>;
  /** The page's own storage when none is given. */
  storage?: PageStorage;
  /** Waits before sending an edit again that the backend could not take; the last one repeats. */
  retryDelaysMs?: readonly number[];
}

const blankToNull = (text: string | null | undefined): string | null => {
  const t = (text ?? '').trim();
  return t === '' ? null : t;
};

export const toEntry = (t: GlossaryTerm): GlossaryEntry => ({ source: t.source_term, target: t.target_term, note: t.note });

/**
 * Puts the rows of `removed` back into `current` where they stood in `before`, in front of
 * the first row that followed them there and is still present. Rows that other changes
 * added or removed meanwhile stay as those changes left them.
 */
export function restoreRows(current: GlossaryTerm[], before: GlossaryTerm[], removed: ReadonlySet<string>): GlossaryTerm[] {
  const out = [...current];
  const present = new Set(out.map((t) => t.id));
  for (let i = 0; i < before.length; i++) {
    const row = before[i];
    if (!removed.has(row.id) || present.has(row.id)) continue;
    let at = out.length;
    for (let j = i + 1; j < before.length; j++) {
      if (!present.has(before[j].id)) continue;
      at = out.findIndex((t) => t.id === before[j].id);
      break;
    }
    out.splice(at, 0, row);
    present.add(row.id);
  }
  return out;
}

/** Undoes `patch` on `row`, field by field, where no later change has replaced it. */
function revertFields(row: GlossaryTerm, patch: TermChanges, before: GlossaryTerm): GlossaryTerm {
  const out = { ...row };
  for (const key of Object.keys(patch) as (keyof TermChanges)[]) {
    if (out[key] === patch[key]) (out as Record<string, unknown>)[key] = before[key];
  }
  return out;
}

// A change made while a read was on its way, replayed over the rows that read answers.
type Change =
  | { kind: 'add'; rows: GlossaryTerm[] }
  | { kind: 'patch'; id: string; patch: TermChanges }
  | { kind: 'remove'; ids: ReadonlySet<string> }
  | { kind: 'column'; column: 'title_key' | 'category'; from: string; to: string };

function replay(rows: GlossaryTerm[], changes: readonly Change[]): GlossaryTerm[] {
  let out = rows;
  for (const c of changes) {
    if (c.kind === 'add') {
      const present = new Set(out.map((t) => t.id));
      out = [...out, ...c.rows.filter((t) => !present.has(t.id))];
    } else if (c.kind === 'patch') out = out.map((t) => (t.id === c.id ? { ...t, ...c.patch } : t));
    else if (c.kind === 'remove') out = out.filter((t) => !c.ids.has(t.id));
    else out = out.map((t) => (t[c.column] === c.from ? { ...t, [c.column]: c.to } : t));
  }
  return out;
}

/** Among entries with one source the last wins, in the place of the first. */
function mergeBySource(entries: BulkEntry[]): { source: string; target: string; note: string | null }[] {
  const bySource = new Map<string, { source: string; target: string; note: string | null }>();
  for (const e of entries) {
    const source = (e.source ?? '').trim();
    const target = (e.target ?? '').trim();
    if (!source || !target) continue;
    // A Map keeps a key where it was first set.
    bySource.set(source, { source, target, note: blankToNull(e.note) });
  }
  return [...bySource.values()];
}

export function createGlossaryStore({
  client,
  userId = () => useAuthStore.getState().user?.id ?? null,
  send = sendGlossary,
  storage,
  retryDelaysMs = [3_000, 15_000, 60_000, 300_000],
}: GlossaryStoreDeps): GlossaryStore {
  const table = () => client!.from(GLOSSARY_TABLE);

  return create<GlossaryStoreState>()((set, get) => {
    // Bumped by `clear` and whenever a read starts for another user than the rows on
    // screen belong to: an answer from before belongs to nobody on screen.
    let epoch = 0;
    let rowsOwner: string | null = null;
    // Reads overlap (a retry beside the first); only the newest one started is applied,
    // and the changes that succeeded meanwhile are replayed over it.
    let readsStarted = 0;
    let newestApplied = 0;
    let readsRunning = 0;
    let changeLog: Change[] = [];
    let changeBase = 0;

    /** A token of the session an operation starts in; `live` tells it is still the one on screen. */
    const session = (uid: string) => ({ uid, epoch });
    const live = (s: { uid: string; epoch: number }) => s.epoch === epoch && userId() === s.uid;
    const record = (change: Change) => {
      if (readsRunning > 0) changeLog.push(change);
    };
    const refused = (message: string) => set({ notice: message });

    // An edit the backend could not take for a passing reason stays on screen and waits here.
    const sendEdit = async (owner: string, w: GlossaryEdit) => {
      try {
        const { error, status } = await table().update(w.fields).eq('id', w.id).eq('user_id', owner);
        return outcomeOf(error, status);
      } catch {
        return 'retry' as const;
      }
    };
    const edits = createStoredQueue<GlossaryEdit>({
      storageKey: GLOSSARY_QUEUE_KEY,
      isWrite: isGlossaryEdit,
      label: 'glossary',
      delaysMs: retryDelaysMs,
      currentOwner: async () => userId(),
      run: sendEdit,
      storage,
      onDone: () => {
        if (get().notice === GLOSSARY_MESSAGES.savePending && edits.size === 0) set({ notice: '' });
      },
      onUnsaved: (unsaved) => {
        if (unsaved) refused(GLOSSARY_MESSAGES.queueUnsaved);
        else if (get().notice === GLOSSARY_MESSAGES.queueUnsaved) set({ notice: '' });
      },
      // Refused once it could be sent: the backend's rows are the truth again.
      onDropped: () => {
        refused(GLOSSARY_MESSAGES.saveRefused);
        void get().fetch();
      },
    });
    const withPendingEdits = (rows: GlossaryTerm[]) => {
      const pending = new Map(edits.pending().map((e) => [e.id, e.fields]));
      return pending.size === 0 ? rows : rows.map((t) => (pending.has(t.id) ? { ...t, ...pending.get(t.id) } : t));
    };

    const push = () => {
      send(get().activeTerms().map(toEntry)).catch(() => {});
    };
    const pushIfActive = (title: string) => {
      if (get().activeTitle === title) push();
    };
    const activate = (title: string, pending: PendingCategory | null) => {
      set({ activeTitle: title, pendingCategory: pending });
      writeStored(STORAGE_KEYS.glossaryTitle, title, storage);
      push();
    };
    const setFilter = (category: string) => {
      set({ activeCategory: category });
      writeStored(STORAGE_KEYS.glossaryCategory, category, storage);
    };
    // Rows leave the list at once and come back, they alone, when the backend refuses.
    const removeWhere = async (
      match: (t: GlossaryTerm) => boolean,
      request: (uid: string) => PromiseLike<{ error: unknown }>,
      refusal: string,
    ): Promise<boolean> => {
      const uid = userId();
      if (!client || !uid) return false;
      const s = session(uid);
      const before = get().terms;
      const removed = new Set(before.filter(match).map((t) => t.id));
      set({ terms: before.filter((t) => !removed.has(t.id)) });
      let failed = true;
      try {
        failed = Boolean((await request(uid)).error);
      } catch {
        failed = true;
      }
      // After sign-out the old rows must not come back into the next player's list.
      if (!live(s)) return false;
      if (failed) {
        set({ terms: restoreRows(get().terms, before, removed) });
        refused(refusal);
      } else record({ kind: 'remove', ids: removed });
      return !failed;
    };

    // Paged, so a glossary larger than the backend's answer limit is never cut short;
    // `id` breaks the ties of rows written by one bulk import. Null when any page fails.
    const readAll = async (uid: string): Promise<GlossaryTerm[] | null> => {
      const rows: GlossaryTerm[] = [];
      try {
        for (let from = 0; ; from += FETCH_PAGE_ROWS) {
          const { data, error } = await table()
            .select('*')
            .eq('user_id', uid)
            .order('created_at', { ascending: true })
            .order('id', { ascending: true })
            .range(from, from + FETCH_PAGE_ROWS - 1);
          if (error) return null;
          const page = (data ?? []) as GlossaryTerm[];
          rows.push(...page);
          if (page.length < FETCH_PAGE_ROWS) return rows;
        }
      } catch {
        return null;
      }
    };

    // A title or a category lives only in its rows: renaming one rewrites the column of
    // all of them, after the backend accepted it. The one just created here has no rows yet.
    const renameColumn = async (
      column: 'title_key' | 'category',
      oldName: string,
      newName: string,
      messages: RenameMessages,
    ): Promise<GlossaryResult | 'renamed'> => {
      if (!client) return { ok: false, message: GLOSSARY_MESSAGES.notConfigured };
      const name = newName.trim();
      if (!name) return { ok: false, message: messages.blank };
      if (name === oldName) return { ok: true };
      if (get().terms.some((t) => t[column] === name)) return { ok: false, message: messages.taken };
      const uid = userId();
      if (!uid) return { ok: false, message: messages.failed };
      const s = session(uid);
      if (get().terms.some((t) => t[column] === oldName)) {
        try {
          const { error } = await table().update({ [column]: name }).eq('user_id', uid).eq(column, oldName);
          if (error) return { ok: false, message: messages.failed };
        } catch {
          return { ok: false, message: messages.failed };
        }
      }
      if (!live(s)) return { ok: false, message: messages.failed };
      set({ terms: get().terms.map((t) => (t[column] === oldName ? { ...t, [column]: name } : t)) });
      record({ kind: 'column', column, from: oldName, to: name });
      return 'renamed';
    };

    return {
      terms: [],
      activeTitle: readStored(STORAGE_KEYS.glossaryTitle, storage) ?? '',
      activeCategory: readStored(STORAGE_KEYS.glossaryCategory, storage) ?? '',
      pendingCategory: null,
      load: 'idle',
      notice: '',

      dismissNotice: () => set({ notice: '' }),

      fetch: async () => {
        const uid = userId();
        if (!client || !uid) return;
        if (rowsOwner !== uid) {
          // Another player's rows (or none): nothing from before may land in this list.
          if (rowsOwner !== null) epoch += 1;
          rowsOwner = uid;
          set({ terms: [], pendingCategory: null, load: 'idle', notice: '' });
        }
        // The player's own edits left over from an earlier session go now.
        edits.activate(uid);
        const s = session(uid);
        const seq = ++readsStarted;
        if (readsRunning === 0) {
          changeLog = [];
          changeBase = 0;
        }
        const logFrom = changeBase + changeLog.length;
        readsRunning += 1;
        if (get().load !== 'loaded') set({ load: 'loading' });
        const rows = await readAll(uid);
        readsRunning -= 1;
        if (live(s)) {
          if (rows && seq > newestApplied) {
            newestApplied = seq;
            set({ terms: withPendingEdits(replay(rows, changeLog.slice(logFrom - changeBase))), load: 'loaded' });
            push();
          } else if (!rows && readsRunning === 0 && get().load !== 'loaded') {
            set({ load: 'failed' });
          }
        }
        if (readsRunning === 0) {
          changeBase += changeLog.length;
          changeLog = [];
        }
      },

      activeTerms: () => {
        const { terms, activeTitle } = get();
        return activeTitle ? terms.filter((t) => t.title_key === activeTitle) : [];
      },

      categoryOfTitle: (title) => {
        const { terms, pendingCategory } = get();
        const first = terms.find((t) => t.title_key === title);
        if (first) return first.category;
        return pendingCategory && pendingCategory.title === title ? pendingCategory.category : null;
      },

      setActiveTitle: (title) => activate(title, null),

      setActiveCategory: setFilter,

      createTitle: (title, category) => {
        const name = title.trim();
        if (!name) return;
        activate(name, { title: name, category: blankToNull(category) });
      },

      addTerm: async (title, source, target, note) => {
        if (!client) return { ok: false, message: GLOSSARY_MESSAGES.notConfigured };
        const name = title.trim();
        const src = source.trim();
        const tgt = target.trim();
        if (!name) return { ok: false, message: GLOSSARY_MESSAGES.noTitle };
        if (!src || !tgt) return { ok: false, message: GLOSSARY_MESSAGES.needBoth };
        const uid = userId();
        if (!uid) return { ok: false, message: GLOSSARY_MESSAGES.signIn };
        const row = {
          user_id: uid,
          title_key: name,
          source_term: src,
          target_term: tgt,
          note: blankToNull(note),
          category: get().categoryOfTitle(name),
        };
        const s = session(uid);
        try {
          const { data, error } = await table().insert(row).select().single();
          if (error && isUniqueViolation(error)) return { ok: false, message: GLOSSARY_MESSAGES.sourceTaken };
          if (error || !data) return { ok: false, message: GLOSSARY_MESSAGES.addFailed };
          if (!live(s)) return { ok: false, message: GLOSSARY_MESSAGES.addFailed };
          const pending = get().pendingCategory;
          set({
            terms: [...get().terms, data as GlossaryTerm],
            pendingCategory: pending && pending.title === name ? null : pending,
          });
          record({ kind: 'add', rows: [data as GlossaryTerm] });
          pushIfActive(name);
          return { ok: true };
        } catch {
          return { ok: false, message: GLOSSARY_MESSAGES.addFailed };
        }
      },

      bulkUpsertTerms: async (title, entries) => {
        if (!client) return { error: GLOSSARY_MESSAGES.notConfigured };
        const name = title.trim();
        if (!name) return { error: GLOSSARY_MESSAGES.noTitle };
        const uid = userId();
        if (!uid) return { error: GLOSSARY_MESSAGES.signIn };
        const merged = mergeBySource(entries);
        if (merged.length === 0) return { added: 0, updated: 0 };
        const s = session(uid);

        const existing = new Map<string, GlossaryTerm>();
        for (const t of get().terms) if (t.title_key === name && !existing.has(t.source_term)) existing.set(t.source_term, t);
        const fresh = merged.filter((e) => !existing.has(e.source));
        const known = merged.filter((e) => existing.has(e.source));

        let added: GlossaryTerm[] = [];
        if (fresh.length > 0) {
          const category = get().categoryOfTitle(name);
          const rows = fresh.map((e) => ({
            user_id: uid,
            title_key: name,
            source_term: e.source,
            target_term: e.target,
            note: e.note,
            category,
          }));
          try {
            // A source the backend already holds under this title stays as it is: the
            // list on screen may be older than the table.
            const { data, error } = await table()
              .upsert(rows, { onConflict: 'user_id,title_key,source_term', ignoreDuplicates: true })
              .select();
            if (error || !data) return { error: GLOSSARY_MESSAGES.addFailed };
            added = data as GlossaryTerm[];
          } catch {
            return { error: GLOSSARY_MESSAGES.addFailed };
          }
          if (!live(s)) return { error: GLOSSARY_MESSAGES.addFailed };
          const pending = get().pendingCategory;
          set({
            terms: [...get().terms, ...added],
            pendingCategory: pending && pending.title === name ? null : pending,
          });
          record({ kind: 'add', rows: added });
        }

        let updated = 0;
        for (const e of known) {
          const row = existing.get(e.source)!;
          // A line without a note keeps the note the entry already has.
          const patch: TermChanges = e.note === null ? { target_term: e.target } : { target_term: e.target, note: e.note };
          try {
            const { error } = await table().update(patch).eq('id', row.id).eq('user_id', uid);
            if (error) continue;
          } catch {
            continue;
          }
          if (!live(s)) return { error: GLOSSARY_MESSAGES.addFailed };
          updated += 1;
          set({ terms: get().terms.map((t) => (t.id === row.id ? { ...t, ...patch } : t)) });
          record({ kind: 'patch', id: row.id, patch });
        }
        if (!live(s)) return { error: GLOSSARY_MESSAGES.addFailed };
        pushIfActive(name);
        return { added: added.length, updated };
      },

      updateTerm: async (id, changes) => {
        const uid = userId();
        const before = get().terms.find((t) => t.id === id);
        if (!client || !uid || !before) return;
        const patch: TermChanges = {};
        if (changes.source_term !== undefined) patch.source_term = changes.source_term.trim();
        if (changes.target_term !== undefined) patch.target_term = changes.target_term.trim();
        if (changes.note !== undefined) patch.note = blankToNull(changes.note);
        const s = session(uid);
        set({ terms: get().terms.map((t) => (t.id === id ? { ...t, ...patch } : t)) });
        const row = get().terms.find((t) => t.id === id)!;
        const edit: GlossaryEdit = {
          kind: 'edit',
          key: editKey(id),
          id,
          fields: { source_term: row.source_term, target_term: row.target_term, note: row.note },
        };
        // An earlier edit of this row still waiting or on its way goes first; this one follows it.
        const outcome = await edits.send(uid, edit);
        if (!live(s)) return;
        if (outcome === 'retry') {
          refused(edits.unsaved ? GLOSSARY_MESSAGES.queueUnsaved : GLOSSARY_MESSAGES.savePending);
          record({ kind: 'patch', id, patch });
          pushIfActive(before.title_key);
          return;
        }
        if (outcome === 'drop') {
          set({ terms: get().terms.map((t) => (t.id === id ? revertFields(t, patch, before) : t)) });
          refused(GLOSSARY_MESSAGES.saveRefused);
          return;
        }
        record({ kind: 'patch', id, patch });
        pushIfActive(before.title_key);
      },

      removeTerm: async (id) => {
        const row = get().terms.find((t) => t.id === id);
        if (!row) return;
        const ok = await removeWhere(
          (t) => t.id === id,
          (uid) => table().delete().eq('id', id).eq('user_id', uid),
          GLOSSARY_MESSAGES.removeRefused,
        );
        if (ok) pushIfActive(row.title_key);
      },

      renameTitle: async (oldTitle, newTitle) => {
        const r = await renameColumn('title_key', oldTitle, newTitle, TITLE_RENAME);
        if (r !== 'renamed') return r;
        const name = newTitle.trim();
        const pending = get().pendingCategory;
        const moved = pending && pending.title === oldTitle ? { title: name, category: pending.category } : pending;
        set({ pendingCategory: moved });
        if (get().activeTitle === oldTitle) activate(name, moved && moved.title === name ? moved : null);
        return { ok: true };
      },

      renameCategory: async (oldCategory, newCategory) => {
        const r = await renameColumn('category', oldCategory, newCategory, CATEGORY_RENAME);
        if (r !== 'renamed') return r;
        const name = newCategory.trim();
        const pending = get().pendingCategory;
        if (pending && pending.category === oldCategory) set({ pendingCategory: { ...pending, category: name } });
        if (get().activeCategory === oldCategory) setFilter(name);
        return { ok: true };
      },

      deleteTitle: async (title) => {
        const ok = await removeWhere(
          (t) => t.title_key === title,
          (uid) => table().delete().eq('user_id', uid).eq('title_key', title),
          GLOSSARY_MESSAGES.deleteTitleRefused,
        );
        if (ok && get().activeTitle === title) activate('', null);
      },

      deleteCategory: async (category) => {
        const { activeTitle } = get();
        const activeHadIt = activeTitle !== '' && get().categoryOfTitle(activeTitle) === category;
        const ok = await removeWhere(
          (t) => t.category === category,
          (uid) => table().delete().eq('user_id', uid).eq('category', category),
          GLOSSARY_MESSAGES.deleteCategoryRefused,
        );
        if (!ok) return;
        if (get().activeCategory === category) setFilter('');
        if (activeHadIt && get().activeTitle === activeTitle) activate('', null);
      },

      pushGlossary: push,

      clear: () => {
        epoch += 1;
        rowsOwner = null;
        edits.suspend();
        set({ terms: [], pendingCategory: null, load: 'idle', notice: '' });
        send([]).catch(() => {});
      },
    };
  });
}

export const useGlossaryStore: GlossaryStore = createGlossaryStore({ client: supabase });

// The overlay asks for the active title's entries when it starts; answered from the
// moment the main window's script loads.
host.listen(EVENT_NAMES.glossaryRequest, () => useGlossaryStore.getState().pushGlossary());
onSignOut(() => forgetGlossaryEdits());
