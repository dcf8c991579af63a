import { useState, type FormEvent } from 'react';
import { Button, Input } from '../components';
import { isBackendConfigured } from '../core/backend';
import { useAuthStore } from './authStore';
import { CODE_MIN_DIGITS, CodeInput } from './CodeInput';
import { ErrorBox, LinkButton } from './Notices';
import { RESEND_SECONDS, resendLabel, useCountdown } from './useCountdown';
import { useInFlight } from '../core/useInFlight';

export const PASSWORD_MIN_LENGTH = 6;
export const PASSWORD_TOO_SHORT = 'รหัสผ่านสั้นเกินไป (อย่างน้อย 6 ตัวอักษร)';
export const PASSWORDS_DIFFER = 'รหัสผ่านทั้งสองช่องไม่ตรงกัน';

export interface ResetViewProps {
  onBack(): void;
  /**
   * The recovery code signs the player in before the new password is set. While this
   * is held the page keeps showing this view instead of the signed-in view, so a failed
   * password update stays on screen and can be tried again.
   */
  holdSignedInView(hold: boolean): void;
}

export function ResetView({ onBack, holdSignedInView }: ResetViewProps) {
  const requestPasswordReset = useAuthStore((s) => s.requestPasswordReset);
  const verifyRecoveryOtp = useAuthStore((s) => s.verifyRecoveryOtp);
  const updatePassword = useAuthStore((s) => s.updatePassword);
  const configured = isBackendConfigured();

  const [stage, setStage] = useState<'email' | 'code'>('email');
  const [email, setEmail] = useState('');
  const [code, setCode] = useState('');
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  // Set once the code was accepted: it cannot be used twice, and the player is signed in.
  const [verified, setVerified] = useState(false);
  const [left, restart] = useCountdown(0);
  const address = email.trim();

  const sendCode = async (e: FormEvent) => {
    e.preventDefault();
    if (busy || !configured || !address) return;
    setError('');
    setBusy(true);
    try {
      const r = await requestPasswordReset(address);
      if (!r.ok) setError(r.message);
      else {
        setStage('code');
        restart(RESEND_SECONDS);
      }
    } finally {
      setBusy(false);
    }
  };

  const [resend, resending] = useInFlight(async () => {
    setError('');
    const r = await requestPasswordReset(address);
    if (!r.ok) setError(r.message);
    else restart(RESEND_SECONDS);
  });

  const setNewPassword = async (e: FormEvent) => {
    e.preventDefault();
    if (busy || code.length < CODE_MIN_DIGITS) return;
    if (password.length < PASSWORD_MIN_LENGTH) {
      setError(PASSWORD_TOO_SHORT);
      return;
    }
    if (password !== confirm) {
      setError(PASSWORDS_DIFFER);
      return;
    }
    setError('');
    setBusy(true);
    holdSignedInView(true);
    if (!verified) {
      const v = await verifyRecoveryOtp(address, code);
      if (!v.ok) {
        setError(v.message);
        setBusy(false);
        holdSignedInView(false);
        return;
      }
      setVerified(true);
    }
    const u = await updatePassword(password);
    if (!u.ok) {
      setError(u.message);
      setBusy(false);
      return;
    }
    // Done: the session the code opened now shows as the signed-in view.
    holdSignedInView(false);
  };

  const back = () => {
    holdSignedInView(false);
    setError('');
    onBack();
  };

  return (
    <div className="flex flex-col gap-3">
      <h2 className="font-display text-lg font-semibold text-ol-tx">รีเซ็ตรหัสผ่าน</h2>
      {stage === 'email' ? (
        <form onSubmit={sendCode} className="flex flex-col gap-3">
          <p className="text-[13px] text-ol-tx2">กรอกอีเมลของคุณ เราจะส่งรหัส 6 หลักไปให้เพื่อตั้งรหัสผ่านใหม่</p>
          <Input
            type="email"
            required
            autoFocus
            value={email}
            onChange={(e) => setEmail(e.currentTarget.value)}
            placeholder="อีเมล"
            autoComplete="email"
          />
          {error && <ErrorBox>{error}</ErrorBox>}
          <Button type="submit" disabled={busy || !configured}>
            {busy ? 'กำลังส่งรหัส…' : 'ส่งรหัส'}
          </Button>
        </form>
      ) : (
        <form onSubmit={setNewPassword} className="flex flex-col gap-3">
          <p className="text-[13px] text-ol-tx2">
            ถ้าอีเมลนี้มีบัญชีอยู่ เราได้ส่งรหัสไปที่ <span className="font-medium text-ol-tx">{address}</span> แล้ว
            กรอกรหัสและตั้งรหัสผ่านใหม่
          </p>
          <CodeInput value={code} onChange={setCode} />
          <Input
            type="password"
            value={password}
            onChange={(e) => setPassword(e.currentTarget.value)}
            placeholder="รหัสผ่านใหม่ (อย่างน้อย 6 ตัว)"
            autoComplete="new-password"
          />
          <Input
            type="password"
            value={confirm}
            onChange={(e) => setConfirm(e.currentTarget.value)}
            placeholder="ยืนยันรหัสผ่านใหม่"
            autoComplete="new-password"
          />
          {error && <ErrorBox>{error}</ErrorBox>}
          <Button
            type="submit"
            disabled={busy || code.length < CODE_MIN_DIGITS || password.length < PASSWORD_MIN_LENGTH}
          >
            {busy ? 'กำลังตั้งรหัสผ่าน…' : 'ตั้งรหัสผ่านใหม่'}
          </Button>
          <div className="text-right">
            <LinkButton onClick={() => void resend()} disabled={left > 0 || resending}>
              {resendLabel(left)}
            </LinkButton>
          </div>
        </form>
      )}
      <div>
        <LinkButton onClick={back}>← กลับไปเข้าสู่ระบบ</LinkButton>
      </div>
    </div>
  );
}
