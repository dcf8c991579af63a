import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { deferred } from '../../../shared/testing/fakeHost';
import { useAppStore } from '../../core/appStore';
import { ReviewPage } from './ReviewPage';
import { Rating } from './scheduler';
import { useVocabularyStore } from '../vocabulary/vocabularyStore';
import { makeCard } from '../testing/cards';
import { resetPageStores, signInAs } from '../testing/pageRig';
import { CARD_STATE, type WordCard } from '../common/types';

afterEach(() => resetPageStores());

function deck(cards: WordCard[], enrich: () => Promise<void> = async () => {}) {
  const actions = {
    fetch: vi.fn(async () => {}),
    grade: vi.fn(async () => {}),
    enrichCards: vi.fn(enrich),
  };
  useVocabularyStore.setState({ cards, ...actions });
  return actions;
}

const key = (init: KeyboardEventInit) => {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  act(() => {
    window.dispatchEvent(event);
  });
  return event;
};

const dragon = () =>
  makeCard({
    term: '竜',
    reading: 'りゅう',
    meaning: 'มังกร',
    context: '竜が来た。',
    context_translation: 'มังกรมาแล้ว',
    updated_at: '2026-01-02T00:00:00Z',
  });

async function openWith(cards: WordCard[], enrich?: () => Promise<void>) {
  signInAs();
  const actions = deck(cards, enrich);
  render(<ReviewPage />);
  await screen.findByTestId('review-card');
  // The card can be on screen before the effect that listens for keys has run: a busy
  // machine leaves that gap open long enough for the first key press to find no listener.
  await act(async () => {});
  return actions;
}

describe('reviewing with the keyboard', { timeout: 20_000 }, () => {
  it('reveals with Enter or Space, then grades with 1 to 4; other keys do nothing', async () => {
    const first = dragon();
    const second = makeCard({ term: '剣', updated_at: '2026-01-01T00:00:00Z' });
    const actions = await openWith([first, second]);
    expect(screen.getByText('竜')).toBeTruthy();
    expect(screen.getByTestId('review-progress').textContent).toBe('1/2');

    expect(key({ key: '3', code: 'Digit3' }).defaultPrevented).toBe(false);
    expect(screen.queryByTestId('review-answer')).toBeNull();
    expect(actions.grade).not.toHaveBeenCalled();

    expect(key({ key: 'Enter', code: 'Enter' }).defaultPrevented).toBe(true);
    expect(screen.getByText('มังกร')).toBeTruthy();
    expect(screen.getByText('りゅう')).toBeTruthy();
    expect(screen.getByText('ในประโยค')).toBeTruthy();
    expect(screen.getByText('มังกรมาแล้ว')).toBeTruthy();
    expect(key({ key: 'x', code: 'KeyX' }).defaultPrevented).toBe(false);
    expect(key({ key: ' ', code: 'Space' }).defaultPrevented).toBe(false);
    expect(key({ key: '3', code: 'Digit3' }).defaultPrevented).toBe(true);
    expect(actions.grade).toHaveBeenLastCalledWith(first.id, Rating.Good);

    expect(screen.getByText('剣')).toBeTruthy();
    expect(screen.getByTestId('review-progress').textContent).toBe('2/2');
    key({ key: ' ', code: 'Space' });
    expect(screen.getByText('ยังไม่มีความหมาย')).toBeTruthy();
    key({ key: '1', code: 'Digit1', repeat: true });
    expect(actions.grade).toHaveBeenCalledTimes(1);
    key({ key: '1', code: 'Digit1' });
    expect(actions.grade).toHaveBeenLastCalledWith(second.id, Rating.Again);

    // The card graded Again does not come back in this run.
    expect(screen.getByTestId('review-done').textContent).toContain('ทบทวนแล้ว 2 คำ · จำได้ 1 · ทบทวนต่อ 1');
  });

  it.each([
    ['the Thai layout', { key: 'ๅ', code: 'Digit1' }, Rating.Again],
    ['the Thai layout', { key: 'ภ', code: 'Digit4' }, Rating.Easy],
    ['the number pad', { key: '2', code: 'Numpad2' }, Rating.Hard],
  ])("grades by the key's place under %s (%o)", async (_layout, init, rating) => {
    const first = dragon();
    const actions = await openWith([first]);
    key({ key: ' ', code: 'Space' });
    expect(key(init).defaultPrevented).toBe(true);
    expect(actions.grade).toHaveBeenLastCalledWith(first.id, rating);
  });

  it('grades with the buttons too, and counts Hard as one to review again', async () => {
    const known = makeCard({ term: '村', state: CARD_STATE.Review, stability: 30, due: '2099-01-01T00:00:00Z' });
    const cards = [dragon(), makeCard({ term: '剣' }), makeCard({ term: '盾' }), known];
    const actions = await openWith(cards);
    for (const [label, rating] of [
      ['ยาก', Rating.Hard],
      ['ง่าย', Rating.Easy],
      ['จำได้', Rating.Good],
    ] as const) {
      fireEvent.click(screen.getByText('เผยเฉลย').closest('button')!);
      fireEvent.click(screen.getByText(label).closest('button')!);
      expect(actions.grade).toHaveBeenLastCalledWith(expect.any(String), rating);
    }
    const done = screen.getByTestId('review-done').textContent!;
    expect(done).toContain('ทบทวนแล้ว 3 คำ · จำได้ 2 · ทบทวนต่อ 1');
    expect(done).toContain('รู้แล้วในคลังตอนนี้ 1 คำ');

    fireEvent.click(screen.getByRole('button', { name: 'ทบทวนอีก' }));
    await screen.findByTestId('review-card');
    expect(actions.fetch).toHaveBeenCalledTimes(2);
    expect(screen.getByTestId('review-progress').textContent).toBe('1/3');
  });

  it('leaves keys typed into a field to the field', async () => {
    const actions = await openWith([dragon()]);
    const field = document.body.appendChild(document.createElement('input'));
    try {
      const typed = (init: KeyboardEventInit) => {
        const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
        act(() => void field.dispatchEvent(event));
        return event.defaultPrevented;
      };
      expect(typed({ key: ' ', code: 'Space' })).toBe(false);
      expect(screen.queryByTestId('review-answer')).toBeNull();
      key({ key: 'Enter', code: 'Enter' });
      expect(typed({ key: '3', code: 'Digit3' })).toBe(false);
      expect(actions.grade).not.toHaveBeenCalled();
    } finally {
      field.remove();
    }
  });
});

