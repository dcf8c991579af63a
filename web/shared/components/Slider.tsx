import type { InputHTMLAttributes } from 'react';
import { cn } from '../cn';

export interface SliderProps extends Omit<
  InputHTMLAttributes<HTMLInputElement>,
  'onChange' | 'type' | 'value' | 'min' | 'max' | 'step'
> {
  value: number;
  min?: number;
  max?: number;
  step?: number;
  onChange?: (value: number) => void;
  className?: string;
}

/** Share of the track left of the thumb, in percent. */
export function sliderFill(value: number, min: number, max: number): number {
  if (!(max > min)) return 0;
  return ((value - min) / (max - min)) * 100;
}

export function Slider({ value, min = 0, max = 1, step = 0.01, onChange, className, style, ...rest }: SliderProps) {
  const p = sliderFill(value, min, max);
  return (
    <input
      {...rest}
      type="range"
      min={min}
      max={max}
      step={step}
      value={value}
      onChange={(e) => onChange?.(Number(e.currentTarget.value))}
      className={cn('ol-slider h-1.5 w-full cursor-pointer appearance-none rounded-full outline-none', className)}
      style={{
        ...style,
        background: `linear-gradient(to right, #6366F1 0%, #EC4899 ${p}%, rgba(148,163,184,0.18) ${p}%, rgba(148,163,184,0.18) 100%)`,
      }}
    />
  );
}
