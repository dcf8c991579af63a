// The stand-in's PostgreSQL: PGlite in-process over a data directory, with the
// same migrations as a hosted project. One connection serves every request, so
// all work goes through one queue: a plain query must never run inside another
// request's open transaction.

import { readFile, readdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { PGlite } from '@electric-sql/pglite';

const here = path.dirname(fileURLToPath(import.meta.url));
const migrationsDir = path.join(here, '..', 'supabase', 'migrations');

// PGlite turns a parameter into text itself, by the type the database infers
// for it, and refuses a string it does not take for a boolean with a plain
// Error. Passed on as it is, the database parses the text and answers a
// data error (22P02) like for every other type.
const BOOLEAN_OID = 16;
const serializers = {
  [BOOLEAN_OID]: (v) => (typeof v === 'boolean' ? (v ? 't' : 'f') : String(v)),
};

// Only these role names are ever spliced into `set local role`.
const API_ROLES = new Set(['anon', 'authenticated']);

export class Database {
  #pg;
  #queue = Promise.resolve();

  constructor(pg) {
    this.#pg = pg;
  }

  static async open(dataDir) {
    const pg = new PGlite(dataDir, { serializers });
    await pg.waitReady;
    const db = new Database(pg);
    await db.#prepare();
    return db;
  }

  async #prepare() {
    await this.#pg.exec(`set timezone to 'UTC'`);
    await this.#pg.exec(await readFile(path.join(here, 'bootstrap.sql'), 'utf8'));
    const applied = new Set(
      (await this.#pg.query('select name from orlu_local.applied_migrations')).rows.map((r) => r.name),
    );
    const files = (await readdir(migrationsDir)).filter((f) => f.endsWith('.sql')).sort();
    for (const file of files) {
      if (applied.has(file)) continue;
      const sql = await readFile(path.join(migrationsDir, file), 'utf8');
      await this.#pg.transaction(async (tx) => {
        await tx.exec(sql);
        await tx.query('insert into orlu_local.applied_migrations (name) values ($1)', [file]);
      });
    }
  }

  #serial(work) {
    const run = this.#queue.then(work, work);
    this.#queue = run.catch(() => {});
    return run;
  }

  // Work of the stand-in itself (auth service), with full rights.
  service(work) {
    return this.#serial(() => this.#pg.transaction((tx) => work(tx)));
  }

  // Work on behalf of an API caller: row-level security applies. `caller` is
  // null for the anonymous role.
  asCaller(caller, work) {
    const role = caller ? 'authenticated' : 'anon';
    if (!API_ROLES.has(role)) throw new Error('unknown role');
    return this.#serial(() =>
      this.#pg.transaction(async (tx) => {
        await tx.query(
          `select set_config('request.jwt.claim.sub', $1, true),
                  set_config('request.jwt.claim.role', $2, true),
                  set_config('request.jwt.claims', $3, true)`,
          [caller ? caller.userId : '', role, JSON.stringify(caller ? caller.claims : { role })],
        );
        await tx.exec(`set local role ${role}`);
        return work(tx);
      }),
    );
  }

  close() {
    return this.#serial(() => this.#pg.close());
  }
}
