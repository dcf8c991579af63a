// The tables and procedures the REST surface exposes. Identifiers spliced into
// SQL come only from here: the table list is fixed, and the column lists are
// read once from the catalog of these tables.

export const EXPOSED_TABLES = Object.freeze([
  'orlu_glossary_terms',
  'orlu_cards',
  'orlu_learner_settings',
  'orlu_sentences',
  'orlu_onboarding',
]);

// Procedure name -> its parameters with their SQL types; a parameter with a default in
// the procedure may be left out of a call.
export const EXPOSED_PROCEDURES = Object.freeze({
  orlu_capture_words: Object.freeze({
    p_words: Object.freeze({ type: 'jsonb', optional: false }),
    p_capture_id: Object.freeze({ type: 'uuid', optional: true }),
  }),
});

const IDENTIFIER = /^[a-z_][a-z0-9_]*$/;

export function quoteIdent(name) {
  if (!IDENTIFIER.test(name)) throw new Error(`refusing identifier ${JSON.stringify(name)}`);
  return `"${name}"`;
}

export class SchemaCache {
  #tables = new Map();

  static async load(db) {
    const cache = new SchemaCache();
    const rows = await db.service(async (tx) => {
      const cols = await tx.query(
        `select c.table_name, c.column_name
           from information_schema.columns c
          where c.table_schema = 'public' and c.table_name = any($1::text[])
          order by c.table_name, c.ordinal_position`,
        [EXPOSED_TABLES],
      );
      const keys = await tx.query(
        `select t.relname as table_name, array_agg(a.attname::text order by k.ord) as columns
           from pg_index i
           join pg_class t on t.oid = i.indrelid
           join pg_namespace n on n.oid = t.relnamespace
           cross join lateral unnest(i.indkey) with ordinality as k(attnum, ord)
           join pg_attribute a on a.attrelid = t.oid and a.attnum = k.attnum
          where n.nspname = 'public' and i.indisprimary and t.relname = any($1::text[])
          group by t.relname`,
        [EXPOSED_TABLES],
      );
      return { cols: cols.rows, keys: keys.rows };
    });
    for (const name of EXPOSED_TABLES) cache.#tables.set(name, { name, columns: [], primaryKey: [] });
    for (const r of rows.cols) {
      if (!IDENTIFIER.test(r.column_name)) continue;
      cache.#tables.get(r.table_name).columns.push(r.column_name);
    }
    for (const r of rows.keys) cache.#tables.get(r.table_name).primaryKey = r.columns;
    return cache;
  }

  table(name) {
    return this.#tables.get(name) ?? null;
  }
}
