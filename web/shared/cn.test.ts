import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { createTailwindMerge, getDefaultConfig, twMerge } from 'tailwind-merge';
import { MERGED_GROUPS, cn, mergeConfigFor } from './cn';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// Every whitespace-separated word of every string in the pages' sources, without its
// variants (hover:, [&>svg]:) and its important mark: more than the classes, never fewer.
function sourceWords(): Set<string> {
  const words = new Set<string>();
  const walk = (dir: string) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (/\.tsx?$/.test(e.name) && !/\.test\.tsx?$/.test(e.name)) {
        const text = fs.readFileSync(p, 'utf8');
        for (const m of text.matchAll(/(['"`])((?:(?!\1)[^\\\n]|\\.)*)\1/g))
          for (const w of m[2].split(/\s+/)) {
            let depth = 0;
            let start = 0;
            for (let i = 0; i < w.length; i++) {
              if (w[i] === '[' || w[i] === '(') depth++;
              else if (w[i] === ']' || w[i] === ')') depth--;
              else if (w[i] === ':' && depth === 0) start = i + 1;
            }
            const base = w.slice(start).replace(/^!|!$/g, '');
            if (base) words.add(base);
          }
      }
    }
  };
  for (const d of ['main', 'overlay', 'shared']) walk(path.join(web, d));
  return words;
}

describe('cn', () => {
  it.each([
    [['a', false, null, '', 'b'], 'a b'],
    [['px-2', { 'px-4': true, hidden: false }], 'px-4'],
    [[['text-ol-tx2', 'font-bold'], 'text-ol-tx'], 'font-bold text-ol-tx'],
    [['opacity-40', 'opacity-100'], 'opacity-100'],
    [['p-2', 'px-4 py-1'], 'p-2 px-4 py-1'],
    [['px-4 py-1', 'p-2'], 'p-2'],
    [['hover:bg-white/10', 'hover:bg-ol-pink'], 'hover:bg-ol-pink'],
    [['h-9 w-9', 'h-8 w-8'], 'h-8 w-8'],
  ])('%j -> %s', (args, out) => expect(cn(...(args as Parameters<typeof cn>))).toBe(out));

  const full = getDefaultConfig();
  // With one group known, a class of it given twice comes back once.
  const knowing = (groups: Record<string, unknown>) =>
    createTailwindMerge(
      () =>
        ({
          ...full,
          classGroups: groups,
          conflictingClassGroups: {},
          conflictingClassGroupModifiers: {},
        }) as typeof full,
    );
  // Arbitrary properties ([contain-intrinsic-size:auto]) are a group of their own to any configuration.
  const none = knowing({});
  const words = [...sourceWords()].filter((w) => twMerge(`${w} ${w}`) === w && none(`${w} ${w}`) !== w);
  const classesOf = (group: string) => {
    const only = knowing({ [group]: full.classGroups[group as keyof typeof full.classGroups] });
    return words.filter((w) => only(`${w} ${w}`) === w);
  };

  it('knows every group a class of the pages belongs to', () => {
    const missing: Record<string, string> = {};
    for (const group of Object.keys(full.classGroups)) {
      if (MERGED_GROUPS.includes(group)) continue;
      const [word] = classesOf(group);
      if (word) missing[group] = word;
    }
    expect(missing, 'groups to add to MERGED_GROUPS, each with a class of it').toEqual({});
  });

  it('merges as the whole configuration does', () => {
    const cut = createTailwindMerge(() => mergeConfigFor(MERGED_GROUPS));
    // A few classes of each group against a few of every other, both ways round: every
    // conflict between two groups (p and px, inset and top, border and border-t) is among them.
    const sample = MERGED_GROUPS.flatMap((g) => classesOf(g).slice(0, 3));
    const differ: string[] = [];
    for (const a of sample)
      for (const b of sample) {
        const s = `${a} ${b}`;
        if (cut(s) !== twMerge(s)) differ.push(`${s} -> ${cut(s)}, not ${twMerge(s)}`);
      }
    expect(differ).toEqual([]);
  });
});
