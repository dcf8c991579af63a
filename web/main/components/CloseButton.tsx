import { X } from 'lucide-react';
import { cn } from '../../shared/cn';

/** A cross that closes or leaves something, named by `label` for the pointer and the accessibility tree. */
export function CloseButton({
  label = 'ปิด',
  onClick,
  className,
}: {
  label?: string;
  onClick(): void;
  className?: string;
}) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      onClick={onClick}
      className={cn(
        'flex h-8 w-8 shrink-0 items-center justify-center rounded-lg text-ol-tx2 transition-colors hover:bg-white/[0.06] hover:text-ol-tx',
        className,
      )}
    >
      <X className="h-4 w-4" aria-hidden />
    </button>
  );
}
