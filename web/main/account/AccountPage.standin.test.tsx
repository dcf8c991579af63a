// The account page and the sidebar on the real client library against the local backend
// stand-in, as the player goes through them.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { createFakeHost, type FakeHost } from '../../shared/testing/fakeHost';
import { EVENT_NAMES } from '../../shared/events';
import { startStandin, uniqueEmail, type Standin, STANDIN_HOOK_MS } from '../testing/standin';

let standin: Standin;
let fake: FakeHost;
let ui: {
  AccountPage: typeof import('./AccountPage').AccountPage;
  Sidebar: typeof import('../app/Sidebar').Sidebar;
  useAuthStore: typeof import('./authStore').useAuthStore;
};

beforeAll(async () => {
  standin = await startStandin({ ORLU_EMAIL_INTERVAL_SECONDS: '0' });
  // The page's one client is built from the build-time settings when its module loads.
  vi.stubEnv('VITE_ORLU_BACKEND_URL', standin.url);
  fake = createFakeHost({ label: 'main' });
  const [{ AccountPage }, { Sidebar }, { useAuthStore }] = await Promise.all([
    import('./AccountPage'),
    import('../app/Sidebar'),
    import('./authStore'),
  ]);
  ui = { AccountPage, Sidebar, useAuthStore };
  await useAuthStore.getState().init();
}, STANDIN_HOOK_MS);

afterAll(async () => {
  await standin?.stop();
  vi.unstubAllEnvs();
});

const type = (placeholder: string, value: string) =>
  fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value } });
const submit = (name: string) =>
  fireEvent.click(screen.getAllByRole('button', { name }).find((b) => b.getAttribute('type') === 'submit')!);
// Each step waits for a real server, which a loaded machine can slow well past a second.
const SERVER = { timeout: 5000 };
const lastToken = () =>
  (fake.emitted(EVENT_NAMES.authToken).at(-1)?.payload as { token: string | null } | undefined)?.token;

function renderPage() {
  return render(
    <>
      <ui.Sidebar />
      <ui.AccountPage />
    </>,
  );
}

describe('account page on the real service', () => {
  const email = uniqueEmail('page');
  const password = 'first-pass-1';

  it('sign-up, the mailed code, the signed-in view and sign-out', async () => {
    renderPage();
    fireEvent.click(screen.getByRole('tab', { name: 'สมัครสมาชิก' }));
    type('อีเมล', email);
    type('ตั้งรหัสผ่าน (อย่างน้อย 6 ตัว)', password);
    submit('สมัครสมาชิก');
    await screen.findByRole('heading', { name: 'ยืนยันอีเมล' }, SERVER);

    // a wrong code first
    type('••••••••', '000000' === (await standin.lastCode(email, 'signup')) ? '111111' : '000000');
    submit('ยืนยัน');
    expect((await screen.findByRole('alert', {}, SERVER)).textContent).toBe('รหัสไม่ถูกต้องหรือหมดอายุ กดขอรหัสใหม่');

    // the right one, typed with blanks and hyphens
    const code = await standin.lastCode(email, 'signup');
    type('••••••••', `${code.slice(0, 3)} - ${code.slice(3)}`);
    submit('ยืนยัน');
    await screen.findByRole('button', { name: 'ออกจากระบบ' }, SERVER);
    expect(screen.getByText('ยืนยันอีเมลแล้ว')).toBeTruthy();
    expect(screen.getAllByText(email).length).toBe(2); // page and sidebar
    expect(screen.getByTestId('account-avatar').textContent).toBe(email[0].toUpperCase());
    await waitFor(() => expect(lastToken()).toBe(ui.useAuthStore.getState().session?.access_token));

    fireEvent.click(screen.getByRole('button', { name: 'ออกจากระบบ' }));
    await screen.findByPlaceholderText('รหัสผ่าน', {}, SERVER);
    expect(lastToken()).toBeNull();
    expect(screen.getByText('ยังไม่ได้เข้าสู่ระบบ')).toBeTruthy();
  }, 30_000);

  it('sign-in with a wrong and then the right password', async () => {
    renderPage();
    type('อีเมล', email);
    type('รหัสผ่าน', 'not-it');
    submit('เข้าสู่ระบบ');
    expect((await screen.findByRole('alert', {}, SERVER)).textContent).toBe('อีเมลหรือรหัสผ่านไม่ถูกต้อง');
    type('รหัสผ่าน', password);
    submit('เข้าสู่ระบบ');
    await screen.findByRole('button', { name: 'ออกจากระบบ' }, SERVER);
    fireEvent.click(screen.getByRole('button', { name: 'ออกจากระบบ' }));
    await screen.findByPlaceholderText('รหัสผ่าน', {}, SERVER);
  }, 30_000);

  it('reset by code: a refused new password stays on screen, a good one signs in', async () => {
    renderPage();
    fireEvent.click(screen.getByRole('button', { name: 'ลืมรหัสผ่าน?' }));
    type('อีเมล', ` ${email} `);
    submit('ส่งรหัส');
    await screen.findByPlaceholderText('ยืนยันรหัสผ่านใหม่', {}, SERVER);
    const code = await standin.lastCode(email, 'recovery');
    type('••••••••', code);
    // the service refuses the password the account already has
    type('รหัสผ่านใหม่ (อย่างน้อย 6 ตัว)', password);
    type('ยืนยันรหัสผ่านใหม่', password);
    submit('ตั้งรหัสผ่านใหม่');
    expect((await screen.findByRole('alert', {}, SERVER)).textContent).toBe('เกิดข้อผิดพลาด ลองใหม่อีกครั้ง');
    expect(screen.getByRole('heading', { name: 'รีเซ็ตรหัสผ่าน' })).toBeTruthy();
    expect(ui.useAuthStore.getState().session).not.toBeNull(); // the code did sign in

    type('รหัสผ่านใหม่ (อย่างน้อย 6 ตัว)', 'second-pass-2');
    type('ยืนยันรหัสผ่านใหม่', 'second-pass-2');
    submit('ตั้งรหัสผ่านใหม่');
    await screen.findByRole('button', { name: 'ออกจากระบบ' }, SERVER);
    fireEvent.click(screen.getByRole('button', { name: 'ออกจากระบบ' }));
    await screen.findByPlaceholderText('รหัสผ่าน', {}, SERVER);

    type('อีเมล', email);
    type('รหัสผ่าน', 'second-pass-2');
    submit('เข้าสู่ระบบ');
    await screen.findByRole('button', { name: 'ออกจากระบบ' }, SERVER);
  }, 30_000);

  it('a reset for an unknown address still moves on to the code stage', async () => {
    await ui.useAuthStore.getState().signOut();
    renderPage();
    fireEvent.click(screen.getByRole('button', { name: 'ลืมรหัสผ่าน?' }));
    type('อีเมล', uniqueEmail('nobody'));
    submit('ส่งรหัส');
    expect(await screen.findByPlaceholderText('ยืนยันรหัสผ่านใหม่', {}, SERVER)).toBeTruthy();
  }, 30_000);
});
