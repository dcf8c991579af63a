import { beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render, screen, waitFor } from '@testing-library/react';
import type { Session } from '@supabase/supabase-js';
import { createFakeHost, type FakeHost } from '../../shared/testing/fakeHost';
import { EVENT_NAMES } from '../../shared/events';
import { MainApp } from './MainApp';
import { useAppStore } from '../core/appStore';
import { useAuthStore } from '../account/authStore';
import { useVocabularyStore } from '../learning/vocabulary/vocabularyStore';
import { useGlossaryStore } from '../glossary/glossaryStore';
import { useOnboardingStore } from '../learning/onboarding/onboardingStore';
import { storedSession } from '../testing/session';
import { settle } from '../testing/stubServer';
import { UNSAVED_QUEUE_MESSAGE } from '../core/storedQueue';

let fake: FakeHost;

const session = (userId: string, token: string): Session => {
  const s = storedSession(token, `${userId}@example.com`) as unknown as Session;
  return { ...s, user: { ...s.user, id: userId } };
};

beforeEach(() => {
  fake = createFakeHost({ label: 'main', version: '1.0.11' });
  fake.reply('translator_stats', { hits: 2, misses: 5 });
  fake.reply('overlay_visible', true);
  fake.reply('ocr_available_languages', ['ja', 'en-US']);
  useAppStore.setState({ page: 'home', stats: { hits: 0, misses: 0 }, overlayRunning: false, ocrLangs: [] });
});

async function renderReady() {
  const view = render(<MainApp />);
  await waitFor(() => expect(useAuthStore.getState().ready).toBe(true));
  await settle();
  return view;
}

describe('start-up wiring', () => {
  it('reads the host figures and the version once mounted', async () => {
    await renderReady();
    await waitFor(() =>
      expect(useAppStore.getState()).toMatchObject({
        stats: { hits: 2, misses: 5 },
        overlayRunning: true,
        ocrLangs: ['ja', 'en-US'],
      }),
    );
    expect(await screen.findByText('v1.0.11')).toBeTruthy();
  });

  it('refreshes the statistics after each translation of the overlay, until unmounted', async () => {
    const { unmount } = await renderReady();
    const before = fake.calls('translator_stats').length;
    fake.dispatch(EVENT_NAMES.translated, null);
    await waitFor(() => expect(fake.calls('translator_stats').length).toBe(before + 1));
    unmount();
    fake.dispatch(EVENT_NAMES.translated, null);
    await settle();
    expect(fake.calls('translator_stats').length).toBe(before + 1);
  });

  it('shows the page the store names', async () => {
    await renderReady();
    // Pages other than home arrive with their script the first time they are opened.
    act(() => useAppStore.getState().setPage('history'));
    expect(await screen.findByRole('heading', { name: 'ประวัติการแปล' })).toBeTruthy();
    act(() => useAppStore.getState().setPage('account'));
    expect(await screen.findByRole('heading', { name: 'บัญชี' })).toBeTruthy();
  });

  it('warns on every page while the captures and grades that wait cannot be stored', async () => {
    await renderReady();
    expect(screen.queryByText(UNSAVED_QUEUE_MESSAGE)).toBeNull();
    act(() => useVocabularyStore.setState({ queueUnsaved: true }));
    expect(screen.getByRole('alert').textContent).toBe(UNSAVED_QUEUE_MESSAGE);
    act(() => useVocabularyStore.setState({ queueUnsaved: false }));
    expect(screen.queryByText(UNSAVED_QUEUE_MESSAGE)).toBeNull();
  });

  it('keeps the version empty when the host cannot tell it', async () => {
    fake.fail('app.version', 'no version');
    await renderReady();
    expect(screen.queryByText(/^v/)).toBeNull();
  });
});

describe('player data follows the signed-in user', () => {
  const spies = () => {
    const s = {
      fetch: vi.fn(async () => {}),
      fetchLevels: vi.fn(async () => {}),
      clearCards: vi.fn(),
      fetchGlossary: vi.fn(async () => {}),
      clearGlossary: vi.fn(),
      check: vi.fn(async () => {}),
      reset: vi.fn(),
    };
    useVocabularyStore.setState({ fetch: s.fetch, fetchLevels: s.fetchLevels, clear: s.clearCards });
    useGlossaryStore.setState({ fetch: s.fetchGlossary, clear: s.clearGlossary });
    useOnboardingStore.setState({ check: s.check, reset: s.reset });
    return s;
  };

  it('loads on sign-in, not again on a token refresh, again for another user, and clears on sign-out', async () => {
    const s = spies();
    await renderReady();
    // signed out at start
    expect(s.clearCards).toHaveBeenCalledTimes(1);
    expect(s.clearGlossary).toHaveBeenCalledTimes(1);
    expect(s.reset).toHaveBeenCalledTimes(1);

    act(() => useAuthStore.setState({ session: session('u1', 'first') }));
    expect(s.fetch).toHaveBeenCalledTimes(1);
    expect(s.fetchLevels).toHaveBeenCalledTimes(1);
    expect(s.fetchGlossary).toHaveBeenCalledTimes(1);
    expect(s.check).toHaveBeenCalledWith('u1');

    // a refreshed token is a new session object for the same user
    act(() => useAuthStore.setState({ session: session('u1', 'refreshed') }));
    expect(s.fetch).toHaveBeenCalledTimes(1);
    expect(s.fetchGlossary).toHaveBeenCalledTimes(1);
    expect(s.check).toHaveBeenCalledTimes(1);

    act(() => useAuthStore.setState({ session: session('u2', 'other') }));
    expect(s.fetch).toHaveBeenCalledTimes(2);
    expect(s.check).toHaveBeenLastCalledWith('u2');

    act(() => useAuthStore.setState({ session: null }));
    expect(s.clearCards).toHaveBeenCalledTimes(2);
    expect(s.clearGlossary).toHaveBeenCalledTimes(2);
    expect(s.reset).toHaveBeenCalledTimes(2);
  });

  it('puts the first-sign-in questions over the pages of a player who has not answered them', async () => {
    const s = spies();
    s.check.mockImplementation(async () => useOnboardingStore.setState({ show: true }));
    s.reset.mockImplementation(() => useOnboardingStore.setState({ show: null }));
    await renderReady();
    expect(screen.queryByTestId('onboarding')).toBeNull();
    act(() => useAuthStore.setState({ session: session('u1', 'first') }));
    await settle();
    const dialog = await screen.findByTestId('onboarding');
    expect(dialog.textContent).toContain('ยินดีต้อนรับสู่ ORLU');
    // Nothing behind it takes a click or the focus.
    expect(screen.getByRole('main').closest('[inert]')).not.toBeNull();
    act(() => useAuthStore.setState({ session: null }));
    expect(screen.queryByTestId('onboarding')).toBeNull();
  });
});
