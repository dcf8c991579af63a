import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { createFakeHost } from '../../shared/testing/fakeHost';
import { Sidebar, SIDEBAR_ENTRIES } from './Sidebar';
import { useAppStore } from '../core/appStore';
import { useAuthStore } from '../account/authStore';
import { useVocabularyStore } from '../learning/vocabulary/vocabularyStore';
import { makeCard } from '../learning/testing/cards';
import { storedSession } from '../testing/session';
import type { Session } from '@supabase/supabase-js';

const signIn = (email: string) => {
  const session = storedSession('tok', email) as unknown as Session;
  useAuthStore.setState({ ready: true, session, user: session.user });
};

beforeEach(() => {
  createFakeHost({ label: 'main' });
  useAppStore.setState({ page: 'home' });
  useAuthStore.setState({ ready: true, session: null, user: null });
  useVocabularyStore.setState({ cards: [] });
});

afterEach(() => vi.unstubAllEnvs());

const accountButton = () => screen.getByTestId('account-avatar').closest('button')!;

describe('Sidebar', () => {
  it('lists the pages in order with their labels', () => {
    render(<Sidebar />);
    const labels = within(screen.getByRole('list'))
      .getAllByRole('button')
      .map((b) => b.textContent);
    expect(labels).toEqual(['หน้าหลัก', 'โอเวอร์เลย์', 'ประวัติการแปล', 'คลังคำศัพท์', 'ความคืบหน้า', 'ตั้งค่า']);
    expect(screen.getByText('เมนู')).toBeTruthy();
    expect(screen.getByText('ค้นหาคำสั่ง')).toBeTruthy();
  });

  // The key hint names the modifier of the keyboard in front of the player.
  it.each([
    ['windows', '⌘K'],
    ['linux', 'Ctrl+K'],
  ])('the command search on %s shows %s', (desktop, keys) => {
    vi.stubEnv('VITE_ORLU_DESKTOP', desktop);
    render(<Sidebar />);
    expect(screen.getByText('ค้นหาคำสั่ง').parentElement!.querySelector('kbd')!.textContent).toBe(keys);
  });

  it.each(SIDEBAR_ENTRIES.map((e) => [e.id, e.label] as const))(
    'a click on %s opens that page and marks it',
    (id, label) => {
      render(<Sidebar />);
      fireEvent.click(screen.getByRole('button', { name: label }));
      expect(useAppStore.getState().page).toBe(id);
      expect(screen.getByRole('button', { name: label }).getAttribute('aria-current')).toBe('page');
      expect(screen.getAllByRole('button').filter((b) => b.getAttribute('aria-current') === 'page')).toHaveLength(1);
    },
  );

  it.each([
    [0, null],
    [3, '3'],
  ])('with %i cards the vocabulary entry shows %s', (count, shown) => {
    useVocabularyStore.setState({ cards: Array.from({ length: count }, () => makeCard()) });
    render(<Sidebar />);
    expect(screen.queryByTestId('card-count')?.textContent ?? null).toBe(shown);
  });

  it.each([
    ['signed out', null, 'G', 'บัญชี', true],
    ['signed in', 'mali@example.com', 'M', 'mali@example.com', false],
    ['signed in, address starting with a digit', '7days@example.com', '7', '7days@example.com', false],
  ])('%s: the account button shows its avatar letter, name and state', (_name, email, letter, name, signedOutLine) => {
    if (email) signIn(email);
    render(<Sidebar />);
    expect(screen.getByTestId('account-avatar').textContent).toBe(letter);
    expect(within(accountButton()).getByText(name)).toBeTruthy();
    expect(within(accountButton()).queryByText('ยังไม่ได้เข้าสู่ระบบ') !== null).toBe(signedOutLine);
  });

  it('the account button opens the account page and is marked while it is open', () => {
    render(<Sidebar />);
    fireEvent.click(accountButton());
    expect(useAppStore.getState().page).toBe('account');
    expect(accountButton().getAttribute('aria-current')).toBe('page');
  });

  it('follows a sign-in while shown', () => {
    render(<Sidebar />);
    act(() => signIn('nok@example.com'));
    expect(screen.getByTestId('account-avatar').textContent).toBe('N');
  });
});
