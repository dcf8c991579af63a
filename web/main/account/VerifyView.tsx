import { useState, type FormEvent } from 'react';
import { Button } from '../components';
import { useAuthStore } from './authStore';
import { CODE_MIN_DIGITS, CodeInput } from './CodeInput';
import { ErrorBox, LinkButton, SuccessBox } from './Notices';
import { RESEND_SECONDS, resendLabel, useCountdown } from './useCountdown';
import { useInFlight } from '../core/useInFlight';

export function VerifyView({ email, onBack }: { email: string; onBack(): void }) {
  const verifyOtp = useAuthStore((s) => s.verifyOtp);
  const resendOtp = useAuthStore((s) => s.resendOtp);
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  const [left, restart] = useCountdown(RESEND_SECONDS);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (busy || code.length < CODE_MIN_DIGITS) return;
    setError('');
    setBusy(true);
    try {
      const r = await verifyOtp(email, code);
      if (!r.ok) setError(r.message);
    } finally {
      setBusy(false);
    }
  };

  const [resend, resending] = useInFlight(async () => {
    setError('');
    setNotice('');
    const r = await resendOtp(email);
    if (!r.ok) {
      setError(r.message);
      return;
    }
    setNotice('ส่งรหัสใหม่ไปที่อีเมลแล้ว');
    restart(RESEND_SECONDS);
  });

  return (
    <form onSubmit={submit} className="flex flex-col gap-3">
      <h2 className="font-display text-lg font-semibold text-ol-tx">ยืนยันอีเมล</h2>
      <p className="text-[13px] text-ol-tx2">
        เราส่งรหัส 6–8 หลักไปที่ <span className="font-medium text-ol-tx">{email}</span> กรอกรหัสด้านล่างเพื่อยืนยัน
      </p>
      <CodeInput value={code} onChange={setCode} />
      {error && <ErrorBox>{error}</ErrorBox>}
      {notice && <SuccessBox>{notice}</SuccessBox>}
      <Button type="submit" disabled={busy || code.length < CODE_MIN_DIGITS}>
        {busy ? 'กำลังยืนยัน…' : 'ยืนยัน'}
      </Button>
      <div className="flex items-center justify-between">
        <LinkButton onClick={onBack}>← เปลี่ยนอีเมล</LinkButton>
        <LinkButton onClick={() => void resend()} disabled={left > 0 || resending}>
          {resendLabel(left)}
        </LinkButton>
      </div>
    </form>
  );
}
