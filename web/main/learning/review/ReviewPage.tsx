import { useCallback, useEffect, useRef, useState } from 'react';
import { Brain, CircleCheck, LogIn } from 'lucide-react';
import { cn } from '../../../shared/cn';
import { fontForLanguage, languageNameTh } from '../../../shared/languages';
import { Button, PageHeader, type ButtonVariant } from '../../components';
import { useAppStore } from '../../core/appStore';
import { useAuthStore } from '../../account/authStore';
import { isKnownCard } from '../common/knownWords';
import { needsEnrichment } from '../vocabulary/enrichment';
import { NoticePanel } from '../common/NoticePanel';
import { Rating, reviewQueue, type ReviewRating } from './scheduler';
import { useVocabularyStore } from '../vocabulary/vocabularyStore';
import type { WordCard } from '../common/types';

export const GRADE_BUTTONS: readonly { rating: ReviewRating; label: string; key: string; variant: ButtonVariant }[] = [
  { rating: Rating.Again, label: 'ลืม', key: '1', variant: 'secondary' },
  { rating: Rating.Hard, label: 'ยาก', key: '2', variant: 'secondary' },
  { rating: Rating.Good, label: 'จำได้', key: '3', variant: 'default' },
  { rating: Rating.Easy, label: 'ง่าย', key: '4', variant: 'secondary' },
];

const LOADING_MEANING = 'กำลังโหลดความหมาย…';

// Keys typed into a field (a dialog over the page, a search box) are the player's text,
// not answers to the card.
function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return (
    target.isContentEditable ||
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    target instanceof HTMLSelectElement
  );
}

interface Run {
  ids: string[];
  position: number;
  revealed: boolean;
  reviewed: number;
  remembered: number;
  again: number;
}

function CardView({
  card,
  run,
  enriching,
  onReveal,
  onGrade,
}: {
  card: WordCard;
  run: Run;
  enriching: boolean;
  onReveal(): void;
  onGrade(rating: ReviewRating): void;
}) {
  const font = fontForLanguage(card.lang);
  const total = run.ids.length;
  const meaning = card.meaning ?? (enriching ? LOADING_MEANING : 'ยังไม่มีความหมาย');
  return (
    <div data-testid="review-card">
      <div className="mb-4 flex items-center gap-3">
        <div className="h-1.5 flex-1 overflow-hidden rounded-full bg-white/[0.06]">
          <div
            className="ol-grad h-full rounded-full transition-[width] duration-300"
            style={{ width: `${(run.position / total) * 100}%` }}
          />
        </div>
        <span data-testid="review-progress" className="font-mono text-xs text-ol-tx2">
          {run.position + 1}/{total}
        </span>
      </div>
      <div className="rounded-3xl border border-ol-line bg-ol-panel2 px-8 py-10 text-center">
        <div className="text-xs font-medium uppercase text-ol-tx2">{languageNameTh(card.lang)}</div>
        <div
          lang={font.lang}
          style={{ fontFamily: font.font, lineHeight: font.lineHeight }}
          className="mt-3 text-5xl font-semibold text-ol-tx"
        >
          {card.term}
        </div>
        {!run.revealed ? (
          <Button size="lg" className="mt-10 min-w-[14rem]" onClick={onReveal}>
            เผยเฉลย <span className="font-mono text-xs font-normal opacity-75">(Space)</span>
          </Button>
        ) : (
          <div data-testid="review-answer" className="mt-6">
            {card.reading && <div className="text-lg text-ol-indigo-l">{card.reading}</div>}
            <div className={cn('mt-1 text-xl', card.meaning ? 'text-ol-tx' : 'text-ol-tx3')}>{meaning}</div>
            {card.context && (
              <div className="mx-auto mt-6 max-w-xl rounded-2xl border border-ol-line bg-black/20 px-5 py-4 text-left">
                <div className="mb-1 text-[11px] text-ol-tx3">ในประโยค</div>
                <div lang={font.lang} style={{ fontFamily: font.font }} className="text-[15px] text-ol-tx">
                  {card.context}
                </div>
                {card.context_translation && <div className="mt-1 text-sm text-ol-tx2">{card.context_translation}</div>}
              </div>
            )}
            <div className="mt-8 grid grid-cols-4 gap-2">
              {GRADE_BUTTONS.map((b) => (
                <Button
                  key={b.rating}
                  variant={b.variant}
                  className="h-auto flex-col gap-0.5 py-2.5"
                  onClick={() => onGrade(b.rating)}
                >
                  <span>{b.label}</span>
                  <kbd className="font-mono text-[10px] font-normal opacity-70">{b.key}</kbd>
                </Button>
              ))}
            </div>
          </div>
        )}
      </div>
    </div>
  );
}

