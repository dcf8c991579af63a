import { clsx, type ClassValue } from 'clsx';
import { createTailwindMerge, getDefaultConfig, type Config } from 'tailwind-merge';

// The groups of utilities these pages write. The merger builds its lookup of every group it
// knows on its first call, and that call is part of each page's first frame; of the ~390
// groups Tailwind has, these are the ones a class here can belong to. A class of a group not
// listed would be kept beside the one it should replace: cn.test.ts reads the pages' sources
// and names any such group.
export const MERGED_GROUPS: readonly string[] = [
  'display',
  'overflow',
  'overflow-y',
  'position',
  'inset',
  'top',
  'right',
  'left',
  'z',
  'flex-direction',
  'flex-wrap',
  'flex',
  'shrink',
  'grid-cols',
  'gap',
  'gap-x',
  'gap-y',
  'justify-content',
  'align-content',
  'align-items',
  'align-self',
  'place-items',
  'p',
  'px',
  'py',
  'pt',
  'pr',
  'pb',
  'pl',
  'm',
  'mx',
  'mt',
  'mb',
  'ml',
  'w',
  'min-w',
  'max-w',
  'h',
  'min-h',
  'max-h',
  'font-size',
  'font-weight',
  'font-family',
  'fvn-spacing',
  'tracking',
  'leading',
  'list-style-type',
  'text-alignment',
  'text-color',
  'text-decoration',
  'text-decoration-thickness',
  'text-decoration-color',
  'underline-offset',
  'text-transform',
  'truncate',
  'text-wrap',
  'whitespace',
  'break',
  'bg-color',
  'rounded',
  'rounded-r',
  'border-w',
  'border-w-t',
  'border-w-r',
  'border-w-b',
  'border-w-l',
  'border-style',
  'border-color',
  'border-color-r',
  'border-color-b',
  'border-color-l',
  'outline-style',
  'outline-w',
  'outline-color',
  'shadow',
  'shadow-color',
  'ring-w',
  'ring-color',
  'opacity',
  'backdrop-blur',
  'transition',
  'duration',
  'ease',
  'animate',
  'translate-x',
  'translate-y',
  'appearance',
  'cursor',
  'pointer-events',
  'resize',
  'select',
];

/** Tailwind's merge configuration cut down to `groups` (and the conflicts among them). */
export function mergeConfigFor(groups: readonly string[]): Config<string, string> {
  const full = getDefaultConfig();
  const keep = new Set(groups);
  const among = <T extends Record<string, readonly string[] | undefined>>(table: T) =>
    Object.fromEntries(
      Object.entries(table)
        .filter(([g]) => keep.has(g))
        .map(([g, others]) => [g, (others ?? []).filter((o) => keep.has(o))]),
    );
  return {
    ...full,
    classGroups: Object.fromEntries(Object.entries(full.classGroups).filter(([g]) => keep.has(g))),
    conflictingClassGroups: among(full.conflictingClassGroups),
    conflictingClassGroupModifiers: among(full.conflictingClassGroupModifiers),
  };
}

const merge = createTailwindMerge(() => mergeConfigFor(MERGED_GROUPS));

/** Conditional class names; of two conflicting utilities the later one wins. */
export function cn(...inputs: ClassValue[]): string {
  return merge(clsx(inputs));
}
