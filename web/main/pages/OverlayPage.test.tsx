import { beforeEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { createFakeHost, type FakeHost } from '../../shared/testing/fakeHost';
import { EVENT_NAMES } from '../../shared/events';
import { OverlayPage } from './OverlayPage';
import { DEFAULT_APPEARANCE } from '../../shared/appearance';
import { useAppStore } from '../core/appStore';

let fake: FakeHost;

beforeEach(() => {
  fake = createFakeHost({ label: 'main' });
  useAppStore.setState({ cfg: { ...DEFAULT_APPEARANCE }, overlayRunning: false });
});

const sent = () => fake.emitted(EVENT_NAMES.overlayConfig);

describe('overlay appearance controls', () => {
  it.each([
    [
      'opacity at its left end',
      'ความทึบพื้นหลัง',
      '0.2',
      { opacity: 0.2, fontScale: 1, showSource: true },
      '20% พื้นหลังทึบขึ้นช่วยให้อ่านง่ายบนพื้นหลังสว่าง',
    ],
    [
      'opacity at its right end',
      'ความทึบพื้นหลัง',
      '0.95',
      { opacity: 0.95, fontScale: 1, showSource: true },
      '95% พื้นหลังทึบขึ้นช่วยให้อ่านง่ายบนพื้นหลังสว่าง',
    ],
    ['font scale', 'ขนาดตัวอักษร', '1.25', { opacity: 0.66, fontScale: 1.25, showSource: true }, '1.25× ของขนาดมาตรฐาน'],
  ])('%s sends the whole appearance to every window and updates the hint', (_name, label, value, cfg, hint) => {
    render(<OverlayPage />);
    fireEvent.change(screen.getByLabelText(label), { target: { value } });
    expect(sent()).toEqual([{ event: EVENT_NAMES.overlayConfig, payload: cfg, target: null }]);
    expect(screen.getByText(hint)).toBeTruthy();
  });

  it('shows the default hints', () => {
    render(<OverlayPage />);
    expect(screen.getByText('66% พื้นหลังทึบขึ้นช่วยให้อ่านง่ายบนพื้นหลังสว่าง')).toBeTruthy();
    expect(screen.getByText('1.00× ของขนาดมาตรฐาน')).toBeTruthy();
  });

  it('the source-text switch turns showSource off', () => {
    render(<OverlayPage />);
    const sw = screen.getByRole('switch', { name: 'แสดงข้อความต้นฉบับ' });
    expect(sw.getAttribute('aria-checked')).toBe('true');
    fireEvent.click(sw);
    expect(sent().map((e) => e.payload)).toEqual([{ opacity: 0.66, fontScale: 1, showSource: false }]);
    expect(sw.getAttribute('aria-checked')).toBe('false');
  });

  it.each([
    [true, 'กำลังแสดง', 'ซ่อนโอเวอร์เลย์ (F10)'],
    [false, 'ซ่อนอยู่', 'แสดงโอเวอร์เลย์ (F10)'],
  ])('overlay running=%s shows "%s" and "%s"', (running, badge, button) => {
    useAppStore.setState({ overlayRunning: running });
    render(<OverlayPage />);
    expect(screen.getByText(badge)).toBeTruthy();
    expect(screen.getByRole('button', { name: button })).toBeTruthy();
  });
});
