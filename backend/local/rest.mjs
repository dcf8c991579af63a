// The subset of the hosted REST surface that the pages use: select with
// columns, filters, order with nulls first/last, limit and offset, single-object
// reads, insert, update, delete, upsert on a conflict key (merge or ignore),
// `Prefer: return=representation`, and the exposed procedures. Every value is a
// query parameter; only table, column and procedure names from the schema
// cache are spliced into SQL, always quoted.

import { HttpError, isPlainObject } from './http-util.mjs';
import { EXPOSED_PROCEDURES, quoteIdent } from './schema.mjs';

const RESERVED_PARAMS = new Set(['select', 'order', 'limit', 'offset', 'on_conflict', 'columns']);
const OPERATORS = { eq: '=', neq: '<>', gt: '>', gte: '>=', lt: '<', lte: '<=' };
const IS_VALUES = {
  null: 'is null',
  not_null: 'is not null',
  true: 'is true',
  false: 'is false',
  unknown: 'is unknown',
};

function restError(status, code, message, details = null, hint = null) {
  return new HttpError(status, { code, details, hint, message });
}

const parseError = (what, value) => restError(400, 'PGRST100', `"failed to parse ${what}" (${value})`);

function noColumn(table, column) {
  return restError(400, '42703', `column ${table.name}.${column} does not exist`);
}

// PostgreSQL error -> HTTP status, as the hosted REST service maps them.
function statusForPgError(code, authenticated) {
  if (code === '42501') return authenticated ? 403 : 401;
  if (code === '23505' || code === '23503') return 409;
  if (code === '42883' || code === '42P01') return 404;
  if (code === 'P0001') return 400;
  // Class 54: the request asks for more than the database allows (too many
  // columns or parameters, too deep an expression).
  if (/^(22|23|42|54)/.test(code)) return 400;
  return 500;
}

export function pgErrorToHttp(e, authenticated) {
  if (e instanceof HttpError) return e;
  if (typeof e?.code === 'string' && /^[0-9A-Z]{5}$/.test(e.code)) {
    return restError(statusForPgError(e.code, authenticated), e.code, e.message, e.detail ?? null, e.hint ?? null);
  }
  return null;
}

class Sql {
  params = [];
  p(value) {
    this.params.push(value);
    return `$${this.params.length}`;
  }
}

// Far more than any table here has, and well below the database's own limit
// on the length of a select list.
const MAX_SELECT_COLUMNS = 1000;

function parseSelect(table, value) {
  if (value === null || value === '' || value === '*') return '_t.*';
  const cols = [];
  let width = 0;
  for (const item of value.split(',')) {
    if (item === '*') {
      cols.push('_t.*');
      width += table.columns.length;
    } else {
      if (!/^[A-Za-z_][A-Za-z0-9_]*$/.test(item)) throw parseError('select parameter', value);
      if (!table.columns.includes(item)) throw noColumn(table, item);
      cols.push(`_t.${quoteIdent(item)}`);
      width += 1;
    }
    if (width > MAX_SELECT_COLUMNS) {
      throw restError(400, 'PGRST100', `"failed to parse select parameter" (more than ${MAX_SELECT_COLUMNS} columns)`);
    }
  }
  if (cols.length === 0) throw parseError('select parameter', value);
  return cols.join(', ');
}

function column(table, name) {
  if (!table.columns.includes(name)) throw noColumn(table, name);
  return `_t.${quoteIdent(name)}`;
}

// The list syntax of `in.(a,b,"c,d")`.
function parseList(text, raw) {
  if (!text.startsWith('(') || !text.endsWith(')')) throw parseError('filter', raw);
  const body = text.slice(1, -1);
  const items = [];
  let i = 0;
  while (i <= body.length) {
    if (body[i] === '"') {
      let j = i + 1;
      let out = '';
      while (j < body.length && body[j] !== '"') {
        if (body[j] === '\\' && j + 1 < body.length) j += 1;
        out += body[j];
        j += 1;
      }
      if (j >= body.length) throw parseError('filter', raw);
      items.push(out);
      i = j + 1;
      if (i < body.length && body[i] !== ',') throw parseError('filter', raw);
      i += 1;
    } else {
      let j = body.indexOf(',', i);
      if (j === -1) j = body.length;
      items.push(body.slice(i, j));
      i = j + 1;
    }
  }
  return body === '' ? [] : items;
}

