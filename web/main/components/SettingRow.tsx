import type { ReactNode } from 'react';

export interface SettingRowProps {
  label: ReactNode;
  hint?: ReactNode;
  children?: ReactNode;
}

export function SettingRow({ label, hint, children }: SettingRowProps) {
  return (
    <div className="flex items-center justify-between gap-6 border-b border-ol-line py-3.5 last:border-b-0">
      <div className="min-w-0">
        <div className="text-sm font-medium text-ol-tx">{label}</div>
        {hint !== undefined && <div className="mt-0.5 text-xs text-ol-tx2">{hint}</div>}
      </div>
      <div className="shrink-0">{children}</div>
    </div>
  );
}
