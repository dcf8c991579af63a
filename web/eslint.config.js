// The pages' linter: the language's and TypeScript's recommended rules, which find mistakes
// rather than matters of taste (prettier owns layout).
import js from '@eslint/js';
import globals from 'globals';
import tseslint from 'typescript-eslint';

export default tseslint.config(
  { ignores: ['dist/**', 'dist-browser/**', 'node_modules/**', 'public/**', 'fallback/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    rules: {
      // Unused names are already the compiler's error (noUnusedLocals, noUnusedParameters);
      // a leading underscore marks one kept on purpose.
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  {
    // The main window's files stay small enough to read whole; a larger one is split along its jobs.
    files: ['main/**/*.{ts,tsx}'],
    ignores: ['main/learning/common/wordlists/**'],
    rules: { 'max-lines': ['error', { max: 400 }] },
  },
);
