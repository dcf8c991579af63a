import type { ComponentType } from 'react';
import { BookText, History, House, MonitorPlay, Search, SlidersHorizontal, TrendingUp } from 'lucide-react';
import { cn } from '../../shared/cn';
import { onWindows } from '../../shared/desktop';
import { initialOf } from '../account/initialOf';
import { PAGE, useAppStore, type PageId } from '../core/appStore';
import { useAuthStore } from '../account/authStore';
import { useVocabularyStore } from '../learning/vocabulary/vocabularyStore';

interface SidebarEntry {
  id: PageId;
  label: string;
  icon: ComponentType<{ className?: string }>;
}

export const SIDEBAR_ENTRIES: readonly SidebarEntry[] = [
  { id: 'home', label: 'หน้าหลัก', icon: House },
  { id: 'overlay', label: 'โอเวอร์เลย์', icon: MonitorPlay },
  { id: 'history', label: 'ประวัติการแปล', icon: History },
  { id: PAGE.vocabulary, label: 'คลังคำศัพท์', icon: BookText },
  { id: 'progress', label: 'ความคืบหน้า', icon: TrendingUp },
  { id: 'settings', label: 'ตั้งค่า', icon: SlidersHorizontal },
];

export function Sidebar() {
  const page = useAppStore((s) => s.page);
  const setPage = useAppStore((s) => s.setPage);
  const email = useAuthStore((s) => s.user?.email ?? null);
  const signedIn = useAuthStore((s) => s.session !== null);
  const cardCount = useVocabularyStore((s) => s.cards.length);

  return (
    <nav className="flex w-[232px] shrink-0 flex-col border-r border-ol-line bg-ol-bg px-3 py-4">
      <div className="px-3 pb-2 text-[11px] font-medium uppercase tracking-wider text-ol-tx3">เมนู</div>
      <ul className="flex flex-col gap-0.5">
        {SIDEBAR_ENTRIES.map(({ id, label, icon: Icon }) => {
          const active = page === id;
          return (
            <li key={id}>
              <button
                type="button"
                onClick={() => setPage(id)}
                aria-current={active ? 'page' : undefined}
                className={cn(
                  'relative flex h-10 w-full items-center gap-3 rounded-xl px-3 text-sm transition-colors',
                  active ? 'bg-white/[0.06] text-ol-tx' : 'text-ol-tx2 hover:bg-white/[0.04] hover:text-ol-tx',
                )}
              >
                {active && <span aria-hidden className="ol-grad absolute left-0 top-2.5 h-5 w-[3px] rounded-r-full" />}
                <Icon className={cn('h-[18px] w-[18px] shrink-0', active ? 'text-ol-indigo-l' : 'text-ol-tx3')} />
                <span className="flex-1 truncate text-left">{label}</span>
                {id === PAGE.vocabulary && cardCount > 0 && (
                  <span
                    data-testid="card-count"
                    className="rounded-md bg-white/[0.06] px-1.5 font-mono text-[11px] text-ol-tx2"
                  >
                    {cardCount}
                  </span>
                )}
              </button>
            </li>
          );
        })}
      </ul>

      <div className="mt-auto flex flex-col gap-2">
        <button
          type="button"
          className="flex h-9 items-center gap-2 rounded-xl border border-ol-line px-3 text-xs text-ol-tx3"
        >
          <Search className="h-3.5 w-3.5" aria-hidden />
          <span className="flex-1 text-left">ค้นหาคำสั่ง</span>
          <kbd className="font-mono text-[10px]">{onWindows() ? '⌘K' : 'Ctrl+K'}</kbd>
        </button>
        <button
          type="button"
          onClick={() => setPage('account')}
          aria-current={page === 'account' ? 'page' : undefined}
          className={cn(
            'flex items-center gap-3 rounded-xl px-2.5 py-2 text-left transition-colors',
            page === 'account' ? 'bg-white/[0.07]' : 'hover:bg-white/[0.04]',
          )}
        >
          <span
            data-testid="account-avatar"
            className="ol-grad flex h-8 w-8 shrink-0 items-center justify-center rounded-full font-display text-sm font-semibold text-white"
          >
            {signedIn ? initialOf(email, 'G') : 'G'}
          </span>
          <span className="min-w-0 flex-1">
            <span className="block truncate text-[13px] text-ol-tx">{signedIn && email ? email : 'บัญชี'}</span>
            {!signedIn && <span className="block truncate text-[11px] text-ol-tx3">ยังไม่ได้เข้าสู่ระบบ</span>}
          </span>
        </button>
      </div>
    </nav>
  );
}
