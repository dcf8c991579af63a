// Pieces that the sentence practice and the exercises share: the language names, the row
// with the exit button and the bar of how far a run has come, and the answer box.
import { useEffect, type ReactNode } from 'react';
import { Check, X } from 'lucide-react';
import { CloseButton } from '../../components';
import { cn } from '../../../shared/cn';
import { languageNameTh } from '../../../shared/languages';
import { useAppStore } from '../../core/appStore';

/** What a subtitle gains while the learner has chosen one language. */
export const languageFilterSuffix = (lang: string | null): string =>
  lang ? ` · เฉพาะภาษา${languageNameTh(lang)}` : '';

export const thaiCount = (n: number): string => n.toLocaleString('th-TH');

export function RunBar({ done, total, onExit }: { done: number; total: number; onExit(): void }) {
  return (
    <div className="mb-5 flex items-center gap-3">
      <CloseButton label="ออก" onClick={onExit} className="h-9 w-9 [&>svg]:h-5 [&>svg]:w-5" />
      <div className="h-2 flex-1 overflow-hidden rounded-full bg-white/[0.06]">
        <div
          data-testid="run-bar"
          className="ol-grad h-full rounded-full transition-[width] duration-300"
          style={{ width: `${total > 0 ? (done / total) * 100 : 0}%` }}
        />
      </div>
      <span data-testid="run-progress" className="font-mono text-xs text-ol-tx2">
        {done}/{total}
      </span>
    </div>
  );
}

/** The verdict under an answered item. */
export function AnswerBox({ right, children, action }: { right: boolean; children: ReactNode; action?: ReactNode }) {
  const Icon = right ? Check : X;
  return (
    <div
      data-testid="answer-box"
      data-right={right ? 'true' : 'false'}
      className={cn(
        'mt-6 flex flex-wrap items-center gap-3 rounded-2xl border px-5 py-4',
        right ? 'border-ol-green/30 bg-ol-green/10' : 'border-ol-pink/30 bg-ol-pink/10',
      )}
    >
      <span
        className={cn(
          'flex h-8 w-8 shrink-0 items-center justify-center rounded-full',
          right ? 'bg-ol-green/20 text-ol-green' : 'bg-ol-pink/20 text-ol-pink',
        )}
      >
        <Icon className="h-4 w-4" />
      </span>
      <div className="min-w-0 flex-1 text-sm text-ol-tx">{children}</div>
      {action}
    </div>
  );
}

/** A pulsing block in place of content that is still being read. */
export const PulsingPlaceholder = ({ testId, className }: { testId?: string; className?: string }) => (
  <div
    data-testid={testId}
    className={cn('h-72 animate-pulse rounded-3xl border border-ol-line bg-ol-panel2', className)}
  />
);

/** A store of one run: practice or exercises. */
interface RunStore {
  getState(): { status: string; start(lang: string | null): Promise<void>; reset(): void };
}

/**
 * A run starts when its page opens signed in (or the player signs in while it is open),
 * with the chosen language, and is dropped on sign-out and when the page is left.
 */
export function useRunLifecycle(store: RunStore, userId: string | null): { leave(): void } {
  useEffect(() => {
    const s = store.getState();
    if (!userId) s.reset();
    else if (s.status === 'idle') void s.start(useAppStore.getState().learnLang);
  }, [store, userId]);
  useEffect(() => () => store.getState().reset(), [store]);
  return {
    leave: () => {
      store.getState().reset();
      useAppStore.getState().setPage('progress');
    },
  };
}
