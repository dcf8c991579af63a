// A build without a publishable key: no backend client at all.
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { createFakeHost } from '../../shared/testing/fakeHost';

vi.stubEnv('VITE_ORLU_PUBLISHABLE_KEY', '');

let backend: typeof import('../core/backend');
let auth: typeof import('./authStore');
let page: typeof import('./AccountPage');

beforeAll(async () => {
  backend = await import('../core/backend');
  auth = await import('./authStore');
  page = await import('./AccountPage');
});

describe('without a configured backend', () => {
  it('has no client and answers every account action with the not-configured text', async () => {
    expect(backend.supabase).toBeNull();
    expect(backend.isBackendConfigured()).toBe(false);
    const s = auth.useAuthStore.getState();
    await s.init();
    expect(auth.useAuthStore.getState().ready).toBe(true);
    for (const r of [
      await s.signIn('a@b.co', 'secret-1'),
      await s.signUp('a@b.co', 'secret-1'),
      await s.requestPasswordReset('a@b.co'),
    ]) {
      expect(r).toEqual({ ok: false, message: 'ยังไม่ได้ตั้งค่าระบบบัญชี (ขาดคีย์ Supabase)' });
    }
    expect(await backend.currentAccessToken()).toBeNull();
  });

  it('the account page explains it and keeps the submit buttons disabled', async () => {
    createFakeHost({ label: 'main' });
    await auth.useAuthStore.getState().init();
    render(<page.AccountPage />);
    expect(screen.getByText(/ไม่ได้ใส่คีย์ไคลเอนต์ของระบบบัญชี/)).toBeTruthy();
    const submit = () => screen.getAllByRole('button').find((b) => b.getAttribute('type') === 'submit')!;
    expect(submit().hasAttribute('disabled')).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'ลืมรหัสผ่าน?' }));
    expect(submit().textContent).toBe('ส่งรหัส');
    expect(submit().hasAttribute('disabled')).toBe(true);
  });
});
