import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { deferred } from '../../../shared/testing/fakeHost';
import { useAppStore } from '../../core/appStore';
import { stateBadge, VocabularyPage } from './VocabularyPage';
import { useVocabularyStore } from './vocabularyStore';
import { makeCard } from '../testing/cards';
import { resetPageStores, signInAs } from '../testing/pageRig';
import { CARD_STATE, type ActionResult, type WordCard } from '../common/types';

afterEach(() => resetPageStores());

function actions(more: Record<string, unknown> = {}) {
  const a = {
    fetch: vi.fn(async () => {}),
    toggleKnown: vi.fn(async () => {}),
    toggleSuspended: vi.fn(async () => {}),
    remove: vi.fn(async () => {}),
    add: vi.fn(async (): Promise<ActionResult> => ({ ok: true })),
    setAutoCapture: vi.fn(),
    enrichCards: vi.fn(
      async (_cards: WordCard[], _progress?: (done: number, total: number) => void, _stop?: () => boolean) => {},
    ),
    ...more,
  };
  useVocabularyStore.setState(a);
  return a;
}

function open(cards: WordCard[], levels: Record<string, string> = {}) {
  signInAs();
  const a = actions();
  useVocabularyStore.setState({ cards, levels });
  render(<VocabularyPage />);
  return a;
}

const figure = (name: string) => screen.getByTestId(`figure-${name}`).textContent;
const rows = () => screen.getAllByTestId('card-row');

describe('the figures', { timeout: 20_000 }, () => {
  it('count the cards, every due card and the known words of the levels and the marks', () => {
    const cards = [
      ...Array.from({ length: 5 }, () => makeCard({ marked_known: true })),
      makeCard({ state: CARD_STATE.Review, stability: 40, due: '2099-01-01T00:00:00Z' }),
      ...Array.from({ length: 30 }, () => makeCard()),
    ];
    open(cards, { ja: 'N3' });
    expect(figure('cards')).toBe('เก็บแล้ว36คำในคลัง');
    expect(figure('due')).toBe('ถึงกำหนด30รอทบทวนวันนี้');
    // N5 to N3 of the Japanese list: 702 + 653 + 2,072 words.
    expect(figure('known')).toBe('รู้แล้ว~3,432ระดับ ~3,427 · เล่น 5');
  });

  it('without a level ask the player to mark words', () => {
    open([makeCard({ marked_known: true })]);
    expect(figure('known')).toBe('รู้แล้ว~1ทำเครื่องหมายว่ารู้');
  });
});

describe('the card list', { timeout: 20_000 }, () => {
  it.each([
    ['marked known', { marked_known: true, state: CARD_STATE.Review }, 'รู้แล้ว', 'success'],
    ['new', { state: CARD_STATE.New }, 'ใหม่', 'default'],
    ['in review', { state: CARD_STATE.Review }, 'ทบทวน', 'muted'],
    ['learning', { state: CARD_STATE.Learning }, 'กำลังเรียน', 'muted'],
    ['relearning', { state: CARD_STATE.Relearning }, 'กำลังเรียน', 'muted'],
  ])('a card %s has the badge %s', (_name, fields, text, variant) => {
    expect(stateBadge(makeCard(fields))).toEqual({ text, variant });
  });

  it('shows each card with what is known of it, most recent first, and acts on it', () => {
    const cards = [
      makeCard({ term: '竜', reading: 'りゅう', meaning: 'มังกร', seen_count: 2 }),
      makeCard({ term: '剣', meaning: 'ดาบ' }),
      makeCard({ term: '盾', context: '盾を持つ。', suspended: true }),
      makeCard({ term: 'quest', lang: 'en' }),
      makeCard({ term: 'x', lang: 'fr' }),
    ];
    const a = open(cards);
    expect(a.fetch).toHaveBeenCalledTimes(1);
    const [dragon, sword, shield, quest, other] = rows();
    expect(dragon.textContent).toContain('りゅう · มังกร');
    expect(within(dragon).getByText('เจอ 2×')).toBeTruthy();
    expect(within(sword).getByText('ดาบ')).toBeTruthy();
    expect(sword.textContent).not.toContain('·');
    expect(within(sword).queryByText(/^เจอ/)).toBeNull();
    expect(within(shield).getByText('จากประโยค: 盾を持つ。')).toBeTruthy();
    expect(within(quest).getByText('อังกฤษ')).toBeTruthy();
    expect(within(other).getByText('fr')).toBeTruthy();

    fireEvent.click(within(shield).getByTitle('ปลดการพักคำนี้ (กลับเข้าคิวทบทวน)'));
    expect(a.toggleSuspended).toHaveBeenCalledWith(cards[2].id);
    fireEvent.click(within(quest).getByRole('switch'));
    expect(a.toggleKnown).toHaveBeenCalledWith(cards[3].id);
    fireEvent.click(within(sword).getByTitle('ลบคำนี้'));
    expect(a.remove).toHaveBeenCalledWith(cards[1].id);
  });

  it('without cards says how cards get there, once the deck has been read', () => {
    open([]);
    act(() => useVocabularyStore.setState({ loading: true }));
    expect(screen.queryByText('ยังไม่มีคำศัพท์')).toBeNull();
    expect(screen.getByTestId('cards-loading')).toBeTruthy();
    act(() => useVocabularyStore.setState({ loading: false }));
    expect(screen.getByText('ยังไม่มีคำศัพท์')).toBeTruthy();
  });
});

