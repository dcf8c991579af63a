import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { Session } from '@supabase/supabase-js';
import { createFakeHost, deferred } from '../../shared/testing/fakeHost';
import { AccountPage } from './AccountPage';
import { keepCodeDigits } from './CodeInput';
import { PASSWORD_TOO_SHORT, PASSWORDS_DIFFER } from './ResetView';
import { useAuthStore, type AuthResult, type AuthStoreState } from './authStore';
import { storedSession } from '../testing/session';

const original = useAuthStore.getState();
const OK: AuthResult = { ok: true };
const fail = (message: string): AuthResult => ({ ok: false, message });

function actions(overrides: Partial<AuthStoreState>) {
  useAuthStore.setState({ ...overrides });
}

const signInAs = (email: string | undefined, confirmed = true) => {
  const s = storedSession('tok', email) as unknown as Session;
  const user = { ...s.user, email, email_confirmed_at: confirmed ? s.user.email_confirmed_at : undefined };
  act(() => useAuthStore.setState({ session: { ...s, user }, user }));
};

beforeEach(() => {
  createFakeHost({ label: 'main' });
  useAuthStore.setState({ ...original, ready: true, session: null, user: null });
});
afterEach(() => {
  vi.useRealTimers();
});

/** Lets pending promise chains finish (findBy* would wait on timers, which may be fake). */
const flush = () =>
  act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });

const type = (placeholder: string, value: string) =>
  fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value } });
const submitButton = (name: string) =>
  screen.getAllByRole('button', { name }).find((b) => b.getAttribute('type') === 'submit')!;
const submitForm = (placeholder: string) => fireEvent.submit(screen.getByPlaceholderText(placeholder).closest('form')!);

describe('code fields', () => {
  it.each([
    ['1a2 3-4b5 6-7c8 9', '12345678'],
    ['12-34-56', '123456'],
    ['  987654  ', '987654'],
    ['๑๒๓456', '456'],
    ['abc', ''],
  ])('%j keeps %j', (typed, kept) => {
    expect(keepCodeDigits(typed)).toBe(kept);
  });
});

describe('page states', () => {
  it('shows the loading box until the stored session was read', () => {
    useAuthStore.setState({ ready: false });
    render(<AccountPage />);
    expect(screen.getByText('กำลังโหลด…')).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'บัญชี' })).toBeTruthy();
  });

  it.each([
    ['mali@example.com', true, 'M', 'ยืนยันอีเมลแล้ว'],
    ['nok@example.com', false, 'N', 'รอยืนยันอีเมล'],
    [undefined, true, '?', 'ยืนยันอีเมลแล้ว'],
  ])('signed in as %s (confirmed %s): avatar %s, state %s', (email, confirmed, letter, state) => {
    render(<AccountPage />);
    signInAs(email, confirmed);
    expect(screen.getByText(letter)).toBeTruthy();
    expect(screen.getByText(state)).toBeTruthy();
  });

  it('the sign-out button signs out and the form comes back', async () => {
    const signOut = vi.fn(async () => {
      useAuthStore.setState({ session: null, user: null });
    });
    actions({ signOut });
    render(<AccountPage />);
    signInAs('mali@example.com');
    fireEvent.click(screen.getByRole('button', { name: 'ออกจากระบบ' }));
    await screen.findByPlaceholderText('รหัสผ่าน');
    expect(signOut).toHaveBeenCalledTimes(1);
  });
});

