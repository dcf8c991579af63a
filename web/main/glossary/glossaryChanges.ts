// The player's changes to the glossary. Removals and edits show at once and are undone when
// the backend refuses them, and the editor says so; adds and renames wait for its answer.
// The active title's entries go to the overlay after every change that touches them.
import type { StoredQueue } from '../core/storedQueue';
import type { BackendClient } from '../core/backend';
import { GLOSSARY_TABLE, isUniqueViolation, renameInColumn, type GlossaryTerm, type TermChanges } from './glossaryApi';
import { importEntries } from './glossaryImport';
import {
  CATEGORY_RENAME,
  GLOSSARY_MESSAGES,
  TITLE_RENAME,
  type GlossaryResult,
  type RenameMessages,
} from './glossaryMessages';
import type { GlossaryOverlay } from './glossaryOverlay';
import { editKey, type GlossaryEdit } from './glossaryQueue';
import type { GetGlossary, GlossaryReads, SetGlossary } from './glossaryReads';
import { blankToNull, mergeBySource, restoreRows, revertFields } from './glossaryRows';
import type { GlossaryStoreState } from './glossaryState';

export type GlossaryChanges = Pick<
  GlossaryStoreState,
  | 'addTerm'
  | 'bulkUpsertTerms'
  | 'updateTerm'
  | 'removeTerm'
  | 'renameTitle'
  | 'renameCategory'
  | 'deleteTitle'
  | 'deleteCategory'
>;

export interface ChangesOptions {
  client: BackendClient | null;
  userId: () => string | null;
  get: GetGlossary;
  set: SetGlossary;
  reads: GlossaryReads;
  edits: StoredQueue<GlossaryEdit>;
  overlay: GlossaryOverlay;
}

export function createChanges({ client, userId, get, set, reads, edits, overlay }: ChangesOptions): GlossaryChanges {
  const table = () => client!.from(GLOSSARY_TABLE);
  const { session, live, record } = reads;
  const { pushIfActive, activate, setFilter } = overlay;
  const refused = (message: string) => set({ notice: message });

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
    const hasRows = get().terms.some((t) => t[column] === oldName);
    if (hasRows && !(await renameInColumn(client, uid, column, oldName, name)))
      return { ok: false, message: messages.failed };
    if (!live(s)) return { ok: false, message: messages.failed };
    set({ terms: get().terms.map((t) => (t[column] === oldName ? { ...t, [column]: name } : t)) });
    record({ kind: 'column', column, from: oldName, to: name });
    return 'renamed';
  };

  // New rows of `title` settle the category it was created with.
  const appendRows = (title: string, rows: GlossaryTerm[]) => {
    const pending = get().pendingCategory;
    set({
      terms: [...get().terms, ...rows],
      pendingCategory: pending && pending.title === title ? null : pending,
    });
    record({ kind: 'add', rows });
  };

  return {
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
        appendRows(name, [data as GlossaryTerm]);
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
      const result = await importEntries(
        {
          client,
          uid,
          terms: () => get().terms,
          categoryOfTitle: get().categoryOfTitle,
          live: () => live(s),
          added: (rows) => appendRows(name, rows),
          patched: (id, patch) => {
            set({ terms: get().terms.map((t) => (t.id === id ? { ...t, ...patch } : t)) });
            record({ kind: 'patch', id, patch });
          },
        },
        name,
        merged,
      );
      if (!('error' in result)) pushIfActive(name);
      return result;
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
  };
}
