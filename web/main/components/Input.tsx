import type { InputHTMLAttributes, Ref } from 'react';
import { cn } from '../../shared/cn';

export interface InputProps extends InputHTMLAttributes<HTMLInputElement> {
  ref?: Ref<HTMLInputElement>;
}

export function Input({ className, ...rest }: InputProps) {
  return (
    <input
      className={cn(
        'h-10 w-full rounded-xl border border-ol-line bg-black/40 px-3 text-sm text-ol-tx placeholder:text-ol-tx3',
        'transition-colors focus:border-ol-indigo/60 focus:outline-none focus:ring-1 focus:ring-ol-indigo/40',
        className,
      )}
      {...rest}
    />
  );
}
Input.displayName = 'Input';