function parseFilters(table, searchParams, sql) {
  const clauses = [];
  for (const [key, raw] of searchParams) {
    if (RESERVED_PARAMS.has(key)) continue;
    if (key === 'or' || key === 'and' || key === 'not.or' || key === 'not.and') {
      throw parseError('logic tree', raw);
    }
    const col = column(table, key);
    let rest = raw;
    let negate = false;
    if (rest.startsWith('not.')) {
      negate = true;
      rest = rest.slice(4);
    }
    const dot = rest.indexOf('.');
    if (dot <= 0) throw parseError('filter', raw);
    const op = rest.slice(0, dot);
    const operand = rest.slice(dot + 1);
    let clause;
    if (op in OPERATORS) {
      clause = `${col} ${OPERATORS[op]} ${sql.p(operand)}`;
    } else if (op === 'is') {
      if (!(operand in IS_VALUES)) throw parseError('filter', raw);
      clause = `${col} ${IS_VALUES[operand]}`;
    } else if (op === 'in') {
      const items = parseList(operand, raw);
      clause = items.length === 0 ? 'false' : `${col} in (${items.map((v) => sql.p(v)).join(', ')})`;
    } else {
      throw parseError('filter', raw);
    }
    clauses.push(negate ? `not (${clause})` : clause);
  }
  return clauses.length ? clauses.join(' and ') : 'true';
}

function parseOrder(table, value) {
  if (value === null) return '';
  const parts = [];
  for (const item of value.split(',')) {
    const [name, ...mods] = item.split('.');
    const col = column(table, name);
    let dir = '';
    let nulls = '';
    for (const m of mods) {
      if ((m === 'asc' || m === 'desc') && !dir) dir = m;
      else if ((m === 'nullsfirst' || m === 'nullslast') && !nulls)
        nulls = m === 'nullsfirst' ? 'nulls first' : 'nulls last';
      else throw parseError('order', value);
    }
    parts.push([col, dir || 'asc', nulls].filter(Boolean).join(' '));
  }
  return ` order by ${parts.join(', ')}`;
}

function parseCount(value, what) {
  if (value === null) return null;
  if (!/^\d{1,9}$/.test(value)) throw parseError(what, value);
  return Number(value);
}

function parsePrefer(header) {
  const prefer = {};
  const text = Array.isArray(header) ? header.join(',') : (header ?? '');
  for (const token of text.split(',')) {
    const [k, v] = token.trim().split('=');
    if (k && v) prefer[k.trim()] = v.trim();
  }
  return prefer;
}

function wantsObject(req) {
  const accept = req.headers.accept ?? '';
  return accept.includes('application/vnd.pgrst.object+json');
}

function parseColumnsParam(table, value) {
  const cols = [];
  for (const item of value.split(',')) {
    const name = item.trim().replace(/^"(.*)"$/, '$1');
    if (!table.columns.includes(name)) {
      throw restError(400, 'PGRST204', `Could not find the '${name}' column of '${table.name}' in the schema cache`);
    }
    cols.push(name);
  }
  return cols;
}

function checkBodyColumns(table, rows) {
  for (const row of rows) {
    for (const key of Object.keys(row)) {
      if (!table.columns.includes(key)) {
        throw restError(400, 'PGRST204', `Could not find the '${key}' column of '${table.name}' in the schema cache`);
      }
    }
  }
}

// Rows one read answers at most, as the hosted project's `api.max_rows`: a client that
// wants more has to page, here as there.
export const MAX_ROWS = 1000;

export class RestService {
  constructor({ db, schema, maxRows = MAX_ROWS }) {
    this.db = db;
    this.schema = schema;
    this.maxRows = maxRows;
  }

  async handle(req, url, body, caller) {
    const profile = req.headers['accept-profile'] ?? req.headers['content-profile'];
    if (profile !== undefined && profile !== 'public') {
      throw restError(406, 'PGRST106', 'The schema must be one of the following: public');
    }
    const route = url.pathname.slice('/rest/v1/'.length);
    if (route.startsWith('rpc/')) return this.#procedure(req, route.slice(4), body, caller);
    const table = this.schema.table(route);
    if (!table) {
      throw restError(404, 'PGRST205', `Could not find the table 'public.${route}' in the schema cache`);
    }
    switch (req.method) {
      case 'GET':
      case 'HEAD':
        return this.#select(req, url, table, caller);
      case 'POST':
        return this.#insert(req, url, table, body, caller);
      case 'PATCH':
        return this.#update(req, url, table, body, caller);
      case 'DELETE':
        return this.#delete(req, url, table, caller);
      default:
        throw restError(405, 'PGRST117', `Unsupported HTTP method: ${req.method}`);
    }
  }