describe('what the review shows', { timeout: 20_000 }, () => {
  it('says the meaning is on its way while enrichment runs, and shows it when it arrives', async () => {
    const run = deferred<void>();
    const bare = makeCard({ term: '剣' });
    const actions = await openWith([bare], () => run.promise);
    expect(actions.enrichCards).toHaveBeenCalledWith(
      [expect.objectContaining({ id: bare.id })],
      undefined,
      expect.any(Function),
    );
    key({ key: 'Enter', code: 'Enter' });
    expect(screen.getByText('กำลังโหลดความหมาย…')).toBeTruthy();
    act(() => useVocabularyStore.setState({ cards: [{ ...bare, meaning: 'ดาบ', reading: 'けん' }] }));
    expect(screen.getByText('ดาบ')).toBeTruthy();
    act(() => useVocabularyStore.setState({ cards: [{ ...bare }] }));
    await act(async () => run.resolve());
    expect(screen.getByText('ยังไม่มีความหมาย')).toBeTruthy();
  });

  it('with a language filter names the language and takes only its cards', async () => {
    useAppStore.setState({ learnLang: 'ko' });
    await openWith([dragon(), makeCard({ term: '사람', lang: 'ko' })]);
    expect(screen.getByText('เฉพาะภาษาเกาหลี')).toBeTruthy();
    expect(screen.getByText('사람')).toBeTruthy();
    expect(screen.getByTestId('review-progress').textContent).toBe('1/1');
  });

  it('without cards to review offers the way back to progress', async () => {
    signInAs();
    deck([makeCard({ marked_known: true })]);
    render(<ReviewPage />);
    expect(await screen.findByText('ยังไม่มีคำให้ทบทวน')).toBeTruthy();
    expect(screen.getByText('จำคำใหม่ให้ติดระยะยาว')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'กลับ' }));
    expect(useAppStore.getState().page).toBe('progress');
  });

  it('signed out asks to sign in, and loads a run once signed in', async () => {
    const actions = deck([dragon()]);
    render(<ReviewPage />);
    expect(screen.getByText('เข้าสู่ระบบก่อน')).toBeTruthy();
    expect(actions.fetch).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'ไปที่บัญชี' }));
    expect(useAppStore.getState().page).toBe('account');
    act(() => signInAs());
    await screen.findByTestId('review-card');
    await waitFor(() => expect(actions.fetch).toHaveBeenCalledTimes(1));
  });
});
