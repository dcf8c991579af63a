/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath } from 'node:url';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

// Two pages, one origin: everything both pages import lands in a single shared chunk
// (and its style sheet), which each page preloads. Asset paths are absolute because the
// host serves the build from the root of its own scheme.
export default defineConfig({
  base: '/',
  plugins: [react(), tailwindcss()],
  build: {
    outDir: here('./dist'),
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    rolldownOptions: {
      input: {
        main: here('./index.html'),
        overlay: here('./overlay.html'),
      },
      output: {
        codeSplitting: {
          groups: [
            { name: 'shared', test: /./, minShareCount: 2 },
            // The graded word lists: a large text that changes rarely, kept apart from the code.
            { name: 'wordlists', test: /[\\/]learning[\\/]wordlists[\\/]/ },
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
