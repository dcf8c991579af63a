import { Input } from '../components';

export const CODE_MAX_DIGITS = 8;
export const CODE_MIN_DIGITS = 6;

/** What a code field keeps of what was typed or pasted: the digits, at most eight. */
export const keepCodeDigits = (text: string) => text.replace(/[^0-9]/g, '').slice(0, CODE_MAX_DIGITS);

export function CodeInput({ value, onChange }: { value: string; onChange: (code: string) => void }) {
  return (
    <Input
      value={value}
      onChange={(e) => onChange(keepCodeDigits(e.currentTarget.value))}
      inputMode="numeric"
      autoComplete="one-time-code"
      autoFocus
      placeholder="••••••••"
      aria-label="รหัสยืนยัน"
      className="text-center font-mono text-lg tracking-[0.4em]"
    />
  );
}
