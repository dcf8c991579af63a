// The player's glossary: fixed translations per content title, kept in the backend under
// the player's account. The store puts together its reads (glossaryReads), the player's
// changes (glossaryChanges), the edits that wait for the backend (glossaryPending) and the
// push of the active title to the overlay (glossaryOverlay).
import { create } from 'zustand';
import { readStored, STORAGE_KEYS } from '../../shared/storage';
import { supabase } from '../core/backend';
import { sendGlossary } from '../core/overlayLink';
import { useAuthStore } from '../account/authStore';
import { host } from '../../shared/host';
import { EVENT_NAMES } from '../../shared/events';
import { onSignOut } from '../core/signOut';
import { forgetGlossaryEdits } from './glossaryQueue';
import { createChanges } from './glossaryChanges';
import { createOverlayPush } from './glossaryOverlay';
import { createPendingEdits } from './glossaryPending';
import { createReads } from './glossaryReads';
import { blankToNull } from './glossaryRows';
import type { GlossaryStore, GlossaryStoreDeps, GlossaryStoreState } from './glossaryState';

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
  return create<GlossaryStoreState>()((set, get) => {
    const pending = createPendingEdits({ client, userId, storage, retryDelaysMs, get, set });
    const overlay = createOverlayPush({ get, set, send, storage });
    const reads = createReads({
      client,
      userId,
      get,
      set,
      // The player's own edits left over from an earlier session go now.
      beforeRead: (uid) => pending.queue.activate(uid),
      withPending: pending.over,
      applied: overlay.push,
    });
    const changes = createChanges({ client, userId, get, set, reads, edits: pending.queue, overlay });

    return {
      terms: [],
      activeTitle: readStored(STORAGE_KEYS.glossaryTitle, storage) ?? '',
      activeCategory: readStored(STORAGE_KEYS.glossaryCategory, storage) ?? '',
      pendingCategory: null,
      load: 'idle',
      notice: '',

      dismissNotice: () => set({ notice: '' }),

      fetch: reads.fetch,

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

      setActiveTitle: (title) => overlay.activate(title, null),

      setActiveCategory: overlay.setFilter,

      createTitle: (title, category) => {
        const name = title.trim();
        if (!name) return;
        overlay.activate(name, { title: name, category: blankToNull(category) });
      },

      ...changes,

      pushGlossary: overlay.push,

      clear: () => {
        reads.forget();
        pending.queue.suspend();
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
