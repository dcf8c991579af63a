import { useState } from 'react';
import { Button } from '../components';
import { initialOf } from './initialOf';
import { useAuthStore } from './authStore';

export function SignedInView() {
  const user = useAuthStore((s) => s.user);
  const signOut = useAuthStore((s) => s.signOut);
  const [busy, setBusy] = useState(false);
  const email = user?.email ?? '';
  const confirmed = Boolean(user?.email_confirmed_at);

  const leave = async () => {
    setBusy(true);
    try {
      await signOut();
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex items-center gap-4">
      <span className="ol-grad flex h-14 w-14 shrink-0 items-center justify-center rounded-full font-display text-2xl font-semibold text-white">
        {initialOf(email, '?')}
      </span>
      <div className="min-w-0 flex-1">
        <div className="truncate text-[15px] font-medium text-ol-tx">{email}</div>
        {confirmed ? (
          <div className="text-xs text-ol-green">ยืนยันอีเมลแล้ว</div>
        ) : (
          <div className="text-xs text-amber-400">รอยืนยันอีเมล</div>
        )}
      </div>
      <Button variant="outline" onClick={() => void leave()} disabled={busy}>
        ออกจากระบบ
      </Button>
    </div>
  );
}
