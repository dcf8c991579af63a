/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath } from 'node:url';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

const PAGES = { main: here('./index.html'), overlay: here('./overlay.html') };

interface ModuleGraph {
  getModuleInfo(id: string): { importedIds: readonly string[] } | null;
}

// The modules a page runs before its first frame: its entry and everything that entry
// imports statically. A main-window page behind a dynamic import is not among them.
function loadedAtStart(graph: ModuleGraph, entry: string): Set<string> {
  const seen = new Set<string>();
  const todo = [entry];
  while (todo.length) {
    const id = todo.pop()!;
    if (seen.has(id)) continue;
    seen.add(id);
    todo.push(...(graph.getModuleInfo(id)?.importedIds ?? []));
  }
  return seen;
}

// One chunking pass asks for many modules; the walk is done once per pass.
const startSets = new WeakMap<object, { main: Set<string>; overlay: Set<string> }>();
function startSetsOf(graph: ModuleGraph) {
  let sets = startSets.get(graph);
  if (!sets) {
    sets = { main: loadedAtStart(graph, PAGES.main), overlay: loadedAtStart(graph, PAGES.overlay) };
    startSets.set(graph, sets);
  }
  return sets;
}

// Two pages, one origin: everything both pages run at start lands in a single shared chunk
// (and its style sheet), which each page preloads. The main window's pages that open later
// come in chunks of their own (with what only they share), so neither page loads them at
// start, and the overlay, which runs the whole evening, never does. Asset paths are
// absolute because the host serves the build from the root of its own scheme.
export default defineConfig({
  base: '/',
  plugins: [react(), tailwindcss()],
  build: {
    outDir: here('./dist'),
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    // No module preloads. The web views keep no memory cache (the document-viewer cache
    // model), so a preloaded chunk is not reused: the import asks the host for it again, and
    // every start-up chunk was decompressed and sent to the web process twice.
    // The host answers from memory, so finding the imports as the entry is read costs less.
    modulePreload: false,
    rolldownOptions: {
      input: PAGES,
      output: {
        codeSplitting: {
          groups: [
            // The graded word lists: a large text that changes rarely, kept apart from the code.
            { name: 'wordlists', test: /[\\/]learning[\\/]common[\\/]wordlists[\\/]/, priority: 2 },
            {
              name: (id, graph) => {
                const start = startSetsOf(graph);
                return start.main.has(id) && start.overlay.has(id) ? 'shared' : null;
              },
              priority: 1,
            },
          ],
        },
      },
    },
  },
  test: {
    environment: 'jsdom',
    setupFiles: [here('./test-setup.ts')],
    include: ['shared/**/*.test.{ts,tsx}', 'overlay/**/*.test.{ts,tsx}', 'main/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    // Limits for a hung test, not measures of speed: on a machine shared by several builds
    // a page test that takes 1 s alone can take well over the default 5 s.
    testTimeout: 30_000,
    hookTimeout: 60_000,
  },
});
