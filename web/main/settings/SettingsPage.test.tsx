import { beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, screen, within } from '@testing-library/react';
import { deferred, type FakeHost } from '../../shared/testing/fakeHost';
import { EVENT_NAMES } from '../../shared/events';
import { UPDATE_EVENTS } from '../../shared/events';
import { useAppStore } from '../core/appStore';
import { formatElapsed, installNote, logHint, packStatusText, progressText, updateCheckText } from './texts';
import { advance, flush, LOG, onDesktop, packsStatus, renderPage, row, useSettingsRig } from './testing/settingsRig';

let fake: FakeHost;
useSettingsRig((f) => {
  fake = f;
});

describe('texts of host answers', () => {
  beforeEach(() => onDesktop('windows'));

  it.each([
    [0, 'ผ่านไป 0 วินาที'],
    [59, 'ผ่านไป 59 วินาที'],
    [60, 'ผ่านไป 1:00'],
    [75, 'ผ่านไป 1:15'],
    [609, 'ผ่านไป 10:09'],
  ])('formatElapsed(%i) is %s', (secs, text) => expect(formatElapsed(secs)).toBe(text));

  it.each([
    ['installed', 'ติดตั้งแล้ว ใช้งานได้เลย'],
    ['already_installed', 'ติดตั้งแล้ว ใช้งานได้เลย'],
    ['installed_not_ready', 'ติดตั้งเสร็จแล้ว แต่ระบบยังไม่เห็นภาษานี้ ลองปิดแล้วเปิดแอปอีกครั้ง'],
    ['cancelled', 'ยกเลิกแล้ว ต้องกดอนุญาตในหน้าต่างของ Windows เพื่อติดตั้ง'],
    ['timeout', 'ใช้เวลานานกว่าปกติ Windows อาจยังทำงานอยู่เบื้องหลัง ลองเปิดหน้านี้ใหม่ภายหลังเพื่อดูผล'],
    ['busy', 'กำลังติดตั้งอยู่แล้ว รอสักครู่'],
    ['failed', 'ติดตั้งไม่สำเร็จ ลองรีสตาร์ทเครื่องแล้วกดใหม่อีกครั้ง ระหว่างนี้ใช้โหมดเนื้อหายาก (Vision) แปลภาษานี้ได้เลย'],
    ['unknown_key', 'ติดตั้งไม่สำเร็จ ลองรีสตาร์ทเครื่องแล้วกดใหม่อีกครั้ง ระหว่างนี้ใช้โหมดเนื้อหายาก (Vision) แปลภาษานี้ได้เลย'],
    ['unsupported', 'unsupported'],
    ['constructor', 'constructor'],
    [null, ''],
  ])('packStatusText(%s)', (status, text) => expect(packStatusText(status)).toBe(text));

  // On Linux a pack is a Debian package behind the administrator prompt; no Windows in sight.
  it.each([
    ['cancelled', 'ยกเลิกแล้ว ต้องยืนยันรหัสผ่านผู้ดูแลในหน้าต่างที่ขึ้นมาเพื่อติดตั้ง'],
    ['timeout', 'ใช้เวลานานกว่าปกติ ตัวติดตั้งแพ็กเกจอาจยังทำงานอยู่เบื้องหลัง ลองเปิดหน้านี้ใหม่ภายหลังเพื่อดูผล'],
    ['installed', 'ติดตั้งแล้ว ใช้งานได้เลย'],
    ['failed', 'ติดตั้งไม่สำเร็จ ลองรีสตาร์ทเครื่องแล้วกดใหม่อีกครั้ง ระหว่างนี้ใช้โหมดเนื้อหายาก (Vision) แปลภาษานี้ได้เลย'],
  ])('packStatusText(%s) on Linux', (status, text) => {
    onDesktop('linux');
    expect(packStatusText(status)).toBe(text);
  });

  it.each([
    ['windows', 'ปกติไม่กี่นาที บางเครื่องนานได้ถึง 15 นาที ออกจากหน้านี้ได้ ผลจะยังอยู่ กดอนุญาตในหน้าต่างของ Windows ถ้ามีขึ้นมา'],
    ['linux', 'ปกติไม่กี่นาที บางเครื่องนานได้ถึง 15 นาที ออกจากหน้านี้ได้ ผลจะยังอยู่ ใส่รหัสผ่านผู้ดูแลในหน้าต่างที่ขึ้นมา ถ้ามี'],
  ] as const)('installNote on %s', (desktop, text) => {
    onDesktop(desktop);
    expect(installNote(900)).toBe(text);
  });

  it.each([
    [{ status: 'up_to_date', version: null, reason: null }, 'ใช้เวอร์ชันล่าสุดอยู่แล้ว'],
    [{ status: 'update_found', version: '1.2.0', reason: null }, 'พบเวอร์ชัน 1.2.0 ดูกล่องข้อความที่ขึ้นมา'],
    [{ status: 'busy', version: null, reason: null }, 'กำลังตรวจสอบอยู่แล้ว รอสักครู่'],
    [{ status: 'unsupported', version: null, reason: null }, 'บิลด์นี้รับอัปเดตจากช่องทางที่ติดตั้งมา'],
    [{ status: 'error', version: null, reason: 'network' }, 'ตรวจสอบไม่สำเร็จ ลองใหม่อีกครั้ง'],
    [null, 'ตรวจสอบไม่สำเร็จ ลองใหม่อีกครั้ง'],
  ])('updateCheckText(%j)', (answer, text) => expect(updateCheckText(answer)).toBe(text));

  it.each([
    [{ downloaded: 5_000_000, total: 10_000_000, percent: 50 }, '50%'],
    [{ downloaded: 1_572_864, total: null, percent: null }, '1.5 MB'],
    [{ downloaded: 0, total: 0, percent: null }, '0.0 MB'],
  ])('progressText(%j) is %s', (p, text) => expect(progressText(p)).toBe(text));

  it.each([
    ['before the answer', null, 'กำลังตรวจ'],
    ['an existing file', LOG, LOG.file],
    ['no file yet', { ...LOG, exists: false, bytes: 0 }, `${LOG.file} (ยังไม่มีไฟล์ จะสร้างเมื่อเปิดแอปครั้งถัดไป)`],
    ['a failed write', { ...LOG, last_error: 'open: Permission denied' }, 'เขียนไฟล์ไม่สำเร็จ: open: Permission denied'],
  ])('log row with %s', (_what, info, hint) => expect(logHint(info)).toBe(hint));
});