describe('sign-in form', () => {
  it('switches between login and sign-up, with their placeholders and completion hints', () => {
    render(<AccountPage />);
    const password = () => screen.getByPlaceholderText(/รหัสผ่าน/);
    expect(password().getAttribute('placeholder')).toBe('รหัสผ่าน');
    expect(password().getAttribute('autocomplete')).toBe('current-password');
    expect(screen.getByRole('button', { name: 'ลืมรหัสผ่าน?' })).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'สมัครสมาชิก' }));
    expect(password().getAttribute('placeholder')).toBe('ตั้งรหัสผ่าน (อย่างน้อย 6 ตัว)');
    expect(password().getAttribute('autocomplete')).toBe('new-password');
    expect(screen.queryByRole('button', { name: 'ลืมรหัสผ่าน?' })).toBeNull();
  });

  it('signs in with the trimmed address and shows a failure; switching tabs clears it', async () => {
    const signIn = vi.fn(async () => fail('อีเมลหรือรหัสผ่านไม่ถูกต้อง'));
    actions({ signIn });
    render(<AccountPage />);
    type('อีเมล', '  mali@example.com ');
    type('รหัสผ่าน', 'secret-1');
    fireEvent.click(submitButton('เข้าสู่ระบบ'));
    expect((await screen.findByRole('alert')).textContent).toBe('อีเมลหรือรหัสผ่านไม่ถูกต้อง');
    expect(signIn).toHaveBeenCalledWith('mali@example.com', 'secret-1');
    fireEvent.click(screen.getByRole('tab', { name: 'สมัครสมาชิก' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('is busy while the request runs', async () => {
    let finish!: (r: AuthResult) => void;
    actions({ signIn: () => new Promise<AuthResult>((r) => (finish = r)) });
    render(<AccountPage />);
    type('อีเมล', 'a@b.co');
    type('รหัสผ่าน', 'secret-1');
    fireEvent.click(submitButton('เข้าสู่ระบบ'));
    const busy = await screen.findByRole('button', { name: 'กำลังดำเนินการ…' });
    expect(busy.hasAttribute('disabled')).toBe(true);
    await act(async () => finish(OK));
    expect(submitButton('เข้าสู่ระบบ').hasAttribute('disabled')).toBe(false);
  });

  it('a sign-up that needs a code opens the verification view for that address', async () => {
    const signUp = vi.fn(async (): Promise<AuthResult> => ({ ok: true, needsVerification: true }));
    actions({ signUp });
    render(<AccountPage />);
    fireEvent.click(screen.getByRole('tab', { name: 'สมัครสมาชิก' }));
    type('อีเมล', ' new@example.com');
    type('ตั้งรหัสผ่าน (อย่างน้อย 6 ตัว)', 'secret-1');
    fireEvent.click(submitButton('สมัครสมาชิก'));
    expect(await screen.findByRole('heading', { name: 'ยืนยันอีเมล' })).toBeTruthy();
    expect(screen.getByText('new@example.com')).toBeTruthy();
    expect(signUp).toHaveBeenCalledWith('new@example.com', 'secret-1');
    // back to the form: the error is gone and the password is empty
    fireEvent.click(screen.getByRole('button', { name: '← เปลี่ยนอีเมล' }));
    expect((screen.getByPlaceholderText('ตั้งรหัสผ่าน (อย่างน้อย 6 ตัว)') as HTMLInputElement).value).toBe('');
  });

  it('a sign-up answered with a session stays on the form until the session shows the signed-in view', async () => {
    actions({ signUp: vi.fn(async (): Promise<AuthResult> => ({ ok: true, needsVerification: false })) });
    render(<AccountPage />);
    fireEvent.click(screen.getByRole('tab', { name: 'สมัครสมาชิก' }));
    type('อีเมล', 'fast@example.com');
    type('ตั้งรหัสผ่าน (อย่างน้อย 6 ตัว)', 'secret-1');
    fireEvent.click(submitButton('สมัครสมาชิก'));
    await waitFor(() => expect(submitButton('สมัครสมาชิก').hasAttribute('disabled')).toBe(false));
    expect(screen.queryByRole('heading', { name: 'ยืนยันอีเมล' })).toBeNull();
    signInAs('fast@example.com');
    expect(screen.getByRole('button', { name: 'ออกจากระบบ' })).toBeTruthy();
  });
});

async function openVerification(): Promise<void> {
  actions({ signUp: vi.fn(async (): Promise<AuthResult> => ({ ok: true, needsVerification: true })) });
  render(<AccountPage />);
  fireEvent.click(screen.getByRole('tab', { name: 'สมัครสมาชิก' }));
  type('อีเมล', 'new@example.com');
  type('ตั้งรหัสผ่าน (อย่างน้อย 6 ตัว)', 'secret-1');
  fireEvent.click(submitButton('สมัครสมาชิก'));
  await flush();
  expect(screen.getByRole('heading', { name: 'ยืนยันอีเมล' })).toBeTruthy();
}

describe('verification view', () => {
  it('keeps only digits, needs six of them, and verifies that code for the address', async () => {
    const verifyOtp = vi.fn(async () => fail('รหัสไม่ถูกต้องหรือหมดอายุ กดขอรหัสใหม่'));
    actions({ verifyOtp });
    await openVerification();
    const code = screen.getByPlaceholderText('••••••••') as HTMLInputElement;
    expect(document.activeElement).toBe(code);
    expect(code.getAttribute('inputmode')).toBe('numeric');
    expect(code.getAttribute('autocomplete')).toBe('one-time-code');
    fireEvent.change(code, { target: { value: '12-3a4 5' } });
    expect(code.value).toBe('12345');
    expect(submitButton('ยืนยัน').hasAttribute('disabled')).toBe(true);
    fireEvent.change(code, { target: { value: '1a2 3-4b5 6-7c8 9' } });
    expect(code.value).toBe('12345678');
    fireEvent.click(submitButton('ยืนยัน'));
    expect((await screen.findByRole('alert')).textContent).toBe('รหัสไม่ถูกต้องหรือหมดอายุ กดขอรหัสใหม่');
    expect(verifyOtp).toHaveBeenCalledWith('new@example.com', '12345678');
  });

  it('counts down 60 s before a new code may be asked for, and again after each', async () => {
    const resendOtp = vi.fn(async () => OK);
    actions({ resendOtp });
    vi.useFakeTimers();
    await openVerification();
    const link = () => screen.getByRole('button', { name: /^ขอรหัสใหม่/ });
    expect(link().textContent).toBe('ขอรหัสใหม่ (60s)');
    expect(link().hasAttribute('disabled')).toBe(true);
    act(() => vi.advanceTimersByTime(1000));
    expect(link().textContent).toBe('ขอรหัสใหม่ (59s)');
    for (let i = 0; i < 59; i++) act(() => vi.advanceTimersByTime(1000));
    expect(link().textContent).toBe('ขอรหัสใหม่');
    expect(link().hasAttribute('disabled')).toBe(false);
    fireEvent.click(link());
    await flush();
    expect(resendOtp).toHaveBeenCalledWith('new@example.com');
    expect(screen.getByRole('status').textContent).toBe('ส่งรหัสใหม่ไปที่อีเมลแล้ว');
    expect(link().textContent).toBe('ขอรหัสใหม่ (60s)');
  });

  it('a failed resend shows its text and keeps the link usable', async () => {
    actions({ resendOtp: vi.fn(async () => fail('ขอรหัสบ่อยเกินไป รอสักครู่แล้วลองใหม่')) });
    vi.useFakeTimers();
    await openVerification();
    for (let i = 0; i < 60; i++) act(() => vi.advanceTimersByTime(1000));
    fireEvent.click(screen.getByRole('button', { name: 'ขอรหัสใหม่' }));
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('ขอรหัสบ่อยเกินไป รอสักครู่แล้วลองใหม่');
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.getByRole('button', { name: 'ขอรหัสใหม่' }).hasAttribute('disabled')).toBe(false);
  });
});

async function openResetCodeStage(request = vi.fn(async () => OK)) {
  actions({ requestPasswordReset: request });
  render(<AccountPage />);
  fireEvent.click(screen.getByRole('button', { name: 'ลืมรหัสผ่าน?' }));
  expect(screen.getByRole('heading', { name: 'รีเซ็ตรหัสผ่าน' })).toBeTruthy();
  type('อีเมล', '  mali@example.com  ');
  fireEvent.click(submitButton('ส่งรหัส'));
  await flush();
  expect(screen.getByPlaceholderText('รหัสผ่านใหม่ (อย่างน้อย 6 ตัว)')).toBeTruthy();
  return request;
}

const fillNewPassword = (code: string, password: string, confirm = password) => {
  fireEvent.change(screen.getByPlaceholderText('••••••••'), { target: { value: code } });
  type('รหัสผ่านใหม่ (อย่างน้อย 6 ตัว)', password);
  type('ยืนยันรหัสผ่านใหม่', confirm);
};

describe('password reset', () => {
  it('asks for a code for the trimmed address and then offers the code stage', async () => {
    const request = await openResetCodeStage();
    expect(request).toHaveBeenCalledWith('mali@example.com');
    expect(screen.getByText('mali@example.com')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'ขอรหัสใหม่ (60s)' }).hasAttribute('disabled')).toBe(true);
  });

  it('a refused request keeps the e-mail stage with its text', async () => {
    actions({ requestPasswordReset: vi.fn(async () => fail('ขอรหัสบ่อยเกินไป รอสักครู่แล้วลองใหม่')) });
    render(<AccountPage />);
    fireEvent.click(screen.getByRole('button', { name: 'ลืมรหัสผ่าน?' }));
    type('อีเมล', 'mali@example.com');
    fireEvent.click(submitButton('ส่งรหัส'));
    expect((await screen.findByRole('alert')).textContent).toBe('ขอรหัสบ่อยเกินไป รอสักครู่แล้วลองใหม่');
    expect(screen.queryByPlaceholderText('ยืนยันรหัสผ่านใหม่')).toBeNull();
  });

  it.each([
    ['a short password', '12345', '12345', PASSWORD_TOO_SHORT],
    ['two different passwords', 'new-pass-1', 'new-pass-2', PASSWORDS_DIFFER],
  ])('%s is refused before anything is sent', async (_name, password, confirm, message) => {
    const verifyRecoveryOtp = vi.fn(async () => OK);
    actions({ verifyRecoveryOtp });
    await openResetCodeStage();
    fillNewPassword('123456', password, confirm);
    submitForm('ยืนยันรหัสผ่านใหม่');
    expect(screen.getByRole('alert').textContent).toBe(message);
    expect(verifyRecoveryOtp).not.toHaveBeenCalled();
  });

  it('the set button waits for six digits and six characters', async () => {
    await openResetCodeStage();
    fillNewPassword('12345', 'new-pass-1');
    expect(submitButton('ตั้งรหัสผ่านใหม่').hasAttribute('disabled')).toBe(true);
    fillNewPassword('123456', 'short');
    expect(submitButton('ตั้งรหัสผ่านใหม่').hasAttribute('disabled')).toBe(true);
    fillNewPassword('123456', 'new-pass-1');
    expect(submitButton('ตั้งรหัสผ่านใหม่').hasAttribute('disabled')).toBe(false);
  });

  it('a refused code shows its text and sets no password', async () => {
    const updatePassword = vi.fn(async () => OK);
    actions({ verifyRecoveryOtp: vi.fn(async () => fail('รหัสไม่ถูกต้องหรือหมดอายุ กดขอรหัสใหม่')), updatePassword });
    await openResetCodeStage();
    fillNewPassword('123456', 'new-pass-1');
    fireEvent.click(submitButton('ตั้งรหัสผ่านใหม่'));
    expect((await screen.findByRole('alert')).textContent).toBe('รหัสไม่ถูกต้องหรือหมดอายุ กดขอรหัสใหม่');
    expect(updatePassword).not.toHaveBeenCalled();
    expect(submitButton('ตั้งรหัสผ่านใหม่').hasAttribute('disabled')).toBe(false);
  });

  it('a failed password update stays on screen although the code signed the player in, and can be retried', async () => {
    // The code opens a session, as the real service does.
    const verifyRecoveryOtp = vi.fn(async () => {
      const s = storedSession('recovered', 'mali@example.com') as unknown as Session;
      useAuthStore.setState({ session: s, user: s.user });
      return OK;
    });
    const updatePassword = vi
      .fn<(p: string) => Promise<AuthResult>>()
      .mockResolvedValueOnce(fail('เกิดข้อผิดพลาด ลองใหม่อีกครั้ง'))
      .mockResolvedValueOnce(OK);
    actions({ verifyRecoveryOtp, updatePassword });
    await openResetCodeStage();
    fillNewPassword('123456', 'same-as-before');
    fireEvent.click(submitButton('ตั้งรหัสผ่านใหม่'));
    expect((await screen.findByRole('alert')).textContent).toBe('เกิดข้อผิดพลาด ลองใหม่อีกครั้ง');
    expect(screen.getByRole('heading', { name: 'รีเซ็ตรหัสผ่าน' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'ออกจากระบบ' })).toBeNull();

    // The used code is not sent again; only the password is.
    fillNewPassword('123456', 'a-new-one-2');
    fireEvent.click(submitButton('ตั้งรหัสผ่านใหม่'));
    await screen.findByRole('button', { name: 'ออกจากระบบ' });
    expect(verifyRecoveryOtp).toHaveBeenCalledTimes(1);
    expect(updatePassword.mock.calls).toEqual([['same-as-before'], ['a-new-one-2']]);
  });

  it('the code-stage resend asks again for the same address and restarts the countdown', async () => {
    vi.useFakeTimers();
    const request = vi.fn(async () => OK);
    await openResetCodeStage(request);
    for (let i = 0; i < 60; i++) act(() => vi.advanceTimersByTime(1000));
    fireEvent.click(screen.getByRole('button', { name: 'ขอรหัสใหม่' }));
    await flush();
    expect(request.mock.calls).toEqual([['mali@example.com'], ['mali@example.com']]);
    expect(screen.getByRole('button', { name: 'ขอรหัสใหม่ (60s)' })).toBeTruthy();
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('"back to sign-in" returns to the form', async () => {
    await openResetCodeStage();
    fireEvent.click(screen.getByRole('button', { name: '← กลับไปเข้าสู่ระบบ' }));
    expect(screen.getByPlaceholderText('รหัสผ่าน')).toBeTruthy();
  });
});

describe('resend links', () => {
  it.each([
    ['the sign-up code', 'resendOtp', openVerification],
    [
      'the reset code',
      'requestPasswordReset',
      async (): Promise<void> => void (await openResetCodeStage(vi.fn(async () => OK))),
    ],
  ] as const)('%s is asked for once while a request is in flight', async (_what, action, open) => {
    vi.useFakeTimers();
    await open();
    for (let i = 0; i < 60; i++) act(() => vi.advanceTimersByTime(1000));
    const pending = deferred<AuthResult>();
    const call = vi.fn(() => pending.promise);
    act(() => actions({ [action]: call }));
    const link = () => screen.getByRole('button', { name: 'ขอรหัสใหม่' });
    fireEvent.click(link());
    fireEvent.click(link());
    await flush();
    expect(link().hasAttribute('disabled')).toBe(true);
    fireEvent.click(link());
    expect(call).toHaveBeenCalledTimes(1);
    pending.resolve(fail('ขอรหัสบ่อยเกินไป รอสักครู่แล้วลองใหม่'));
    await flush();
    expect(link().hasAttribute('disabled')).toBe(false);
  });
});
