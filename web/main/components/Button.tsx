import type { ButtonHTMLAttributes, Ref } from 'react';
import { cn } from '../../shared/cn';

export type ButtonVariant = 'default' | 'secondary' | 'ghost' | 'outline' | 'destructive';
export type ButtonSize = 'sm' | 'md' | 'lg' | 'icon';

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  ref?: Ref<HTMLButtonElement>;
}

const VARIANTS: Record<ButtonVariant, string> = {
  default:
    'ol-grad text-white shadow-[0_4px_18px_-4px_rgba(99,102,241,0.55)] hover:-translate-y-px hover:shadow-[0_8px_26px_-4px_rgba(99,102,241,0.75)]',
  secondary: 'bg-white/[0.04] border border-ol-line2 text-ol-tx hover:bg-white/[0.07]',
  ghost: 'text-ol-tx2 hover:bg-white/[0.06] hover:text-ol-tx',
  outline: 'border border-ol-line2 text-ol-tx hover:bg-white/[0.04] hover:border-white/25',
  destructive: 'bg-ol-pink/15 border border-ol-pink/30 text-ol-pink hover:bg-ol-pink/25',
};

const SIZES: Record<ButtonSize, string> = {
  sm: 'h-8 px-3 text-xs',
  md: 'h-10 px-4 text-sm',
  lg: 'h-12 px-6 text-[15px] font-display font-semibold',
  icon: 'h-9 w-9 p-0',
};

export function Button({ variant = 'default', size = 'md', className, type = 'button', ...rest }: ButtonProps) {
  return (
    <button
      type={type}
      className={cn(
        'inline-flex items-center justify-center gap-2 whitespace-nowrap rounded-xl font-medium transition-all duration-150',
        'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ol-indigo/60',
        'disabled:pointer-events-none disabled:opacity-40',
        VARIANTS[variant],
        SIZES[size],
        className,
      )}
      {...rest}
    />
  );
}
Button.displayName = 'Button';
