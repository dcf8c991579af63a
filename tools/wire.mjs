#!/usr/bin/env node
// Writes both sides of the wire from its one description, web/shared/wire.json (event names
// from web/shared/eventNames.json beside it): the host's header src/config/wire.hpp (command
// names, argument keys, `ErrorKind`) and the pages' web/shared/wire.ts (records, the command
// map, the error kinds, event names and payloads).
//
//   node tools/wire.mjs           writes both files
//   node tools/wire.mjs --check   writes nothing; exits 1 when either file is not current
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const WIRE = 'web/shared/wire.json';
const NAMES = 'web/shared/eventNames.json';
const HEADER = 'src/config/wire.hpp';
const PAGES = 'web/shared/wire.ts';

const read = (path) => JSON.parse(readFileSync(join(root, path), 'utf8'));
const wire = read(WIRE);
const eventNames = read(NAMES);

const problems = [];
const IDENT = /^[a-z][A-Za-z0-9_]*$/;
const pascal = (name) => name.replace(/(^|_)([a-z0-9])/g, (_, __, c) => c.toUpperCase());
const constant = (name) => `k${pascal(name)}`;
const optionalKey = (key) => key.endsWith('?');
const bareKey = (key) => key.replace(/\?$/, '');

for (const kind of Object.keys(wire.errorKinds)) if (!/^[a-z][a-z_]*$/.test(kind)) problems.push(`error kind ${kind}`);
for (const [name, c] of Object.entries(wire.commands)) {
  if (!/^[a-z][a-z_]*$/.test(name)) problems.push(`command ${name}: not a snake_case name`);
  if (!['now', 'in_order', 'waiting', 'task'].includes(c.runs)) problems.push(`command ${name}: runs is now, in_order, waiting or task`);
  for (const key of Object.keys(c.args)) if (!IDENT.test(bareKey(key))) problems.push(`command ${name}: key ${key}`);
  for (const kind of c.rejects ?? []) if (!(kind in wire.errorKinds)) problems.push(`command ${name}: no error kind ${kind}`);
}
const described = Object.keys(wire.events).sort().join();
const named = Object.keys(eventNames).sort().join();
if (described !== named) problems.push(`the events of ${WIRE} and ${NAMES} differ`);
if (problems.length) {
  for (const p of problems) console.error(`${WIRE}: ${p}`);
  process.exit(1);
}

// ---- the host --------------------------------------------------------------------------

function header() {
  const kinds = Object.keys(wire.errorKinds);
  const keys = [...new Set(Object.values(wire.commands).flatMap((c) => Object.keys(c.args).map(bareKey)))].sort();
  const out = [
    `// Written by tools/wire.mjs from ${WIRE}; edit the description and run the tool again.`,
    '#pragma once',
    '#include <optional>',
    '#include <string_view>',
    '',
    'namespace orlu {',
    '',
    '// The kinds a command rejects with; the pages compare a rejection with exactly these texts.',
    'enum class ErrorKind {',
    ...kinds.map((k) => `  ${pascal(k)},  // ${wire.errorKinds[k]}`),
    '};',
    '',
    'constexpr std::string_view error_text(ErrorKind kind) {',
    '  switch (kind) {',
    ...kinds.map((k) => `    case ErrorKind::${pascal(k)}: return "${k}";`),
    '  }',
    '  return "other";',
    '}',
    '',
    'constexpr std::optional<ErrorKind> error_kind_of(std::string_view text) {',
    ...kinds.map((k) => `  if (text == "${k}") return ErrorKind::${pascal(k)};`),
    '  return std::nullopt;',
    '}',
    '',
    '}  // namespace orlu',
    '',
    '// The commands by name.',
    'namespace orlu::command {',
    ...Object.keys(wire.commands).map((n) => `inline constexpr const char ${constant(n)}[] = "${n}";`),
    '}  // namespace orlu::command',
    '',
    '// The argument keys the pages send.',
    'namespace orlu::arg {',
    ...keys.map((k) => `inline constexpr const char ${constant(k)}[] = "${k}";`),
    '}  // namespace orlu::arg',
    '',
  ];
  return out.join('\n');
}

