import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { CopyCard, COPIED_MS } from './CopyCard';
import { GameContextHelpButton, GlossaryHelpButton, GlossaryHelpDialog } from './HelpDialogs';
import { ConfirmDialog } from './ConfirmDialog';
import { CONTEXT_BLANK_FORM, CONTEXT_EXAMPLES } from './helpTexts';

let writes: string[];
let refuse: boolean;

beforeEach(() => {
  writes = [];
  refuse = false;
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: {
      writeText: vi.fn(async (text: string) => {
        if (refuse) throw new DOMException('denied', 'NotAllowedError');
        writes.push(text);
      }),
    },
  });
});
afterEach(() => {
  vi.useRealTimers();
});

const flush = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });

describe('copy card', () => {
  it('shows "copied" for 1600 ms after a copy, and a second copy starts the time again', async () => {
    vi.useFakeTimers();
    render(<CopyCard title="t" body={'line 1\nline 2'} />);
    const button = () => screen.getByRole('button');
    fireEvent.click(button());
    await flush();
    expect(writes).toEqual(['line 1\nline 2']);
    expect(button().textContent).toBe('คัดลอกแล้ว');
    act(() => vi.advanceTimersByTime(1000));
    fireEvent.click(button());
    await flush();
    act(() => vi.advanceTimersByTime(COPIED_MS - 1));
    expect(button().textContent).toBe('คัดลอกแล้ว');
    act(() => vi.advanceTimersByTime(1));
    expect(button().textContent).toBe('คัดลอก');
  });

  it('a refused write changes nothing', async () => {
    refuse = true;
    render(<CopyCard title="t" body="x" />);
    fireEvent.click(screen.getByRole('button'));
    await flush();
    expect(screen.getByRole('button').textContent).toBe('คัดลอก');
  });
});

describe('game-context help', () => {
  it('opens from its button with the cards in order; the blank form copies as six lines', async () => {
    render(<GameContextHelpButton />);
    fireEvent.click(screen.getByRole('button', { name: 'ดูตัวอย่าง / วิธีเขียน' }));
    const dialog = screen.getByRole('dialog', { name: 'วิธีเขียนบริบท' });
    const titles = within(dialog)
      .getAllByRole('heading', { level: 3 })
      .map((h) => h.textContent);
    expect(titles[0]).toBe('📋 แบบฟอร์มเปล่า (คัดลอกไปกรอกเอง)');
    expect(titles[1]).toMatch(/^🤖 ให้ AI ช่วยร่าง \(/);
    expect(titles.slice(2)).toEqual(CONTEXT_EXAMPLES.map((c) => c.title));
    expect(titles[4]).toBe('ตัวอย่าง: วิดีโอเพลง / MV (ไม่ใช่แค่เกม)');

    fireEvent.click(within(dialog).getAllByRole('button', { name: 'คัดลอก' })[0]);
    await flush();
    expect(writes).toEqual([CONTEXT_BLANK_FORM]);
    expect(writes[0].split('\n')).toHaveLength(6);
    expect(writes[0].endsWith('\n')).toBe(false);
    expect(writes[0].split('\n')[0]).toBe('เนื้อหา: [ชื่อเกม/เพลง/บทความ]');
  });

  it('Escape closes it, a click inside does not, the backdrop and the close button do', () => {
    render(<GameContextHelpButton />);
    const open = () => fireEvent.click(screen.getByRole('button', { name: 'ดูตัวอย่าง / วิธีเขียน' }));
    open();
    fireEvent.click(screen.getByRole('dialog'));
    expect(screen.getByRole('dialog')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    open();
    fireEvent.click(screen.getByTestId('modal-backdrop'));
    expect(screen.queryByRole('dialog')).toBeNull();
    open();
    fireEvent.click(screen.getByRole('button', { name: 'ปิด' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('glossary help', () => {
  it('opens with the steps, the prompts and the two example lists', () => {
    render(<GlossaryHelpButton />);
    fireEvent.click(screen.getByRole('button', { name: 'ดูตัวอย่าง / วิธีใช้' }));
    const dialog = screen.getByRole('dialog', { name: 'วิธีใช้ Glossary (ให้ AI ช่วยทำรายการ)' });
    expect(within(dialog).getByText('สร้างรายการชื่อเฉพาะด้วย AI แล้ววางทีเดียว ไม่ต้องพิมพ์ทีละคำ')).toBeTruthy();
    expect(
      within(dialog)
        .getAllByRole('listitem')
        .map((li) => li.textContent)
        .slice(1),
    ).toEqual(['คัดลอกคำตอบที่ AI ให้มา', 'วางในช่อง “วางรายการจาก AI” ในส่วน Glossary แล้วกด “เพิ่มทั้งหมด”']);
    const titles = within(dialog)
      .getAllByRole('heading', { level: 3 })
      .map((h) => h.textContent);
    expect(titles[0]).toBe('วิธีใช้');
    expect(titles[1]).toMatch(/^🤖 ให้ AI ช่วยทำรายการ/);
    expect(titles[2]).toBe('🔍 ถ้า AI ไม่รู้จักเนื้อหา วางบทพูด/เนื้อหาให้ AI สกัดศัพท์ (เกม indie / เพลง / เนื้อหาเฉพาะ)');
    expect(titles[3]).toMatch(/^ตัวอย่าง: .+ \(คัดลอกไปลองวางได้เลย\)$/);
    expect(titles[4]).toBe('ตัวอย่าง: เพลง K-pop (ไม่ใช่แค่เกม)');
  });

  it('a confirmation lies above an open help dialog and takes the first Escape', () => {
    const closeHelp = vi.fn();
    const closeConfirm = vi.fn();
    render(
      <>
        <GlossaryHelpDialog open onClose={closeHelp} />
        <ConfirmDialog open title="ลบหัวข้อ" message="m" onConfirm={() => {}} onClose={closeConfirm} />
      </>,
    );
    const layer = (name: string) => screen.getByRole('dialog', { name }).parentElement!.className;
    expect(layer('ลบหัวข้อ')).toContain('z-[70]');
    expect(layer('วิธีใช้ Glossary (ให้ AI ช่วยทำรายการ)')).toContain('z-[60]');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(closeConfirm).toHaveBeenCalledTimes(1);
    expect(closeHelp).not.toHaveBeenCalled();
  });
});