export function ReviewPage() {
  const userId = useAuthStore((s) => s.session?.user.id ?? null);
  const learnLang = useAppStore((s) => s.learnLang);
  const cards = useVocabularyStore((s) => s.cards);
  const [run, setRun] = useState<Run | null>(null);
  const [enriching, setEnriching] = useState(false);
  const loads = useRef(0);
  const mounted = useRef(true);

  const load = useCallback(async () => {
    const ticket = ++loads.current;
    setRun(null);
    const store = useVocabularyStore.getState();
    await store.fetch();
    if (ticket !== loads.current || !mounted.current) return;
    const queue = reviewQueue(useVocabularyStore.getState().cards, learnLang, new Date());
    setRun({ ids: queue.map((c) => c.id), position: 0, revealed: false, reviewed: 0, remembered: 0, again: 0 });
    const missing = queue.filter(needsEnrichment);
    if (missing.length > 0) {
      setEnriching(true);
      void store
        .enrichCards(missing, undefined, () => !mounted.current || ticket !== loads.current)
        .finally(() => {
          if (ticket === loads.current && mounted.current) setEnriching(false);
        });
    } else {
      setEnriching(false);
    }
  }, [learnLang]);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    if (userId) void load();
    else setRun(null);
  }, [userId, load]);

  const byId = run && run.position < run.ids.length ? cards.find((c) => c.id === run.ids[run.position]) : undefined;
  const missingCard = run !== null && run.position < run.ids.length && byId === undefined;

  // A card deleted meanwhile is passed over rather than ending the run.
  useEffect(() => {
    if (missingCard) setRun((r) => (r ? { ...r, position: r.position + 1, revealed: false } : r));
  }, [missingCard]);

  const reveal = useCallback(() => setRun((r) => (r ? { ...r, revealed: true } : r)), []);

  const grade = useCallback(
    (rating: ReviewRating) => {
      if (!run || !byId) return;
      void useVocabularyStore.getState().grade(byId.id, rating);
      const remembered = rating === Rating.Good || rating === Rating.Easy;
      setRun({
        ...run,
        position: run.position + 1,
        revealed: false,
        reviewed: run.reviewed + 1,
        remembered: run.remembered + (remembered ? 1 : 0),
        again: run.again + (remembered ? 0 : 1),
      });
    },
    [run, byId],
  );

  useEffect(() => {
    if (!run || !byId) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.altKey || e.ctrlKey || e.metaKey || isTyping(e.target)) return;
      if (!run.revealed) {
        if (e.code !== 'Space' && e.code !== 'Enter') return;
        e.preventDefault();
        e.stopPropagation();
        reveal();
        return;
      }
      // By the key's place, not its character: the Thai layout types ๅ / - ภ on the digit row.
      const button = GRADE_BUTTONS.find((b) => e.code === `Digit${b.key}` || e.code === `Numpad${b.key}`);
      if (!button) return;
      e.preventDefault();
      e.stopPropagation();
      // A held key would grade one card after the other.
      if (!e.repeat) grade(button.rating);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [run, byId, reveal, grade]);

  const subtitle = learnLang ? `เฉพาะภาษา${languageNameTh(learnLang)}` : 'จำคำใหม่ให้ติดระยะยาว';
  const toProgress = () => useAppStore.getState().setPage('progress');

  let body;
  if (!userId) {
    body = (
      <NoticePanel icon={LogIn} testId="review-signed-out" title="เข้าสู่ระบบก่อน" text="ลงชื่อเข้าใช้เพื่อทบทวนคำที่เก็บไว้">
        <Button onClick={() => useAppStore.getState().setPage('account')}>ไปที่บัญชี</Button>
      </NoticePanel>
    );
  } else if (!run) {
    body = (
      <div data-testid="review-loading" className="h-80 animate-pulse rounded-3xl border border-ol-line bg-ol-panel2" />
    );
  } else if (run.ids.length === 0) {
    body = (
      <NoticePanel
        icon={Brain}
        testId="review-empty"
        title="ยังไม่มีคำให้ทบทวน"
        text="แปลข้อความต่อไป คำใหม่ที่เจอจะถูกเก็บเข้าคลัง แล้วกลับมาทบทวนที่นี่"
      >
        <Button variant="secondary" onClick={toProgress}>
          กลับ
        </Button>
      </NoticePanel>
    );
  } else if (byId) {
    body = <CardView card={byId} run={run} enriching={enriching} onReveal={reveal} onGrade={grade} />;
  } else if (run.position >= run.ids.length) {
    const known = cards.reduce((n, c) => (isKnownCard(c) ? n + 1 : n), 0);
    body = (
      <NoticePanel
        icon={CircleCheck}
        gradient
        testId="review-done"
        title="ทบทวนจบแล้ว!"
        text={
          <>
            ทบทวนแล้ว {run.reviewed} คำ · จำได้ {run.remembered} · ทบทวนต่อ {run.again}
            <span className="mt-1 block text-ol-green">รู้แล้วในคลังตอนนี้ {known.toLocaleString('th-TH')} คำ</span>
          </>
        }
      >
        <Button onClick={() => void load()}>ทบทวนอีก</Button>
        <Button variant="secondary" onClick={toProgress}>
          กลับ
        </Button>
      </NoticePanel>
    );
  } else {
    body = (
      <div data-testid="review-loading" className="h-80 animate-pulse rounded-3xl border border-ol-line bg-ol-panel2" />
    );
  }

  return (
    <div>
      <PageHeader title="ทบทวนคำ" subtitle={subtitle} />
      {body}
    </div>
  );
}
