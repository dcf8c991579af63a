import { afterEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, within } from '@testing-library/react';
import { CaptureLevelSettings } from './CaptureLevelSettings';
import { currentStep, LevelPicker } from './LevelPicker';
import { useVocabularyStore } from './vocabularyStore';
import { resetPageStores } from '../testing/pageRig';

afterEach(() => {
  resetPageStores();
  vi.restoreAllMocks();
});

function spyActions() {
  const actions = {
    setLevel: vi.fn(async () => {}),
    clearLevel: vi.fn(async () => {}),
    setCaptureEnabled: vi.fn(async () => {}),
  };
  useVocabularyStore.setState(actions);
  return actions;
}

const pressed = (lang: string) =>
  within(screen.getByTestId(`level-picker-${lang}`))
    .getAllByRole('button')
    .map((b, i) => (b.getAttribute('aria-pressed') === 'true' ? i : -1))
    .filter((i) => i >= 0);

describe('the step shown as chosen', () => {
  it.each([
    ['nothing stored, no level', 'ja', Number.NaN, null, 0],
    ['step 0 stored, no level', 'ja', 0, null, 0],
    ['step 0 stored, a level set elsewhere', 'ja', 0, 'N3', 3],
    ['the stored step selects the level', 'ko', 2, 'A', 2],
    ['the stored step selects another level', 'ko', 2, 'B', 3],
    ['a stored step past the last', 'ko', 7, 'C', 5],
    ['a level no step selects', 'zh-Hans', 5, 'HSK6', 0],
  ])('%s', (_name, lang, stored, level, step) => {
    expect(currentStep(lang, stored, level)).toBe(step);
  });
});

describe('LevelPicker', { timeout: 20_000 }, () => {
  it.each([
    ['2', 'A', 2],
    ['2', 'B', 3],
  ])('Korean with step %s stored and level %s shows step %i', (stored, level, step) => {
    localStorage.setItem('ol:levelIdx:ko', stored);
    useVocabularyStore.setState({ levels: { ko: level } });
    render(<LevelPicker lang="ko" />);
    expect(pressed('ko')).toEqual([step]);
  });

  it('shows the six steps, the size of the chosen level and what choosing means', () => {
    useVocabularyStore.setState({ levels: { ja: 'N4' } });
    render(<LevelPicker lang="ja" />);
    const buttons = within(screen.getByTestId('level-picker-ja')).getAllByRole('button');
    expect(buttons.map((b) => b.textContent)).toEqual([
      'ยังไม่เคยเรียนญี่ปุ่นเลย',
      'รู้คำศัพท์พื้นฐานบ้าง',
      'สนทนาสั้นๆ ง่ายๆ ได้',
      'คุยเรื่องทั่วไปได้',
      'คุยได้หลายเรื่อง คล่องขึ้น',
      'เข้าใจเนื้อหาซับซ้อนได้',
    ]);
    expect(screen.getByText('คุณเข้าใจภาษานี้แค่ไหน')).toBeTruthy();
    expect(screen.getByText('รู้แล้ว ~1,355 คำ')).toBeTruthy();
    expect(screen.getByText('คำที่คุณน่าจะรู้แล้วจะไม่เข้าคลังและไม่ต้องแปล · เปลี่ยนได้ทุกเมื่อ')).toBeTruthy();
    expect(pressed('ja')).toEqual([2]);
  });

  it('without a level shows step 0 and that every word is kept', () => {
    render(<LevelPicker lang="en" />);
    expect(pressed('en')).toEqual([0]);
    expect(screen.queryByText(/^รู้แล้ว/)).toBeNull();
    expect(screen.getByText('ยังไม่เคยเรียน เก็บคำทุกคำ (เหมือนเดิม)')).toBeTruthy();
  });

  it('choosing a step stores it and sets the level it selects; step 0 clears the level', () => {
    const actions = spyActions();
    render(<LevelPicker lang="ja" />);
    fireEvent.click(screen.getByRole('button', { name: 'คุยเรื่องทั่วไปได้' }));
    expect(actions.setLevel).toHaveBeenCalledWith('ja', 'N3');
    expect(localStorage.getItem('ol:levelIdx:ja')).toBe('3');
    fireEvent.click(screen.getByRole('button', { name: 'ยังไม่เคยเรียนญี่ปุ่นเลย' }));
    expect(actions.clearLevel).toHaveBeenCalledWith('ja');
    expect(localStorage.getItem('ol:levelIdx:ja')).toBe('0');
  });

  it('still sets the level when the step cannot be stored', () => {
    const actions = spyActions();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    render(<LevelPicker lang="ko" />);
    fireEvent.click(screen.getByRole('button', { name: 'สนทนาสั้นๆ ง่ายๆ ได้' }));
    expect(actions.setLevel).toHaveBeenCalledWith('ko', 'A');
  });
});

describe('CaptureLevelSettings', { timeout: 20_000 }, () => {
  it('has one card per source language in order, each with its capture switch and picker', () => {
    const actions = spyActions();
    useVocabularyStore.setState({ captureEnabled: { ko: false } });
    render(<CaptureLevelSettings />);
    const cards = ['ja', 'zh-Hans', 'ko', 'en'].map((lang) => screen.getByTestId(`capture-level-${lang}`));
    expect(cards.map((c) => c.querySelector('span')!.textContent)).toEqual(['ญี่ปุ่น', 'จีน', 'เกาหลี', 'อังกฤษ']);
    expect(screen.getByTestId('level-picker-ja')).toBeTruthy();
    expect(screen.queryByTestId('level-picker-ko')).toBeNull();
    expect(within(cards[2]).getByText('แปลอย่างเดียว ไม่เก็บคำเข้าคลัง')).toBeTruthy();

    fireEvent.click(within(cards[0]).getByRole('switch'));
    fireEvent.click(within(cards[2]).getByRole('switch'));
    expect(actions.setCaptureEnabled.mock.calls).toEqual([
      ['ja', false],
      ['ko', true],
    ]);
  });
});
