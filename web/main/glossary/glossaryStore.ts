// The player's glossary: fixed translations per content title, kept in the backend under
// the player's account. Changes show at once; removals and edits are undone when the
// backend refuses them, and the editor says so; adds and renames wait for its answer. The
// active title's entries go to the overlay after every change that touches them. An
// answer that arrives after sign-out, after another user signed in, or after a newer read
// is not applied.
import { create } from 'zustand';
import { readStored, STORAGE_KEYS, writeStored } from '../../shared/storage';
import { supabase } from '../core/backend';
import { sendGlossary } from '../core/overlayLink';
import { useAuthStore } from '../account/authStore';
import { host } from '../../shared/host';
import { EVENT_NAMES } from '../../shared/events';
import { onSignOut } from '../core/signOut';
import { createEditQueue, editKey, forgetGlossaryEdits, type GlossaryEdit } from './glossaryQueue';
import {
  GLOSSARY_TABLE,
  isUniqueViolation,
  readAllTerms,
  renameInColumn,
  type GlossaryTerm,
  type TermChanges,
} from './glossaryApi';
import { importEntries } from './glossaryImport';
import { blankToNull, mergeBySource, replay, restoreRows, revertFields, toEntry, type Change } from './glossaryRows';
import type { GlossaryStore, GlossaryStoreDeps, GlossaryStoreState, PendingCategory } from './glossaryState';
import {
  CATEGORY_RENAME,
  GLOSSARY_MESSAGES,
  TITLE_RENAME,
  type GlossaryResult,
  type RenameMessages,
} from './glossaryMessages';

export { FETCH_PAGE_ROWS, GLOSSARY_TABLE, type GlossaryTerm, type TermChanges } from './glossaryApi';
export { restoreRows, toEntry, UNCATEGORIZED } from './glossaryRows';
export { GLOSSARY_MESSAGES, type BulkEntry, type BulkResult, type GlossaryResult } from './glossaryMessages';
export type {
  GlossaryLoad,
  GlossaryStore,
  GlossaryStoreDeps,
  GlossaryStoreState,
  PendingCategory,
} from './glossaryState';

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

    const edits = createEditQueue({
      client: client!,
      userId,
      storage,
      retryDelaysMs,
      onSent: () => {
        if (get().notice === GLOSSARY_MESSAGES.savePending && edits.size === 0) set({ notice: '' });
      },
      onUnsaved: (unsaved) => {
        if (unsaved) refused(GLOSSARY_MESSAGES.queueUnsaved);
        else if (get().notice === GLOSSARY_MESSAGES.queueUnsaved) set({ notice: '' });
      },
      // Refused once it could be sent: the backend's rows are the truth again.
      onRefused: () => {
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
        const rows = await readAllTerms(client, uid);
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
        const result = await importEntries(
          {
            client,
            uid,
            terms: () => get().terms,
            categoryOfTitle: get().categoryOfTitle,
            live: () => live(s),
            added: (rows) => {
              const pending = get().pendingCategory;
              set({
                terms: [...get().terms, ...rows],
                pendingCategory: pending && pending.title === name ? null : pending,
              });
              record({ kind: 'add', rows });
            },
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
