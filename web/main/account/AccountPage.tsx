import { useState } from 'react';
import { InfoNote, PageHeader } from '../components';
import { isBackendConfigured } from '../core/backend';
import { useAuthStore } from './authStore';
import { ResetView } from './ResetView';
import { SignedInView } from './SignedInView';
import { SignInForm, type FormMode } from './SignInForm';
import { VerifyView } from './VerifyView';

function SignedOutViews({ holdSignedInView }: { holdSignedInView(hold: boolean): void }) {
  const [mode, setMode] = useState<FormMode>('login');
  const [email, setEmail] = useState('');
  const [error, setError] = useState('');
  const [verifyEmail, setVerifyEmail] = useState<string | null>(null);
  const [resetOpen, setResetOpen] = useState(false);

  const backToForm = () => {
    setError('');
    setVerifyEmail(null);
    setResetOpen(false);
  };

  if (verifyEmail !== null) return <VerifyView email={verifyEmail} onBack={backToForm} />;
  if (resetOpen) return <ResetView onBack={backToForm} holdSignedInView={holdSignedInView} />;
  return (
    <SignInForm
      mode={mode}
      onMode={setMode}
      email={email}
      onEmail={setEmail}
      error={error}
      onError={setError}
      onNeedsVerification={setVerifyEmail}
      onForgot={() => setResetOpen(true)}
    />
  );
}

export function AccountPage() {
  const ready = useAuthStore((s) => s.ready);
  const session = useAuthStore((s) => s.session);
  const [held, setHeld] = useState(false);
  const configured = isBackendConfigured();

  return (
    <div>
      <PageHeader title="บัญชี" />
      {!configured && (
        <InfoNote>
          โปรแกรมรุ่นนี้ไม่ได้ใส่คีย์ไคลเอนต์ของระบบบัญชี (Supabase) มาในการตั้งค่าตอนสร้างโปรแกรม การเข้าสู่ระบบจะใช้ไม่ได้จนกว่าจะตั้งค่าคีย์นี้
        </InfoNote>
      )}
      <div className="max-w-md rounded-2xl border border-ol-line bg-ol-panel p-6">
        {!ready ? (
          <div className="py-6 text-center text-sm text-ol-tx2">กำลังโหลด…</div>
        ) : session && !held ? (
          <SignedInView />
        ) : (
          // One element in one place for both branches' "signed out" side, so the reset
          // view keeps its state while it holds the signed-in view back.
          <SignedOutViews holdSignedInView={setHeld} />
        )}
      </div>
    </div>
  );
}
