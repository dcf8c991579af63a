import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { SOURCE_LANGUAGES } from '../../../shared/languages';
import { nextStep, OnboardingDialog, STEPS } from './OnboardingDialog';
import { useOnboardingStore } from './onboardingStore';
import { useVocabularyStore } from '../vocabulary/vocabularyStore';
import { resetPageStores, signInAs } from '../testing/pageRig';

const initialOnboarding = useOnboardingStore.getState();
afterEach(() => {
  resetPageStores();
  useOnboardingStore.setState(initialOnboarding, true);
});

const USER = '00000000-0000-4000-8000-000000000007';

function open(captureEnabled: Record<string, boolean> = {}) {
  signInAs(USER);
  const store = { finish: vi.fn(async () => {}), skip: vi.fn(async () => {}) };
  useOnboardingStore.setState({ show: true, ...store });
  const setCaptureEnabled = vi.fn(async (lang: string, on: boolean) => {
    useVocabularyStore.setState((s) => ({ captureEnabled: { ...s.captureEnabled, [lang]: on } }));
  });
  useVocabularyStore.setState({
    captureEnabled,
    setCaptureEnabled,
    setLevel: vi.fn(async () => {}),
    clearLevel: vi.fn(async () => {}),
  });
  render(<OnboardingDialog />);
  return { ...store, setCaptureEnabled };
}

const click = (name: string) => fireEvent.click(screen.getByRole('button', { name }));
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const current = () => screen.getByTestId('onboarding-dots').querySelector('[data-current]')?.getAttribute('data-step');

describe('the first-sign-in questions', { timeout: 20_000 }, () => {
  it('store the reasons in the order chosen and finish without a goal', () => {
    const { finish } = open();
    click('เริ่มเลย');
    expect(current()).toBe('reason');
    expect(button('ถัดไป').disabled).toBe(true);
    click('ดูซีรีส์ / หนัง');
    click('เล่นเกม');
    click('ทำงาน / อื่นๆ');
    click('ทำงาน / อื่นๆ'); // chosen, then taken back
    click('ถัดไป');
    expect(current()).toBe('language');
    click('ถัดไป');
    expect(current()).toBe('level');
    expect(screen.getByTestId('level-picker-ja')).toBeTruthy();
    click('ถัดไป');
    expect(current()).toBe('goal');
    click('เสร็จ');
    expect(finish).toHaveBeenCalledWith(USER, ['drama', 'games'], null);
  });

  it('switch capture per language at once and need one language on', () => {
    const { setCaptureEnabled } = open(
      Object.fromEntries(SOURCE_LANGUAGES.filter((l) => l !== 'en').map((l) => [l, false])),
    );
    click('เริ่มเลย');
    click('เล่นเกม');
    click('ถัดไป');
    expect(button('ถัดไป').disabled).toBe(false);
    fireEvent.click(screen.getByRole('checkbox', { name: 'อังกฤษ' }));
    expect(setCaptureEnabled).toHaveBeenCalledWith('en', false);
    expect(button('ถัดไป').disabled).toBe(true);
  });

  it.each([
    { from: 'language', dir: 1 as const, content: false, to: 'goal' },
    { from: 'goal', dir: -1 as const, content: false, to: 'language' },
    { from: 'language', dir: 1 as const, content: true, to: 'level' },
    { from: 'goal', dir: 1 as const, content: true, to: 'goal' },
    { from: 'welcome', dir: -1 as const, content: true, to: 'welcome' },
  ])('move from $from by $dir to $to (level step with content: $content)', ({ from, dir, content, to }) => {
    expect(STEPS[nextStep(STEPS.indexOf(from as (typeof STEPS)[number]), dir, content)]).toBe(to);
  });

  it('show a level picker for each language switched on', () => {
    open({ 'zh-Hans': false, ko: false, en: false });
    click('เริ่มเลย');
    click('เรียนภาษาจริงจัง');
    click('ถัดไป');
    click('ถัดไป');
    expect(current()).toBe('level');
    expect(screen.getByTestId('level-picker-ja')).toBeTruthy();
    expect(screen.queryByTestId('level-picker-ko')).toBeNull();
    click('ถัดไป');
    click('ย้อนกลับ');
    expect(current()).toBe('level');
  });

  it('can be skipped from the first step, with the skip link after the main button', () => {
    const { skip, finish } = open();
    expect(document.activeElement?.textContent).toBe('เริ่มเลย');
    const buttons = screen.getAllByRole('button').map((b) => b.textContent);
    expect(buttons.indexOf('ข้ามไปก่อน')).toBe(buttons.indexOf('เริ่มเลย') + 1);
    click('ข้ามไปก่อน');
    expect(skip).toHaveBeenCalledWith(USER);
    expect(finish).not.toHaveBeenCalled();
  });

  it('hold every button while saving', () => {
    open();
    act(() => useOnboardingStore.setState({ saving: true }));
    expect(button('ข้ามไปก่อน').disabled).toBe(true);
    expect(button('เริ่มเลย').disabled).toBe(true);
  });
});
