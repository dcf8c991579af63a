// Whether the first-sign-in questions are due for the signed-in user, and saving the answers.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { supabase, type BackendClient } from '../../core/backend';
import { ONBOARDING_TABLE } from '../common/tables';

export const REASON_SLUGS = ['games', 'drama', 'kpop', 'study', 'work'] as const;
export type ReasonSlug = (typeof REASON_SLUGS)[number];
export const GOAL_SLUGS = ['chill', 'normal', 'serious'] as const;
export type GoalSlug = (typeof GOAL_SLUGS)[number];

export interface OnboardingStoreState {
  /** null while unknown. */
  show: boolean | null;
  saving: boolean;
  check(userId: string): Promise<void>;
  finish(userId: string, reasons: readonly ReasonSlug[], goal: GoalSlug | null): Promise<void>;
  skip(userId: string): Promise<void>;
  reset(): void;
}

export type OnboardingStore = UseBoundStore<StoreApi<OnboardingStoreState>>;

export interface OnboardingDeps {
  client: BackendClient | null;
  now?: () => Date;
}

export function createOnboardingStore({ client, now = () => new Date() }: OnboardingDeps): OnboardingStore {
  // The user whose answer is awaited: a read that comes back after the user changed is dropped.
  let asked: string | null = null;

  const save = async (row: Record<string, unknown>) => {
    try {
      const { error } = await client!.from(ONBOARDING_TABLE).upsert(row, { onConflict: 'user_id' });
      // Nothing stored: the dialog comes back at the next sign-in, so the answers are not lost for good.
      if (error) console.warn('[onboarding] answers not saved:', (error as { message?: string }).message ?? error);
    } catch (e) {
      console.warn('[onboarding] answers not saved:', e);
    }
  };

  return create<OnboardingStoreState>()((set, get) => {
    // Finishing and skipping both close the dialog for good; they differ in the answers kept.
    const complete = async (userId: string | null, answers: Record<string, unknown>) => {
      if (!client) {
        set({ show: false });
        return;
      }
      if (!userId || get().saving) return;
      set({ saving: true });
      await save({ user_id: userId, ...answers, onboarded_at: now().toISOString() });
      set({ saving: false, show: false });
    };

    return {
      show: null,
      saving: false,

      check: async (userId) => {
        asked = userId;
        if (!client || !userId) {
          set({ show: false });
          return;
        }
        let show = false;
        try {
          const { data, error } = await client
            .from(ONBOARDING_TABLE)
            .select('onboarded_at')
            .eq('user_id', userId)
            .maybeSingle();
          if (!error) {
            const at = (data as { onboarded_at?: unknown } | null)?.onboarded_at;
            show = typeof at !== 'string' || at === '';
          }
        } catch {
          show = false;
        }
        if (asked === userId) set({ show });
      },

      finish: (userId, reasons, goal) =>
        complete(userId, { learn_reason: reasons.length > 0 ? reasons.join(',') : null, daily_goal: goal }),

      skip: (userId) => complete(userId, {}),

      reset: () => {
        asked = null;
        set({ show: null, saving: false });
      },
    };
  });
}

export const useOnboardingStore: OnboardingStore = createOnboardingStore({ client: supabase });
