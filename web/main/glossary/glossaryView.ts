// What the editor derives from the store's rows: the title and category lists, the filter
// and the order of the active title's entries.
import { readStored, STORAGE_KEYS, writeStored, type PageStorage } from '../../shared/storage';
import { UNCATEGORIZED, type GlossaryTerm } from './glossaryStore';
export const GLOSSARY_CATEGORY_SUGGESTIONS = ['เกม', 'K-pop', 'หนัง-ซีรีส์', 'เพลง', 'บทความ'] as const;

export type GlossarySort = 'az' | 'za' | 'recent';

export const SORT_OPTIONS: readonly { value: GlossarySort; label: string }[] = [
  { value: 'az', label: 'ต้นฉบับ A–Z' },
  { value: 'za', label: 'ต้นฉบับ Z–A' },
  { value: 'recent', label: 'เพิ่มล่าสุด' },
];

/** Anything stored but "za" and "recent" reads as the default order. */
export function readSort(storage?: PageStorage): GlossarySort {
  const raw = readStored(STORAGE_KEYS.glossarySort, storage);
  return raw === 'za' || raw === 'recent' ? raw : 'az';
}

export const writeSort = (sort: GlossarySort, storage?: PageStorage) =>
  writeStored(STORAGE_KEYS.glossarySort, sort, storage);

const collator = new Intl.Collator();
const byLocale = (a: string, b: string) => collator.compare(a, b);

export interface GlossaryLists {
  /** Each title's category: that of its first row. */
  titleCategory: Map<string, string | null>;
  categories: string[];
  titles: string[];
}

export function glossaryLists(terms: readonly GlossaryTerm[]): GlossaryLists {
  const titleCategory = new Map<string, string | null>();
  const categories = new Set<string>();
  for (const t of terms) {
    if (!titleCategory.has(t.title_key)) titleCategory.set(t.title_key, t.category);
    if (t.category) categories.add(t.category);
  }
  return {
    titleCategory,
    categories: [...categories].sort(byLocale),
    titles: [...titleCategory.keys()].sort(byLocale),
  };
}

export function filterTitles(lists: GlossaryLists, filter: string): string[] {
  if (filter === '') return lists.titles;
  if (filter === UNCATEGORIZED) return lists.titles.filter((t) => lists.titleCategory.get(t) == null);
  return lists.titles.filter((t) => lists.titleCategory.get(t) === filter);
}

type Indexed = { t: GlossaryTerm; i: number };

// Rows written together share a creation time; the later in the list counts as newer.
const ORDER: Readonly<Record<GlossarySort, (a: Indexed, b: Indexed) => number>> = {
  az: (a, b) => byLocale(a.t.source_term, b.t.source_term),
  za: (a, b) => byLocale(b.t.source_term, a.t.source_term),
  recent: (a, b) => (b.t.created_at > a.t.created_at ? 1 : b.t.created_at < a.t.created_at ? -1 : b.i - a.i),
};

/** The active title's entries in the chosen order; "recent" puts the last added first. */
export function sortEntries(entries: readonly GlossaryTerm[], sort: GlossarySort): GlossaryTerm[] {
  return entries
    .map((t, i) => ({ t, i }))
    .sort(ORDER[sort])
    .map((x) => x.t);
}
