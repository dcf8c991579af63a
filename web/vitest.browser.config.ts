import { defineConfig } from 'vitest/config';

// Layout tests on the built pages in Debian's Chromium; run after a build.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['browser-tests/**/*.test.ts'],
    testTimeout: 60000,
    hookTimeout: 60000,
    fileParallelism: false,
  },
});
