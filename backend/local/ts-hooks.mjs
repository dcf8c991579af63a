// Module hooks that let Node load the functions' TypeScript modules as they
// are: types are stripped at load time. Only files under the functions folder
// are handled. The stripped output is kept in a cache folder beside this file
// (keyed by the source's digest), so the compiler is loaded only when a
// handler changed.

import { createHash } from 'node:crypto';
import { mkdir, readFile, rename, writeFile } from 'node:fs/promises';
import { fileURLToPath, pathToFileURL } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const functionsRoot = pathToFileURL(path.join(here, '..', 'supabase', 'functions') + path.sep).href;
const cacheDir = path.join(here, '.ts-cache');
const CACHE_VERSION = 'v1';

let compiler = null;

async function strip(source, fileName) {
  compiler ??= (await import('typescript')).default;
  const out = compiler.transpileModule(source, {
    fileName,
    compilerOptions: {
      module: compiler.ModuleKind.ESNext,
      target: compiler.ScriptTarget.ES2022,
      inlineSourceMap: true,
      inlineSources: true,
    },
    reportDiagnostics: false,
  });
  return out.outputText;
}

async function cached(source, fileName) {
  const key = createHash('sha256').update(`${CACHE_VERSION}\0${fileName}\0${source}`).digest('hex');
  const file = path.join(cacheDir, `${key}.mjs`);
  try {
    return await readFile(file, 'utf8');
  } catch {
    // not cached yet
  }
  const output = await strip(source, fileName);
  try {
    await mkdir(cacheDir, { recursive: true, mode: 0o700 });
    const tmp = `${file}.${process.pid}.tmp`;
    await writeFile(tmp, output, { mode: 0o600 });
    await rename(tmp, file);
  } catch {
    // A read-only install runs without the cache.
  }
  return output;
}

export async function load(url, context, nextLoad) {
  if (!url.startsWith(functionsRoot) || !url.endsWith('.ts')) return nextLoad(url, context);
  const fileName = fileURLToPath(url);
  const source = await readFile(fileName, 'utf8');
  return { format: 'module', source: await cached(source, fileName), shortCircuit: true };
}
