import type { ButtonHTMLAttributes } from 'react';
import { cn } from '../cn';

export interface SwitchProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'onChange' | 'type' | 'role'> {
  checked: boolean;
  onChange?: (next: boolean) => void;
  disabled?: boolean;
  className?: string;
}

export function Switch({ checked, onChange, disabled, className, ...rest }: SwitchProps) {
  return (
    <button
      {...rest}
      type="button"
      role="switch"
      aria-checked={checked}
      disabled={disabled}
      onClick={() => onChange?.(!checked)}
      className={cn(
        'relative inline-block h-6 w-11 shrink-0 rounded-full border border-ol-line2 transition-colors duration-200',
        checked ? 'ol-grad' : 'bg-white/[0.06]',
        disabled ? 'cursor-not-allowed opacity-40' : 'cursor-pointer',
        className,
      )}
    >
      <span
        aria-hidden="true"
        className="absolute top-[3px] h-4 w-4 rounded-full bg-white shadow transition-[left] duration-200"
        style={{ left: checked ? 23 : 3 }}
      />
    </button>
  );
}
