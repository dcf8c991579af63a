import type { ReactNode } from 'react';

export function ErrorBox({ children }: { children: ReactNode }) {
  return (
    <div role="alert" className="rounded-xl border border-ol-pink/30 bg-ol-pink/10 px-3 py-2 text-[13px] text-ol-pink">
      {children}
    </div>
  );
}

export function SuccessBox({ children }: { children: ReactNode }) {
  return (
    <div
      role="status"
      className="rounded-xl border border-ol-green/30 bg-ol-green/10 px-3 py-2 text-[13px] text-ol-green"
    >
      {children}
    </div>
  );
}

export function LinkButton({
  children,
  onClick,
  disabled,
}: {
  children: ReactNode;
  onClick: () => void;
  disabled?: boolean;
}) {
  return (
    <button
      type="button"
      onClick={onClick}
      disabled={disabled}
      className="text-[13px] text-ol-indigo-l hover:underline disabled:pointer-events-none disabled:text-ol-tx3"
    >
      {children}
    </button>
  );
}