  async #run(caller, work) {
    try {
      return await this.db.asCaller(caller, work);
    } catch (e) {
      const mapped = pgErrorToHttp(e, Boolean(caller));
      if (mapped) throw mapped;
      throw e;
    }
  }

  // Runs each statement (a query answering rows of the table) in one
  // transaction and shapes the answer. A single-object request fails, and
  // rolls back, unless exactly one row results.
  async #query(caller, statements, projection, { single, okStatus, representation = true, head = false }) {
    const result = await this.#run(caller, async (tx) => {
      let rows = [];
      for (const { sql, inner } of statements) {
        const text = `with _rows as (${inner}) select coalesce(json_agg(_r), '[]'::json)::text as body from (select ${projection} from _rows as _t) as _r`;
        const r = await tx.query(text, sql.params);
        rows = rows.concat(JSON.parse(r.rows[0].body));
      }
      if (single && rows.length !== 1) {
        throw restError(
          406,
          'PGRST116',
          'JSON object requested, multiple (or no) rows returned',
          `The result contains ${rows.length} rows`,
        );
      }
      return rows;
    });
    const headers = { 'Content-Range': result.length > 0 ? `0-${result.length - 1}/*` : '*/*' };
    if (!representation || head) return { status: okStatus.minimal, body: undefined, headers };
    return { status: okStatus.full, body: JSON.stringify(single ? result[0] : result), headers };
  }

  async #select(req, url, table, caller) {
    const sql = new Sql();
    const projection = parseSelect(table, url.searchParams.get('select'));
    const where = parseFilters(table, url.searchParams, sql);
    const order = parseOrder(table, url.searchParams.get('order'));
    const limit = parseCount(url.searchParams.get('limit'), 'limit');
    const offset = parseCount(url.searchParams.get('offset'), 'offset');
    let inner = `select _t.* from public.${quoteIdent(table.name)} as _t where ${where}${order}`;
    inner += ` limit ${sql.p(limit === null ? this.maxRows : Math.min(limit, this.maxRows))}`;
    if (offset !== null) inner += ` offset ${sql.p(offset)}`;
    return this.#query(caller, [{ sql, inner }], projection, {
      single: wantsObject(req),
      okStatus: { full: 200, minimal: 200 },
      head: req.method === 'HEAD',
    });
  }

  async #insert(req, url, table, body, caller) {
    if (!(isPlainObject(body) || Array.isArray(body))) {
      throw restError(400, 'PGRST102', 'Empty or invalid json');
    }
    const rows = Array.isArray(body) ? body : [body];
    if (!rows.every(isPlainObject)) throw restError(400, 'PGRST102', 'All object keys must match');
    checkBodyColumns(table, rows);
    const prefer = parsePrefer(req.headers.prefer);
    const representation = prefer.return === 'representation';
    const projection = representation ? parseSelect(table, url.searchParams.get('select')) : '_t.*';
    const resolution = prefer.resolution;
    if (resolution !== undefined && resolution !== 'merge-duplicates' && resolution !== 'ignore-duplicates') {
      throw restError(400, 'PGRST100', `"failed to parse Prefer header" (resolution=${resolution})`);
    }
    let conflictCols = null;
    if (resolution) {
      const onConflict = url.searchParams.get('on_conflict');
      conflictCols = onConflict ? onConflict.split(',').map((c) => c.trim()) : table.primaryKey;
      for (const c of conflictCols) if (!table.columns.includes(c)) throw noColumn(table, c);
    }
    const okStatus = { full: 201, minimal: 201 };
    const single = wantsObject(req);
    if (rows.length === 0) {
      if (single) {
        throw restError(
          406,
          'PGRST116',
          'JSON object requested, multiple (or no) rows returned',
          'The result contains 0 rows',
        );
      }
      return { status: 201, body: representation ? '[]' : undefined, headers: { 'Content-Range': '*/*' } };
    }

    // One statement for the whole body, with the union of the keys (a key that
    // a row lacks is null), unless missing keys should take their defaults:
    // then each row is its own statement with its own keys.
    const groups = [];
    if (prefer.missing === 'default') {
      for (const row of rows) groups.push({ cols: Object.keys(row), rows: [row] });
    } else {
      const param = url.searchParams.get('columns');
      const cols = param ? parseColumnsParam(table, param) : [...new Set(rows.flatMap((r) => Object.keys(r)))];
      groups.push({ cols, rows });
    }

    const target = `public.${quoteIdent(table.name)}`;
    const statements = groups.map(({ cols, rows: groupRows }) => {
      const sql = new Sql();
      let inner;
      if (cols.length === 0) {
        if (groupRows.length !== 1) {
          throw restError(400, 'PGRST102', 'Rows without any column can only be inserted one at a time');
        }
        inner = `insert into ${target} as _t default values`;
      } else {
        const list = cols.map(quoteIdent).join(', ');
        inner = `insert into ${target} as _t (${list}) select ${list} from jsonb_populate_recordset(null::${target}, ${sql.p(
          JSON.stringify(groupRows),
        )}::jsonb)`;
      }
      if (conflictCols) {
        inner += ` on conflict (${conflictCols.map(quoteIdent).join(', ')})`;
        const updatable = cols.filter((c) => !conflictCols.includes(c));
        if (resolution === 'ignore-duplicates' || updatable.length === 0) inner += ' do nothing';
        else
          inner += ` do update set ${updatable.map((c) => `${quoteIdent(c)} = excluded.${quoteIdent(c)}`).join(', ')}`;
      }
      return { sql, inner: `${inner} returning _t.*` };
    });
    return this.#query(caller, statements, projection, { single, okStatus, representation });
  }

  async #update(req, url, table, body, caller) {
    if (!isPlainObject(body)) throw restError(400, 'PGRST102', 'Empty or invalid json');
    checkBodyColumns(table, [body]);
    const prefer = parsePrefer(req.headers.prefer);
    const representation = prefer.return === 'representation';
    const projection = representation ? parseSelect(table, url.searchParams.get('select')) : '_t.*';
    const cols = Object.keys(body);
    const sql = new Sql();
    const target = `public.${quoteIdent(table.name)}`;
    const okStatus = { full: 200, minimal: 204 };
    if (cols.length === 0) {
      return { status: representation ? 200 : 204, body: representation ? '[]' : undefined, headers: {} };
    }
    const values = sql.p(JSON.stringify(body));
    const where = parseFilters(table, url.searchParams, sql);
    const set = cols.map((c) => `${quoteIdent(c)} = _v.${quoteIdent(c)}`).join(', ');
    const inner = `update ${target} as _t set ${set} from jsonb_populate_record(null::${target}, ${values}::jsonb) as _v where ${where} returning _t.*`;
    return this.#query(caller, [{ sql, inner }], projection, {
      single: wantsObject(req),
      okStatus,
      representation,
    });
  }

  async #delete(req, url, table, caller) {
    const prefer = parsePrefer(req.headers.prefer);
    const representation = prefer.return === 'representation';
    const projection = representation ? parseSelect(table, url.searchParams.get('select')) : '_t.*';
    const sql = new Sql();
    const where = parseFilters(table, url.searchParams, sql);
    const inner = `delete from public.${quoteIdent(table.name)} as _t where ${where} returning _t.*`;
    return this.#query(caller, [{ sql, inner }], projection, {
      single: wantsObject(req),
      okStatus: { full: 200, minimal: 204 },
      representation,
    });
  }

  async #procedure(req, name, body, caller) {
    const params = Object.hasOwn(EXPOSED_PROCEDURES, name) ? EXPOSED_PROCEDURES[name] : null;
    const args = body === undefined ? {} : body;
    const keys = isPlainObject(args) ? Object.keys(args) : [];
    const signature = `public.${name}(${keys.join(', ')})`;
    if (!params) {
      throw restError(404, 'PGRST202', `Could not find the function ${signature} in the schema cache`);
    }
    if (req.method !== 'POST') throw restError(405, 'PGRST101', 'Only POST calls this function');
    if (!isPlainObject(args)) throw restError(400, 'PGRST102', 'Empty or invalid json');
    const known = Object.keys(params);
    const required = known.filter((k) => !params[k].optional);
    if (!keys.every((k) => known.includes(k)) || !required.every((k) => keys.includes(k))) {
      throw restError(404, 'PGRST202', `Could not find the function ${signature} in the schema cache`);
    }
    const sql = new Sql();
    // Named arguments: the ones left out take the procedure's defaults.
    const list = keys
      .map((k) => {
        const { type } = params[k];
        return `${quoteIdent(k)} => ${sql.p(type === 'jsonb' ? JSON.stringify(args[k]) : args[k])}::${type}`;
      })
      .join(', ');
    const text = `select to_json(public.${quoteIdent(name)}(${list}))::text as body`;
    const result = await this.#run(caller, (tx) => tx.query(text, sql.params));
    return { status: 200, body: result.rows[0].body ?? 'null', headers: {} };
  }
}