// ---- the pages -------------------------------------------------------------------------

const doc = (text, indent = '') => (text ? [`${indent}/** ${text} */`] : []);

function fieldLines(fields, notes = {}, indent = '  ') {
  return Object.entries(fields).flatMap(([key, type]) => [
    ...doc(notes[bareKey(key)], indent),
    `${indent}${key}: ${type};`,
  ]);
}

function argsType(args, notes) {
  if (Object.keys(args).length === 0) return 'NoArgs';
  return ['{', ...fieldLines(args, notes, '      '), '    }'].join('\n');
}

function pages() {
  const out = [
    `// Written by tools/wire.mjs from wire.json and eventNames.json; edit those and run the tool again.`,
    ...Object.entries(wire.eventImports).map(([from, names]) => `import type { ${names.join(', ')} } from '${from}';`),
    '',
    '// ---- error kinds ----------------------------------------------------------------------',
    '',
    `export const ERROR_KINDS = [${Object.keys(wire.errorKinds).map((k) => `'${k}'`).join(', ')}] as const;`,
    '',
    '/** A kind a host command rejects with. */',
    'export type ErrorKind = (typeof ERROR_KINDS)[number];',
    '',
    '// ---- records --------------------------------------------------------------------------',
    '',
  ];
  for (const [name, values] of Object.entries(wire.unions)) {
    out.push(`export type ${name} = ${values.map((v) => `'${v}'`).join(' | ')};`, '');
  }
  for (const [name, record] of Object.entries(wire.records)) {
    out.push(...doc(record.doc), `export interface ${name} {`, ...fieldLines(record.fields, record.notes), '}', '');
  }
  out.push(
    '// ---- commands -------------------------------------------------------------------------',
    '',
    'type NoArgs = Record<string, never>;',
    '',
    '/** How the host runs a command: on its own thread at once, one reading at a time off it, on the pool for work that waits on another program, or as a task. */',
    'export type CommandRuns = \'now\' | \'in_order\' | \'waiting\' | \'task\';',
    '',
    'export interface HostCommands {',
  );
  for (const [name, c] of Object.entries(wire.commands)) {
    out.push(...doc(c.doc, '  '), `  ${name}: {`, `    args: ${argsType(c.args, c.notes ?? {})};`, `    answer: ${c.answer};`, '  };');
  }
  out.push(
    '}',
    '',
    'export const COMMAND_RUNS: { readonly [K in keyof HostCommands]: CommandRuns } = {',
    ...Object.entries(wire.commands).map(([name, c]) => `  ${name}: '${c.runs}',`),
    '};',
    '',
    '// ---- events ---------------------------------------------------------------------------',
    '',
    'export const EVENTS = {',
    ...Object.entries(eventNames).map(([key, name]) => `  ${key}: '${name}',`),
    '} as const;',
    '',
    'export type EventName = (typeof EVENTS)[keyof typeof EVENTS];',
    '',
    '/** What each event carries, by its name. */',
    'export interface EventPayloads {',
    ...Object.entries(eventNames).map(([key, name]) => `  '${name}': ${wire.events[key]};`),
    '}',
    '',
  );
  return out.join('\n');
}

const outputs = [
  [HEADER, header()],
  [PAGES, pages()],
];
const check = process.argv.includes('--check');
let stale = 0;
for (const [path, text] of outputs) {
  let old = null;
  try {
    old = readFileSync(join(root, path), 'utf8');
  } catch {
    // not written yet
  }
  if (old === text) continue;
  if (check) {
    console.log(`${path} is not what tools/wire.mjs writes from ${WIRE}: run node tools/wire.mjs`);
    stale++;
  } else {
    writeFileSync(join(root, path), text);
    console.log(`wrote ${path}`);
  }
}
if (stale) process.exit(1);
if (check) console.log('the wire files are current');
