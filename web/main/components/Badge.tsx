import type { HTMLAttributes } from 'react';
import { cn } from '../../shared/cn';

export type BadgeVariant = 'default' | 'success' | 'pink' | 'muted' | 'live';
export type BadgeSize = 'sm' | 'md';

export interface BadgeProps extends HTMLAttributes<HTMLSpanElement> {
  variant?: BadgeVariant;
  size?: BadgeSize;
}

const VARIANTS: Record<BadgeVariant, string> = {
  default: 'bg-ol-indigo/15 text-ol-indigo-l',
  success: 'bg-ol-green/15 text-emerald-300',
  pink: 'bg-ol-pink/10 border border-ol-pink/30 text-ol-pink',
  muted: 'border border-ol-line2 text-ol-tx2',
  live: 'bg-ol-pink/15 text-ol-pink',
};

const SIZES: Record<BadgeSize, string> = {
  sm: 'text-[10px] px-2 py-0.5',
  md: 'text-xs px-2.5 py-1',
};

export function Badge({ variant = 'default', size = 'md', className, ...rest }: BadgeProps) {
  return (
    <span
      className={cn(
        'inline-flex items-center gap-1.5 rounded-lg font-medium',
        VARIANTS[variant],
        SIZES[size],
        className,
      )}
      {...rest}
    />
  );
}
Badge.displayName = 'Badge';
