import { useState, type FormEvent } from 'react';
import { cn } from '../../shared/cn';
import { Button, Input } from '../components';
import { isBackendConfigured } from '../core/backend';
import { useAuthStore } from './authStore';
import { ErrorBox, LinkButton } from './Notices';

export type FormMode = 'login' | 'signup';

export interface SignInFormProps {
  mode: FormMode;
  onMode(mode: FormMode): void;
  email: string;
  onEmail(email: string): void;
  error: string;
  onError(error: string): void;
  /** A sign-up that the service wants confirmed by a code sent to this address. */
  onNeedsVerification(email: string): void;
  onForgot(): void;
}

export function SignInForm({
  mode,
  onMode,
  email,
  onEmail,
  error,
  onError,
  onNeedsVerification,
  onForgot,
}: SignInFormProps) {
  const signIn = useAuthStore((s) => s.signIn);
  const signUp = useAuthStore((s) => s.signUp);
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const configured = isBackendConfigured();

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (busy || !configured) return;
    const address = email.trim();
    onError('');
    setBusy(true);
    try {
      if (mode === 'signup') {
        const r = await signUp(address, password);
        if (!r.ok) onError(r.message);
        else if (r.needsVerification) {
          setPassword('');
          onNeedsVerification(address);
        }
      } else {
        const r = await signIn(address, password);
        if (!r.ok) onError(r.message);
      }
    } finally {
      setBusy(false);
    }
  };

  const tab = (m: FormMode, label: string) => (
    <button
      type="button"
      role="tab"
      aria-selected={mode === m}
      onClick={() => {
        onMode(m);
        onError('');
      }}
      className={cn(
        'h-9 flex-1 rounded-lg text-sm transition-colors',
        mode === m ? 'bg-white/[0.08] text-ol-tx' : 'text-ol-tx2 hover:text-ol-tx',
      )}
    >
      {label}
    </button>
  );

  return (
    <form onSubmit={submit} className="flex flex-col gap-3">
      <div role="tablist" className="flex gap-1 rounded-xl border border-ol-line bg-black/30 p-1">
        {tab('login', 'เข้าสู่ระบบ')}
        {tab('signup', 'สมัครสมาชิก')}
      </div>
      <Input
        type="email"
        required
        value={email}
        onChange={(e) => onEmail(e.currentTarget.value)}
        placeholder="อีเมล"
        autoComplete="email"
      />
      <Input
        type="password"
        required
        value={password}
        onChange={(e) => setPassword(e.currentTarget.value)}
        placeholder={mode === 'login' ? 'รหัสผ่าน' : 'ตั้งรหัสผ่าน (อย่างน้อย 6 ตัว)'}
        autoComplete={mode === 'login' ? 'current-password' : 'new-password'}
      />
      {error && <ErrorBox>{error}</ErrorBox>}
      <Button type="submit" disabled={busy || !configured}>
        {busy ? 'กำลังดำเนินการ…' : mode === 'login' ? 'เข้าสู่ระบบ' : 'สมัครสมาชิก'}
      </Button>
      {mode === 'login' && (
        <div className="text-center">
          <LinkButton
            onClick={() => {
              onError('');
              onForgot();
            }}
          >
            ลืมรหัสผ่าน?
          </LinkButton>
        </div>
      )}
    </form>
  );
}
