// Stand-in for the onboarding store and dialog.
import { create } from 'zustand';

export interface OnboardingStoreState {
  show: boolean | null;
  check(userId: string): Promise<void>;
  reset(): void;
}

export const useOnboardingStore = create<OnboardingStoreState>()(() => ({
  show: null,
  check: async () => {},
  reset: () => {},
}));

export function OnboardingDialog() {
  return null;
}