describe('adding a word', { timeout: 20_000 }, () => {
  it('shows why it failed, and after a success empties the fields but keeps the language', async () => {
    const a = open([]);
    const answers: ActionResult[] = [{ ok: false, message: 'เพิ่มคำไม่สำเร็จ ลองใหม่' }, { ok: true }];
    a.add.mockImplementation(async () => answers.shift()!);
    const word = screen.getByLabelText('คำศัพท์') as HTMLInputElement;
    const meaning = screen.getByLabelText('คำแปล') as HTMLInputElement;
    const lang = screen.getByLabelText('ภาษา') as HTMLSelectElement;
    expect(lang.value).toBe('ja');
    expect(word.placeholder).toMatch(/^คำศัพท์ \(เช่น .+\)$/);
    fireEvent.change(word, { target: { value: '사람' } });
    fireEvent.change(lang, { target: { value: 'ko' } });
    fireEvent.change(meaning, { target: { value: 'คน' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'เพิ่มคำ' })));
    expect(a.add).toHaveBeenLastCalledWith('사람', 'ko', 'คน');
    expect(screen.getByRole('alert').textContent).toBe('เพิ่มคำไม่สำเร็จ ลองใหม่');
    expect(word.value).toBe('사람');

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'เพิ่มคำ' })));
    expect(screen.queryByRole('alert')).toBeNull();
    expect([word.value, meaning.value, lang.value]).toEqual(['', '', 'ko']);
  });
});

describe('filling in meanings', { timeout: 20_000 }, () => {
  it('counts the cards without one, runs with progress and stops on request', async () => {
    const run = deferred<void>();
    let onProgress: (done: number, total: number) => void = () => {};
    let shouldStop: () => boolean = () => false;
    const cards = [
      makeCard(),
      makeCard({ enriched_at: '2026-01-01T00:00:00Z' }),
      makeCard(),
      makeCard({ meaning: 'มี' }),
    ];
    const a = open(cards);
    a.enrichCards.mockImplementation((_cards, progress, stop) => {
      onProgress = progress!;
      shouldStop = stop!;
      return run.promise;
    });
    expect(screen.getByText('มี 2 คำที่ยังไม่มีความหมายรายคำ')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'เติมความหมาย' }));
    expect(a.enrichCards).toHaveBeenCalledWith(cards, expect.any(Function), expect.any(Function));
    expect(screen.getByText('กำลังเติม 0/2 คำ…')).toBeTruthy();
    act(() => onProgress(1, 2));
    expect(screen.getByText('กำลังเติม 1/2 คำ…')).toBeTruthy();
    // Away to another page and back: the same run, still stoppable, and no second one.
    cleanup();
    render(<VocabularyPage />);
    expect(screen.getByText('กำลังเติม 1/2 คำ…')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'เติมความหมาย' })).toBeNull();
    expect(a.enrichCards).toHaveBeenCalledTimes(1);
    expect(shouldStop()).toBe(false);
    fireEvent.click(screen.getByRole('button', { name: 'หยุด' }));
    expect(shouldStop()).toBe(true);
    await act(async () => run.resolve());
    expect(screen.getByRole('button', { name: 'เติมความหมาย' })).toBeTruthy();
  });

  it('is not offered when every card has a meaning or was asked already', () => {
    open([makeCard({ meaning: 'มี' }), makeCard({ enriched_at: '2026-01-01T00:00:00Z' })]);
    expect(screen.queryByText('เติมความหมายรายคำด้วย AI')).toBeNull();
  });
});

describe('automatic capture and signing in', { timeout: 20_000 }, () => {
  it('switches automatic capture', () => {
    const a = open([]);
    fireEvent.click(screen.getByRole('switch', { name: 'จับคำศัพท์อัตโนมัติ' }));
    expect(a.setAutoCapture).toHaveBeenCalledWith(false);
  });

  it('signed out points to the account page and reads nothing', () => {
    const a = actions();
    render(<VocabularyPage />);
    expect(screen.getByText('เข้าสู่ระบบเพื่อเก็บคำศัพท์')).toBeTruthy();
    expect(a.fetch).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'ไปที่หน้าบัญชี' }));
    expect(useAppStore.getState().page).toBe('account');
  });
});
