import { useEffect, useLayoutEffect } from 'react';
import { host } from '../../shared/host';
import { EVENT_NAMES } from '../../shared/events';
import { TitleBar } from './TitleBar';
import { Sidebar } from './Sidebar';
import { PAGES } from './pageRegistry';
import { startActivityHeartbeat } from './heartbeat';
import { useAppStore } from '../core/appStore';
import { useAuthStore } from '../account/authStore';
import { useVocabularyStore } from '../learning/vocabulary/vocabularyStore';
import { startCaptureListener } from '../learning/vocabulary/captureListener';
import { useGlossaryStore } from '../glossary/glossaryStore';
import { useOnboardingStore } from '../learning/onboarding/onboardingStore';
import { OnboardingDialog } from '../learning/onboarding/OnboardingDialog';
import { UNSAVED_QUEUE_MESSAGE } from '../core/storedQueue';

/**
 * Start-up wiring: account, host figures, the overlay's translations, capture and heartbeat.
 * Asked for as soon as the page is in the document, not after its first frame is painted:
 * the host answers while that frame is laid out and drawn.
 */
function useStartup() {
  useLayoutEffect(() => {
    void useAuthStore.getState().init();
    const app = useAppStore.getState();
    void app.refreshStats();
    void app.refreshRunning();
    void app.refreshOcrLangs();
    const unlistenTranslated = host.listen(EVENT_NAMES.translated, () => void useAppStore.getState().refreshStats());
    const stopCapture = startCaptureListener();
    const stopHeartbeat = startActivityHeartbeat();
    return () => {
      unlistenTranslated();
      stopCapture();
      stopHeartbeat();
    };
  }, []);
}

/**
 * Loads or drops the player's data when the signed-in user changes. Keyed on the user
 * id, not on the session object: the client replaces that object at every token
 * refresh, which must not refetch everything once an hour.
 */
function useUserData() {
  const userId = useAuthStore((s) => s.session?.user.id ?? null);
  useEffect(() => {
    const vocabulary = useVocabularyStore.getState();
    const glossary = useGlossaryStore.getState();
    if (userId) {
      void vocabulary.fetch();
      void vocabulary.fetchLevels();
      void glossary.fetch();
      void useOnboardingStore.getState().check(userId);
    } else {
      vocabulary.clear();
      glossary.clear();
      useOnboardingStore.getState().reset();
    }
  }, [userId]);
}

export function MainApp() {
  useStartup();
  useUserData();
  const page = useAppStore((s) => s.page);
  const signedIn = useAuthStore((s) => s.session !== null);
  const showOnboarding = useOnboardingStore((s) => s.show === true);
  const studyUnsaved = useVocabularyStore((s) => s.queueUnsaved);
  const Page = PAGES[page] ?? PAGES.home;
  const onboarding = signedIn && showOnboarding;

  return (
    <div className="flex h-full flex-col bg-ol-bg text-ol-tx">
      <TitleBar />
      {/* The questions cover every page but leave the title bar, so the window can still be moved and closed. */}
      <div className="relative flex min-h-0 flex-1">
        <div className="flex min-h-0 flex-1" inert={onboarding}>
          <Sidebar />
          <main className="min-w-0 flex-1 overflow-y-auto">
            <div className="mx-auto w-full max-w-[64rem] px-8 py-8">
              {/* Captures and grades happen on every page, so the warning does too. */}
              {studyUnsaved && (
                <div
                  role="alert"
                  className="mb-4 rounded-lg border border-ol-pink/30 bg-ol-pink/10 px-3 py-1.5 text-xs text-ol-pink"
                >
                  {UNSAVED_QUEUE_MESSAGE}
                </div>
              )}
              <Page />
            </div>
          </main>
        </div>
        {onboarding && <OnboardingDialog />}
      </div>
    </div>
  );
}
