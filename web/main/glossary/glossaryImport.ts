// A pasted list imported into one title: sources the title lacks are inserted together,
// the ones it has are updated one by one.
import type { BackendClient } from '../core/backend';
import { GLOSSARY_TABLE, type GlossaryTerm, type TermChanges } from './glossaryApi';
import { GLOSSARY_MESSAGES, type BulkResult } from './glossaryMessages';

export interface ImportContext {
  client: BackendClient;
  uid: string;
  terms(): GlossaryTerm[];
  categoryOfTitle(title: string): string | null;
  /** False once the session the import started in has ended: nothing more is applied. */
  live(): boolean;
  /** The rows the backend stored, to append on screen. */
  added(rows: GlossaryTerm[]): void;
  /** An update the backend took, to apply on screen. */
  patched(id: string, patch: TermChanges): void;
}

export async function importEntries(
  ctx: ImportContext,
  title: string,
  merged: readonly { source: string; target: string; note: string | null }[],
): Promise<BulkResult> {
  const { client, uid } = ctx;
  const existing = new Map<string, GlossaryTerm>();
  for (const t of ctx.terms())
    if (t.title_key === title && !existing.has(t.source_term)) existing.set(t.source_term, t);
  const fresh = merged.filter((e) => !existing.has(e.source));
  const known = merged.filter((e) => existing.has(e.source));

  let added: GlossaryTerm[] = [];
  if (fresh.length > 0) {
    const category = ctx.categoryOfTitle(title);
    const rows = fresh.map((e) => ({
      user_id: uid,
      title_key: title,
      source_term: e.source,
      target_term: e.target,
      note: e.note,
      category,
    }));
    try {
      // A source the backend already holds under this title stays as it is: the
      // list on screen may be older than the table.
      const { data, error } = await client
        .from(GLOSSARY_TABLE)
        .upsert(rows, { onConflict: 'user_id,title_key,source_term', ignoreDuplicates: true })
        .select();
      if (error || !data) return { error: GLOSSARY_MESSAGES.addFailed };
      added = data as GlossaryTerm[];
    } catch {
      return { error: GLOSSARY_MESSAGES.addFailed };
    }
    if (!ctx.live()) return { error: GLOSSARY_MESSAGES.addFailed };
    ctx.added(added);
  }

  let updated = 0;
  for (const e of known) {
    const row = existing.get(e.source)!;
    // A line without a note keeps the note the entry already has.
    const patch: TermChanges = e.note === null ? { target_term: e.target } : { target_term: e.target, note: e.note };
    try {
      const { error } = await client.from(GLOSSARY_TABLE).update(patch).eq('id', row.id).eq('user_id', uid);
      if (error) continue;
    } catch {
      continue;
    }
    if (!ctx.live()) return { error: GLOSSARY_MESSAGES.addFailed };
    updated += 1;
    ctx.patched(row.id, patch);
  }
  if (!ctx.live()) return { error: GLOSSARY_MESSAGES.addFailed };
  return { added: added.length, updated };
}
