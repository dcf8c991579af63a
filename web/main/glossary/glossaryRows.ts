// The glossary's rows on the page: how a refused change is undone, how the changes made
// while a read was on its way are replayed over its answer, and how an import is merged.
import type { GlossaryEntry } from '../../shared/glossary';
import type { GlossaryTerm, TermChanges } from './glossaryApi';
import type { BulkEntry } from './glossaryMessages';

/** Filter value for titles without a category. */
export const UNCATEGORIZED = '__ol_uncat__';

export const blankToNull = (text: string | null | undefined): string | null => {
  const t = (text ?? '').trim();
  return t === '' ? null : t;
};

export const toEntry = (t: GlossaryTerm): GlossaryEntry => ({
  source: t.source_term,
  target: t.target_term,
  note: t.note,
});

/**
 * Puts the rows of `removed` back into `current` where they stood in `before`, in front of
 * the first row that followed them there and is still present. Rows that other changes
 * added or removed meanwhile stay as those changes left them.
 */
export function restoreRows(
  current: GlossaryTerm[],
  before: GlossaryTerm[],
  removed: ReadonlySet<string>,
): GlossaryTerm[] {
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
export function revertFields(row: GlossaryTerm, patch: TermChanges, before: GlossaryTerm): GlossaryTerm {
  const out = { ...row };
  for (const key of Object.keys(patch) as (keyof TermChanges)[]) {
    if (out[key] === patch[key]) (out as Record<string, unknown>)[key] = before[key];
  }
  return out;
}

// A change made while a read was on its way, replayed over the rows that read answers.
export type Change =
  | { kind: 'add'; rows: GlossaryTerm[] }
  | { kind: 'patch'; id: string; patch: TermChanges }
  | { kind: 'remove'; ids: ReadonlySet<string> }
  | { kind: 'column'; column: 'title_key' | 'category'; from: string; to: string };

export function replay(rows: GlossaryTerm[], changes: readonly Change[]): GlossaryTerm[] {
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
export function mergeBySource(entries: BulkEntry[]): { source: string; target: string; note: string | null }[] {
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
