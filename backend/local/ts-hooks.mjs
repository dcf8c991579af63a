// Module hooks that let Node load the functions' TypeScript modules as they
// are: types are stripped at load time, nothing is written to disk. Only files
// under the functions folder are handled.

import { readFile } from 'node:fs/promises';
import { fileURLToPath, pathToFileURL } from 'node:url';
import path from 'node:path';
import ts from 'typescript';

const functionsRoot = pathToFileURL(
  path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'supabase', 'functions') + path.sep,
).href;

export async function load(url, context, nextLoad) {
  if (!url.startsWith(functionsRoot) || !url.endsWith('.ts')) return nextLoad(url, context);
  const source = await readFile(fileURLToPath(url), 'utf8');
  const out = ts.transpileModule(source, {
    fileName: fileURLToPath(url),
    compilerOptions: {
      module: ts.ModuleKind.ESNext,
      target: ts.ScriptTarget.ES2022,
      sourceMap: false,
      inlineSourceMap: true,
      inlineSources: true,
      rewriteRelativeImportExtensions: false,
      verbatimModuleSyntax: false,
    },
    reportDiagnostics: false,
  });
  return { format: 'module', source: out.outputText, shortCircuit: true };
}
