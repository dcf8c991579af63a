import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, within } from '@testing-library/react';
import type { FakeHost } from '../../shared/testing/fakeHost';
import { STORAGE_KEYS } from '../../shared/storage';
import { ErrorBoundary, ERROR_BOUNDARY_TEXT } from './ErrorBoundary';
import { flush, LOG, onDesktop, renderPage, row, useSettingsRig } from './testing/settingsRig';

let fake: FakeHost;
useSettingsRig((f) => {
  fake = f;
});

describe('log file', () => {
  it('opens the folder and reads the log again; a refusal shows in amber', async () => {
    fake.fail('open_log_dir', 'explorer: not found');
    await renderPage();
    expect(row('ไฟล์บันทึกการทำงาน').textContent).toContain(LOG.file);
    fake.reply('log_info', { ...LOG, last_error: 'write: disk full' });
    fireEvent.click(screen.getByRole('button', { name: 'เปิดโฟลเดอร์' }));
    await flush();
    expect(screen.getByText('เปิดโฟลเดอร์ไม่สำเร็จ: explorer: not found')).toBeTruthy();
    expect(row('ไฟล์บันทึกการทำงาน').textContent).toContain('เขียนไฟล์ไม่สำเร็จ: write: disk full');
    expect(fake.calls('log_info')).toHaveLength(2);
  });

  it('a folder that could not be opened is shown by its path, to open by hand', async () => {
    fake.fail('open_log_dir', 'explorer: xdg-open ended with status 3');
    await renderPage();
    expect(screen.queryByTestId('log-dir')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'เปิดโฟลเดอร์' }));
    await flush();
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toContain('เปิดโฟลเดอร์ไม่สำเร็จ: explorer: xdg-open ended with status 3');
    expect(within(alert).getByTestId('log-dir').textContent).toBe(LOG.dir);
    expect(within(alert).getByTestId('log-dir').className).toContain('select-text');
  });

  it('an opened folder shows no path and clears an earlier failure', async () => {
    fake.fail('open_log_dir', 'explorer: xdg-open ended with status 3');
    await renderPage();
    fireEvent.click(screen.getByRole('button', { name: 'เปิดโฟลเดอร์' }));
    await flush();
    fake.reply('open_log_dir', LOG.dir);
    fireEvent.click(screen.getByRole('button', { name: 'เปิดโฟลเดอร์' }));
    await flush();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('starting with the session', () => {
  const startRow = () => screen.getByText(/^เปิดโปรแกรมเมื่อเข้า/).closest('.border-b, .last\\:border-b-0') as HTMLElement;

  it('on Windows keeps the option for later', async () => {
    onDesktop('windows');
    await renderPage();
    expect(startRow().textContent).toBe('เปิดโปรแกรมเมื่อเข้าระบบ Windowsเริ่ม ORLU อัตโนมัติพร้อมเครื่อง (เร็วๆ นี้)เร็วๆ นี้');
    expect(fake.calls('autostart_status')).toHaveLength(0);
  });

  it('on Linux turns the autostart entry on and off', async () => {
    onDesktop('linux');
    fake.reply('autostart_status', { supported: true, enabled: false });
    fake.handle('set_autostart', (args) => ({ supported: true, enabled: (args as { enabled: boolean }).enabled }));
    await renderPage();
    expect(startRow().textContent).toContain('~/.config/autostart/orlu.desktop');
    expect(startRow().textContent).not.toContain('Windows');
    const toggle = within(startRow()).getByRole('switch');
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    fireEvent.click(toggle);
    await flush();
    expect(fake.argsOf('set_autostart')).toEqual([{ enabled: true }]);
    expect(within(startRow()).getByRole('switch').getAttribute('aria-checked')).toBe('true');
    fireEvent.click(within(startRow()).getByRole('switch'));
    await flush();
    expect(fake.argsOf('set_autostart')).toEqual([{ enabled: true }, { enabled: false }]);
    expect(within(startRow()).getByRole('switch').getAttribute('aria-checked')).toBe('false');
  });

  it('on Linux a refusal keeps the switch and says why', async () => {
    onDesktop('linux');
    fake.reply('autostart_status', { supported: true, enabled: false });
    fake.fail('set_autostart', 'create dir: Permission denied');
    await renderPage();
    fireEvent.click(within(startRow()).getByRole('switch'));
    await flush();
    expect(within(startRow()).getByRole('switch').getAttribute('aria-checked')).toBe('false');
    expect(screen.getByText('ตั้งค่าไม่สำเร็จ: create dir: Permission denied')).toBeTruthy();
  });
});

describe('OCR diagnostics', () => {
  const rows = () => screen.getAllByTestId('diagnostics-row').map((r) => r.textContent);

  it('lists languages by their totals, the most first, and clears them at once', async () => {
    localStorage.setItem(
      STORAGE_KEYS.ocrSuspectCounts,
      JSON.stringify({
        ko: { total: 1, reasons: { symbols: 1 } },
        ja: { total: 5, reasons: { 'mixed-script': 3, other: 1, blurry: 1 } },
        xx: { total: 2, reasons: {} },
      }),
    );
    await renderPage();
    expect(rows()).toEqual(['ญี่ปุ่น5 ครั้ง · สคริปต์ปน 3 · อื่นๆ 1 · blurry 1', 'xx2 ครั้ง', 'เกาหลี1 ครั้ง · อักขระแปลก 1']);

    localStorage.setItem(STORAGE_KEYS.ocrSuspectCounts, JSON.stringify({ zh: { total: 9, reasons: { other: 9 } } }));
    expect(rows()).toHaveLength(3); // read once at mount
    fireEvent.click(screen.getByRole('button', { name: 'รีเฟรช' }));
    expect(rows()).toEqual(['zh9 ครั้ง · อื่นๆ 9']);

    fireEvent.click(screen.getByRole('button', { name: 'ล้าง' }));
    expect(screen.queryAllByTestId('diagnostics-row')).toEqual([]);
    expect(screen.getByText('ยังไม่พบ แปลสักพัก ระบบจะเก็บสถิติให้เอง')).toBeTruthy();
    expect(localStorage.getItem(STORAGE_KEYS.ocrSuspectCounts)).toBeNull();
  });

  it('counts that add up to nothing show the empty text', async () => {
    localStorage.setItem(STORAGE_KEYS.ocrSuspectCounts, JSON.stringify({ ja: { total: 0, reasons: {} } }));
    await renderPage();
    expect(screen.getByText('ยังไม่พบ แปลสักพัก ระบบจะเก็บสถิติให้เอง')).toBeTruthy();
  });
});

describe('error boundary', () => {
  function Broken(): never {
    throw new Error('render failed');
  }

  it('shows its box in place of the failing part only and names it on the console', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(
      <div>
        <ErrorBoundary label="GlossaryEditor">
          <Broken />
        </ErrorBoundary>
        <p>still here</p>
      </div>,
    );
    expect(screen.getByRole('alert').textContent).toBe(ERROR_BOUNDARY_TEXT);
    expect(screen.getByText('still here')).toBeTruthy();
    const line = log.mock.calls.find((c) => c[0] === '[ErrorBoundary] GlossaryEditor');
    expect(line?.[1]).toBeInstanceOf(Error);
    expect(String(line?.[2])).toContain('Broken');
  });

  it('shows a given fallback instead', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(
      <ErrorBoundary fallback={<span>fallback</span>}>
        <Broken />
      </ErrorBoundary>,
    );
    expect(screen.getByText('fallback')).toBeTruthy();
  });
});