describe('languages, honorifics, context and appearance', () => {
  it('language buttons set the store and tell the overlay', async () => {
    await renderPage();
    const source = within(row('ภาษาต้นทาง'));
    expect(source.getAllByRole('button').map((b) => b.textContent)).toEqual(['ญี่ปุ่น', 'จีน', 'เกาหลี', 'อังกฤษ']);
    expect(source.getByRole('button', { name: 'ญี่ปุ่น' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(source.getByRole('button', { name: 'เกาหลี' }));
    fireEvent.click(within(row('ภาษาปลายทาง')).getByRole('button', { name: 'อังกฤษ' }));
    expect(useAppStore.getState()).toMatchObject({ sourceLang: 'ko', targetLang: 'en' });
    await flush();
    expect(fake.emitted(EVENT_NAMES.setSourceLang).map((e) => e.payload)).toEqual([{ lang: 'ko' }]);
    expect(fake.emitted(EVENT_NAMES.setTargetLang).map((e) => e.payload)).toEqual([{ lang: 'en' }]);
  });

  it('a pasted context of 600 characters is cut to 500 and counted so', async () => {
    await renderPage();
    expect(screen.getByText('เว้นว่างได้ (แปลปกติ)')).toBeTruthy();
    expect(screen.getByTestId('context-count').textContent).toBe('0/500');
    fireEvent.change(screen.getByLabelText('บริบทเนื้อหา'), { target: { value: 'ก'.repeat(600) } });
    expect(useAppStore.getState().gameContext).toHaveLength(500);
    expect(screen.getByTestId('context-count').textContent).toBe('500/500');
    expect(screen.getByText('ใช้กับทั้งโหมดแปลด้วยมือ (F9) และเรียลไทม์')).toBeTruthy();
    await flush();
    const sent = fake.emitted(EVENT_NAMES.gameContext);
    expect(sent.at(-1)).toMatchObject({ target: 'overlay', payload: { context: 'ก'.repeat(500) } });
  });

  it('the honorific switch and every appearance control reach the overlay at once', async () => {
    await renderPage();
    fireEvent.click(screen.getByRole('switch', { name: 'คงคำเรียกแบบเกาหลี' }));
    expect(useAppStore.getState().honorificMode).toBe(false);
    expect(within(row('ความทึบพื้นหลัง')).getByText('66%')).toBeTruthy();
    expect(within(row('ขนาดตัวอักษร')).getByText('1.00×')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('ความทึบพื้นหลัง'), { target: { value: '0.9' } });
    fireEvent.change(screen.getByLabelText('ขนาดตัวอักษร'), { target: { value: '1.25' } });
    fireEvent.click(screen.getByRole('switch', { name: 'แสดงข้อความต้นฉบับ' }));
    expect(within(row('ความทึบพื้นหลัง')).getByText('90%')).toBeTruthy();
    expect(within(row('ขนาดตัวอักษร')).getByText('1.25×')).toBeTruthy();
    await flush();
    expect(fake.emitted(EVENT_NAMES.honorificMode).at(-1)?.payload).toEqual({ honorific: false });
    expect(fake.emitted(EVENT_NAMES.overlayConfig).map((e) => e.payload)).toEqual([
      { opacity: 0.9, fontScale: 1, showSource: true },
      { opacity: 0.9, fontScale: 1.25, showSource: true },
      { opacity: 0.9, fontScale: 1.25, showSource: false },
    ]);
  });
});

describe('OCR packs', () => {
  const packRow = (key: string) => screen.getAllByTestId('pack-row').find((r) => r.textContent!.startsWith(key))!;

  it('lists the packs in the host order with their Thai names and the other machine languages', async () => {
    onDesktop('windows');
    await renderPage();
    expect(screen.getAllByTestId('pack-row').map((r) => r.textContent)).toEqual([
      'en-USอังกฤษติดตั้งแล้ว',
      'jaญี่ปุ่นติดตั้ง',
      'koเกาหลีติดตั้ง',
      'zh-Hans-CNจีนตัวย่อติดตั้ง',
      'zh-Hant-TWจีนตัวเต็มติดตั้ง',
    ]);
    expect(screen.getByTestId('pack-count').textContent).toBe('1/5');
    expect(screen.getByText('อื่นๆ ในเครื่อง').parentElement!.textContent).toBe('อื่นๆ ในเครื่องth');
    expect(screen.getByText('ติดตั้งจากตรงนี้ได้เลย จะไม่เพิ่มแป้นพิมพ์ใน Win + Space')).toBeTruthy();
  });

  // What the section says about the engine and where packs come from is this desktop's truth.
  it.each([
    {
      desktop: 'windows',
      engine: 'Windows OCR',
      engineHint: 'ใช้ Windows OCR ในเครื่อง (ออฟไลน์)',
      packsHint: 'ติดตั้งจากตรงนี้ได้เลย จะไม่เพิ่มแป้นพิมพ์ใน Win + Space',
      note: 'ถ้าปุ่มใช้ไม่ได้ เพิ่มแพ็กภาษาจาก Windows Settings → Language ได้เหมือนเดิม',
    },
    {
      desktop: 'linux',
      engine: 'Tesseract',
      engineHint: 'ใช้ Tesseract OCR ในเครื่อง (ออฟไลน์)',
      packsHint: 'ติดตั้งจากตรงนี้ได้เลย แต่ละภาษาเป็นแพ็กเกจ Debian (tesseract-ocr-…) ไม่เปลี่ยนแป้นพิมพ์',
      note: 'ถ้าปุ่มใช้ไม่ได้ ติดตั้งแพ็กเกจเองได้ เช่น sudo apt install tesseract-ocr-jpn',
    },
  ] as const)(
    'names the engine and the packs of $desktop',
    async ({ desktop, engine, engineHint, packsHint, note }) => {
      onDesktop(desktop);
      await renderPage();
      expect(row('เอนจิน').textContent).toBe(`เอนจิน${engineHint}${engine}`);
      expect(row('ภาษาที่อ่านได้').textContent).toContain(packsHint);
      expect(screen.getByText(note)).toBeTruthy();
      if (desktop === 'linux') expect(row('เอนจิน').closest('section')!.textContent).not.toMatch(/Windows|Win \+/);
    },
  );

  it('shows "checking" until the status arrives, and nothing more when it never does', async () => {
    fake.fail('ocr_packs_status', 'boom');
    await renderPage();
    expect(screen.getByTestId('pack-count').textContent).toBe('กำลังตรวจสอบ…');
    expect(screen.queryAllByTestId('pack-row')).toEqual([]);
  });

  it('polls the status every second while an install runs, and stops when it ends', async () => {
    onDesktop('windows');
    vi.useFakeTimers();
    let phase: 'idle' | 'running' | 'done' = 'idle';
    let secs = 0;
    fake.handle('ocr_packs_status', () =>
      phase === 'idle'
        ? packsStatus()
        : phase === 'running'
          ? packsStatus({ installing_key: 'ja', installing_secs: secs++ })
          : packsStatus({ last_key: 'ja', last_status: 'installed' }, ['en-US', 'ja']),
    );
    const install = deferred<unknown>();
    fake.handle('install_ocr_pack', () => {
      phase = 'running';
      return install.promise;
    });
    await renderPage();

    fireEvent.click(within(packRow('ja')).getByRole('button', { name: 'ติดตั้ง' }));
    await flush();
    expect(fake.argsOf('install_ocr_pack')).toEqual([{ key: 'ja' }]);
    expect(within(packRow('ja')).getByRole('button', { name: 'กำลังติดตั้ง' }).hasAttribute('disabled')).toBe(true);
    expect(within(packRow('ko')).getByRole('button', { name: 'ติดตั้ง' }).hasAttribute('disabled')).toBe(true);

    const before = fake.calls('ocr_packs_status').length;
    await advance(999);
    expect(fake.calls('ocr_packs_status').length).toBe(before);
    await advance(1);
    expect(fake.calls('ocr_packs_status').length).toBe(before + 1);
    await advance(2000);
    expect(fake.calls('ocr_packs_status').length).toBe(before + 3);
    const block = screen.getByTestId('pack-installing');
    expect(block.textContent).toContain('กำลังติดตั้ง ญี่ปุ่น');
    expect(block.textContent).toContain('ผ่านไป 2 วินาที');
    expect(block.textContent).toContain(
      'ปกติไม่กี่นาที บางเครื่องนานได้ถึง 15 นาที ออกจากหน้านี้ได้ ผลจะยังอยู่ กดอนุญาตในหน้าต่างของ Windows ถ้ามีขึ้นมา',
    );

    phase = 'done';
    install.resolve({ status: 'installed', engine_ready: true });
    await flush();
    const after = fake.calls('ocr_packs_status').length;
    await advance(5000);
    expect(fake.calls('ocr_packs_status').length).toBe(after);
    expect(screen.queryByTestId('pack-installing')).toBeNull();
    expect(packRow('ja').textContent).toBe('jaญี่ปุ่นติดตั้งแล้ว');
    expect(within(row('ภาษาที่อ่านได้')).getByText('ติดตั้งแล้ว ใช้งานได้เลย')).toBeTruthy();
  });

  it('follows an install that was already running when the page opened', async () => {
    vi.useFakeTimers();
    let secs = 74;
    fake.handle('ocr_packs_status', () =>
      secs < 77
        ? packsStatus({ installing_key: 'ko', installing_secs: ++secs })
        : packsStatus({ last_key: 'ko', last_status: 'timeout' }),
    );
    await renderPage();
    expect(screen.getByTestId('pack-installing').textContent).toContain('ผ่านไป 1:15');
    await advance(1000);
    expect(screen.getByTestId('pack-installing').textContent).toContain('ผ่านไป 1:16');
    await advance(2000);
    expect(screen.queryByTestId('pack-installing')).toBeNull();
    const calls = fake.calls('ocr_packs_status').length;
    await advance(3000);
    expect(fake.calls('ocr_packs_status').length).toBe(calls);
    expect(within(row('ภาษาที่อ่านได้')).getByText(packStatusText('timeout'))).toBeTruthy();
  });

  it('an "installed" answer marks the pack installed before any status says so', async () => {
    fake.reply('install_ocr_pack', { status: 'installed', engine_ready: true });
    await renderPage();
    fireEvent.click(within(packRow('ko')).getByRole('button', { name: 'ติดตั้ง' }));
    await flush();
    expect(packRow('ko').textContent).toBe('koเกาหลีติดตั้งแล้ว');
    expect(screen.getByTestId('pack-count').textContent).toBe('2/5');
    // the machine's languages are read again
    expect(fake.calls('ocr_available_languages').length).toBe(2);
  });

  it.each([
    ['a failed install', { reply: { status: 'cancelled', engine_ready: false } }, packStatusText('cancelled')],
    ['no answer', { fail: 'install_ocr_pack: lost' }, packStatusText('failed')],
  ])('%s shows its message', async (_what, how, message) => {
    if ('reply' in how) fake.reply('install_ocr_pack', how.reply);
    else fake.fail('install_ocr_pack', how.fail);
    await renderPage();
    fireEvent.click(within(packRow('ja')).getByRole('button', { name: 'ติดตั้ง' }));
    await flush();
    expect(within(row('ภาษาที่อ่านได้')).getByText(message)).toBeTruthy();
    expect(packRow('ja').textContent).toBe('jaญี่ปุ่นติดตั้ง');
  });

  it('a packaged install lists the packs without install buttons and has no update section', async () => {
    fake.reply('ocr_packs_status', packsStatus({ supported: false }));
    fake.reply('update_support', { supported: false, version: '1.0.11' });
    await renderPage();
    expect(screen.getAllByTestId('pack-row')).toHaveLength(5);
    expect(screen.queryByRole('button', { name: 'ติดตั้ง' })).toBeNull();
    expect(screen.queryByText('อัปเดต')).toBeNull();
    expect(screen.queryByText('เวอร์ชันปัจจุบัน')).toBeNull();
  });
});

describe('updates', () => {
  const button = () => within(row('เวอร์ชันปัจจุบัน')).getByRole('button');
  const hint = () => row('เวอร์ชันปัจจุบัน').textContent;

  it('checks, shows the answer and is idle again', async () => {
    const answer = deferred<unknown>();
    fake.handle('check_for_update', () => answer.promise);
    await renderPage();
    expect(hint()).toContain('ORLU 1.0.11');
    expect(button().textContent).toBe('ตรวจหาอัปเดต');
    fireEvent.click(button());
    await flush();
    expect(button().textContent).toBe('กำลังตรวจสอบ');
    expect(button().hasAttribute('disabled')).toBe(true);
    fireEvent.click(button());
    answer.resolve({ status: 'update_found', version: '1.1.0', reason: null });
    await flush();
    expect(fake.calls('check_for_update')).toHaveLength(1);
    expect(hint()).toContain('พบเวอร์ชัน 1.1.0 ดูกล่องข้อความที่ขึ้นมา');
    expect(button().textContent).toBe('ตรวจหาอัปเดต');
  });

  it('a failed check stands beside the version, which stays in view', async () => {
    fake.fail('check_for_update', 'boom');
    await renderPage();
    fireEvent.click(button());
    await flush();
    expect(hint()).toBe('เวอร์ชันปัจจุบันORLU 1.0.11 · ตรวจสอบไม่สำเร็จ ลองใหม่อีกครั้งตรวจหาอัปเดต');
  });

  it('shows progress with and without a percent, and an error returns to idle', async () => {
    await renderPage();
    act(() => fake.dispatch(UPDATE_EVENTS.progress, { downloaded: 3_000_000, total: 10_000_000, percent: 30 }));
    const progress = screen.getByTestId('update-progress');
    expect(progress.textContent).toBe('กำลังดาวน์โหลด30%');
    expect(screen.getByTestId('update-bar').style.width).toBe('30%');
    expect(button().textContent).toBe('กำลังดาวน์โหลด');
    expect(button().hasAttribute('disabled')).toBe(true);

    act(() => fake.dispatch(UPDATE_EVENTS.progress, { downloaded: 2_621_440, total: null, percent: null }));
    expect(screen.getByTestId('update-progress').textContent).toBe('กำลังดาวน์โหลด2.5 MB');
    expect(screen.getByTestId('update-bar').className).toContain('animate-pulse');
    expect(screen.getByTestId('update-bar').className).toContain('w-1/3');

    act(() => fake.dispatch(UPDATE_EVENTS.error, 'network'));
    expect(screen.queryByTestId('update-progress')).toBeNull();
    expect(hint()).toContain('ดาวน์โหลดไม่สำเร็จ ลองใหม่อีกครั้ง');
    expect(button().textContent).toBe('ตรวจหาอัปเดต');
    expect(button().hasAttribute('disabled')).toBe(false);
  });

  it('a download that starts during a check keeps its state; done clears the bar', async () => {
    const answer = deferred<unknown>();
    fake.handle('check_for_update', () => answer.promise);
    await renderPage();
    fireEvent.click(button());
    await flush();
    act(() => fake.dispatch(UPDATE_EVENTS.progress, { downloaded: 1, total: 100, percent: 1 }));
    answer.resolve({ status: 'update_found', version: '1.1.0', reason: null });
    await flush();
    expect(button().textContent).toBe('กำลังดาวน์โหลด');
    act(() => fake.dispatch(UPDATE_EVENTS.downloadDone, null));
    expect(screen.queryByTestId('update-progress')).toBeNull();
    expect(hint()).toContain('ดาวน์โหลดเสร็จแล้ว กำลังติดตั้งแล้วเปิดแอปใหม่');
  });
});
