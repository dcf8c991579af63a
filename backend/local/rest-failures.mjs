// Failure switches for the tables, beside those of the functions: the next request(s) of
// a method to a table answer a chosen status with an error of the hosted REST kind, so
// page tests can watch a store undo a change the backend refused.

import { HttpError, isPlainObject } from './http-util.mjs';
import { EXPOSED_TABLES as TABLES } from './schema.mjs';

const METHODS = ['GET', 'POST', 'PATCH', 'DELETE', '*'];

export class RestFailures {
  #rules = [];

  add(input) {
    if (!isPlainObject(input)) throw new HttpError(400, { error: 'expected a JSON object' });
    const table = input.table;
    if (table !== '*' && !TABLES.includes(table)) {
      throw new HttpError(400, { error: `table must be one of ${TABLES.join(', ')} or *` });
    }
    const method = input.method ?? '*';
    if (!METHODS.includes(method)) throw new HttpError(400, { error: `method must be one of ${METHODS.join(', ')}` });
    const status = input.status ?? 500;
    if (!Number.isInteger(status) || status < 400 || status > 599)
      throw new HttpError(400, { error: 'status must be an integer from 400 to 599' });
    const times = input.times ?? null;
    if (times !== null && (!Number.isInteger(times) || times < 1))
      throw new HttpError(400, { error: 'times must be a positive integer' });
    const code = input.code ?? 'XX000';
    if (typeof code !== 'string') throw new HttpError(400, { error: 'code must be a string' });
    const rule = { table, method, status, code, remaining: times };
    this.#rules.push(rule);
    return { ...rule };
  }

  reset() {
    this.#rules = [];
  }

  // The switch added last that still applies wins; it answers in place of the table.
  take(table, method) {
    const rule = this.#rules.findLast(
      (r) => (r.table === table || r.table === '*') && (r.method === method || r.method === '*') && r.remaining !== 0,
    );
    if (!rule) return null;
    if (rule.remaining !== null) rule.remaining -= 1;
    return new HttpError(rule.status, {
      code: rule.code,
      details: null,
      hint: null,
      message: 'failure switched on by a test',
    });
  }
}
