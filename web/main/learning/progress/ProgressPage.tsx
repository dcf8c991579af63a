// The hub of learning: launchers for review, sentence practice and exercises, and where
// the learner's cards stand.
import { useEffect, useMemo, useState } from 'react';
import { LogIn, TrendingUp } from 'lucide-react';
import { cn } from '../../../shared/cn';
import { languageNameTh, SOURCE_LANGUAGES } from '../../../shared/languages';
import { Button, PageHeader, Section, StatCard } from '../../components';
import { PAGE, useAppStore } from '../../core/appStore';
import { useAuthStore } from '../../account/authStore';
import { hasLevels, levelDisplayName, levelWordCount } from '../common/gradedWordLists';
import { NoticePanel } from '../common/NoticePanel';
import { thaiCount } from '../common/practiceParts';
import { BUCKET_STYLE, BUCKETS, MIN_EXERCISE_CARDS, progressFigures } from './progress';
import { reviewQueue } from '../review/scheduler';
import { useVocabularyStore } from '../vocabulary/vocabularyStore';
import { useWordbankStore } from '../sentencePractice/wordbankStore';

const HEADER = 'ความคืบหน้า';

/** Opens a learning page for one language, or for all with null. */
export function launch(page: (typeof PAGE)['review' | 'sentencePractice' | 'exercises'], lang: string | null): void {
  const app = useAppStore.getState();
  app.setLearnLang(lang);
  app.setPage(page);
}

function Launcher({
  title,
  caption,
  figure,
  unit,
  button,
  disabled,
  onClick,
  testId,
}: {
  title: string;
  caption: string;
  figure: number;
  unit: string;
  button: string;
  disabled: boolean;
  onClick(): void;
  testId: string;
}) {
  return (
    <div data-testid={testId} className="flex flex-col rounded-2xl border border-ol-line bg-ol-panel2 p-5">
      <div className="font-display text-[15px] font-semibold text-ol-tx">{title}</div>
      <div className="mt-1 text-sm text-ol-tx2">
        {caption} <span className="font-semibold text-ol-tx">{thaiCount(figure)}</span>
        {unit}
      </div>
      <Button className="mt-4 self-start" size="sm" disabled={disabled} onClick={onClick}>
        {button}
      </Button>
    </div>
  );
}

const MINUTE_MS = 60_000;

/**
 * The current minute, renewed while the page is open: what is due and which day is
 * "today" change with the clock, not only with the cards.
 */
function useMinute(): number {
  const [minute, setMinute] = useState(() => Math.floor(Date.now() / MINUTE_MS) * MINUTE_MS);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const tick = () => {
      const now = Date.now();
      setMinute(Math.floor(now / MINUTE_MS) * MINUTE_MS);
      timer = setTimeout(tick, MINUTE_MS - (now % MINUTE_MS) + 5);
    };
    timer = setTimeout(tick, MINUTE_MS - (Date.now() % MINUTE_MS) + 5);
    return () => clearTimeout(timer);
  }, []);
  return minute;
}

function Forecast({ days }: { days: readonly number[] }) {
  const largest = Math.max(1, ...days);
  const week = days.reduce((a, b) => a + b, 0);
  return (
    <div className="rounded-2xl border border-ol-line bg-ol-panel2 p-5">
      <div data-testid="forecast-summary" className="text-sm text-ol-tx2">
        ทบทวนวันนี้ <span className="font-semibold text-ol-tx">{thaiCount(days[0])}</span> คำ · ใน 7 วัน{' '}
        <span className="font-semibold text-ol-tx">{thaiCount(week)}</span> คำ
      </div>
      <div className="mt-4 grid grid-cols-7 items-end gap-3">
        {days.map((n, i) => (
          <div key={i} data-testid="forecast-day" className="flex flex-col items-center gap-1.5">
            <span className="font-mono text-xs text-ol-tx">{n}</span>
            <div
              className="ol-grad w-full max-w-10 rounded-md"
              style={{ height: `${8 + (n / largest) * 56}px`, opacity: n === 0 ? 0.25 : 1 }}
            />
            <span className="text-[11px] text-ol-tx3">{i === 0 ? 'วันนี้' : `+${i}`}</span>
          </div>
        ))}
      </div>
    </div>
  );
}

export function ProgressPage() {
  const userId = useAuthStore((s) => s.session?.user.id ?? null);
  const cards = useVocabularyStore((s) => s.cards);
  const loading = useVocabularyStore((s) => s.loading);
  const levels = useVocabularyStore((s) => s.levels);
  const sentenceCount = useWordbankStore((s) => s.count);
  const countByLang = useWordbankStore((s) => s.countByLang);
  const [read, setRead] = useState(false);

  useEffect(() => {
    if (!userId) return;
    let live = true;
    void useWordbankStore.getState().fetchCount();
    void useVocabularyStore
      .getState()
      .fetch()
      .finally(() => live && setRead(true));
    return () => {
      live = false;
    };
  }, [userId]);

  const minute = useMinute();
  const figures = useMemo(() => {
    const now = new Date(minute);
    const f = progressFigures(cards, now);
    const due = reviewQueue(cards, null, now).length;
    const dueByLang = Object.fromEntries(f.languages.map((l) => [l, reviewQueue(cards, l, now).length]));
    return { ...f, due, dueByLang };
  }, [cards, minute]);

  const header = (subtitle: string) => <PageHeader title={HEADER} subtitle={subtitle} />;
  const signedOutSubtitle = 'ภาพรวมการเรียนรู้คำศัพท์จากการเล่น';

  if (!userId) {
    return (
      <div>
        {header(signedOutSubtitle)}
        <NoticePanel
          icon={TrendingUp}
          gradient
          testId="progress-signed-out"
          title="เข้าสู่ระบบเพื่อดูความคืบหน้า"
          text="ความคืบหน้าการเรียนคำนวณจากคำที่คุณเก็บไว้ ผูกกับบัญชีของคุณ"
        >
          <Button onClick={() => useAppStore.getState().setPage('account')}>
            <LogIn className="h-4 w-4" />
            ไปที่หน้าบัญชี
          </Button>
        </NoticePanel>
      </div>
    );
  }
  if (cards.length === 0 && (loading || !read)) {
    return (
      <div data-testid="progress-loading">
        {header(signedOutSubtitle)}
        {[0, 1, 2].map((i) => (
          <div key={i} className="mb-4 h-28 animate-pulse rounded-2xl border border-ol-line bg-ol-panel2" />
        ))}
      </div>
    );
  }
  if (cards.length === 0) {
    return (
      <div>
        {header(signedOutSubtitle)}
        <div
          data-testid="progress-empty"
          className="flex flex-col items-center rounded-2xl border border-dashed border-ol-line2 px-6 py-12 text-center"
        >
          <h2 className="font-display text-lg font-semibold text-ol-tx">ยังไม่มีความคืบหน้า</h2>
          <p className="mt-1.5 max-w-md text-sm text-ol-tx2">
            เปิดจับคำอัตโนมัติแล้วเริ่มแปล คำที่เจอจะถูกเก็บและเริ่มนับความคืบหน้าให้เอง
          </p>
          <Button className="mt-5" onClick={() => useAppStore.getState().setPage(PAGE.vocabulary)}>
            ไปที่คลังคำศัพท์
          </Button>
        </div>
      </div>
    );
  }

  const { buckets, byLang, languages, forecast, saved, exerciseReady, due, dueByLang } = figures;
  const known = buckets.known;
  const total = cards.length;

  return (
    <div data-testid="progress-page">
      {header('คำที่เก็บได้ → เรียน → จำได้ → จอโล่งขึ้น')}

      <Section title="เรียนรู้">
        <div className="grid gap-3 md:grid-cols-3">
          <Launcher
            testId="launch-review"
            title="ทบทวนคำ"
            caption="ถึงกำหนด"
            figure={due}
            unit=" คำ"
            button="ทบทวน"
            disabled={due === 0}
            onClick={() => launch(PAGE.review, null)}
          />
          <Launcher
            testId="launch-sentences"
            title="ฝึกประโยค"
            caption="พร้อมฝึก"
            figure={sentenceCount}
            unit=" ประโยค"
            button="เริ่มฝึก"
            disabled={sentenceCount === 0}
            onClick={() => launch(PAGE.sentencePractice, null)}
          />
          <Launcher
            testId="launch-exercises"
            title="แบบฝึกหัด"
            caption="พร้อมทำ"
            figure={exerciseReady}
            unit=" คำ"
            button="เริ่ม"
            disabled={exerciseReady < MIN_EXERCISE_CARDS}
            onClick={() => launch(PAGE.exercises, null)}
          />
        </div>
      </Section>

      <div data-testid="known-card" className="mb-6 rounded-3xl border border-ol-line bg-ol-panel2 px-7 py-6">
        <div className="text-xs font-medium uppercase tracking-wider text-ol-tx3">จำได้แล้ว</div>
        <div className="mt-1 flex flex-wrap items-baseline gap-x-3">
          <span className="ol-text-grad font-display text-6xl font-semibold">{thaiCount(known)}</span>
          <span className="text-sm text-ol-tx2">คำ จาก {thaiCount(total)} คำที่เก็บ</span>
        </div>
        {languages.length > 0 && (
          <div className="mt-4 flex flex-wrap gap-x-6 gap-y-1 text-sm text-ol-tx2">
            {languages.map((l) => (
              <span key={l}>
                {languageNameTh(l)} <span className="font-semibold text-ol-tx">{thaiCount(byLang[l].known)}</span>
              </span>
            ))}
          </div>
        )}
      </div>

      <Section title="เส้นทางการเรียน">
        <div className="rounded-2xl border border-ol-line bg-ol-panel2 p-5">
          <div data-testid="bucket-bar" className="flex h-3 overflow-hidden rounded-full bg-white/[0.04]">
            {BUCKETS.filter((b) => buckets[b] > 0).map((b) => (
              <div
                key={b}
                data-bucket={b}
                title={`${thaiCount(buckets[b])} คำ`}
                style={{ width: `${(buckets[b] / total) * 100}%`, background: BUCKET_STYLE[b].color }}
              />
            ))}
          </div>
          <div className="mt-4 flex flex-wrap gap-x-6 gap-y-2">
            {BUCKETS.map((b) => (
              <span key={b} data-testid={`bucket-${b}`} className="flex items-center gap-2 text-sm text-ol-tx2">
                <span className="h-3 w-3 rounded-[3px]" style={{ background: BUCKET_STYLE[b].color }} />
                {BUCKET_STYLE[b].label}
                <span className="font-semibold text-ol-tx">{thaiCount(buckets[b])}</span>
              </span>
            ))}
          </div>
        </div>
      </Section>

      {languages.length > 0 && (
        <Section title="แยกตามภาษา">
          <div className="grid gap-3 md:grid-cols-2">
            {languages.map((l) => {
              const sentences = countByLang[l] ?? 0;
              return (
                <div
                  key={l}
                  data-testid={`lang-card-${l}`}
                  className="rounded-2xl border border-ol-line bg-ol-panel2 p-5"
                >
                  <div className="text-sm font-medium text-ol-tx2">{languageNameTh(l)}</div>
                  <div className="mt-1 flex items-baseline gap-2">
                    <span className="font-display text-3xl font-semibold text-ol-tx">{thaiCount(byLang[l].known)}</span>
                    <span className="text-sm text-ol-tx2">/ {thaiCount(byLang[l].total)} คำ</span>
                  </div>
                  <div className="mt-0.5 text-xs text-ol-tx3">กำลังเรียน {thaiCount(byLang[l].learning)}</div>
                  <div className="mt-4 flex gap-2">
                    <Button
                      size="sm"
                      variant="secondary"
                      disabled={dueByLang[l] === 0}
                      onClick={() => launch(PAGE.review, l)}
                    >
                      ทบทวน {dueByLang[l]}
                    </Button>
                    <Button
                      size="sm"
                      variant="secondary"
                      disabled={sentences === 0}
                      onClick={() => launch(PAGE.sentencePractice, l)}
                    >
                      ฝึก {sentences}
                    </Button>
                  </div>
                </div>
              );
            })}
          </div>
        </Section>
      )}

      <Section
        title="ระดับภาษา"
        action={
          <button
            type="button"
            className="text-sm text-ol-indigo-l hover:text-ol-tx"
            onClick={() => useAppStore.getState().setPage('settings')}
          >
            ตั้งระดับภาษา →
          </button>
        }
      >
        <div
          data-testid="levels"
          className="grid gap-2 rounded-2xl border border-ol-line bg-ol-panel2 p-5 text-sm sm:grid-cols-2"
        >
          {SOURCE_LANGUAGES.map((l) => {
            const level = Object.prototype.hasOwnProperty.call(levels, l) ? levels[l] : null;
            return (
              <div key={l} data-testid={`level-${l}`} className="text-ol-tx2">
                {languageNameTh(l)}:{' '}
                {level && hasLevels(l) ? (
                  <span className="text-ol-tx">
                    {levelDisplayName(level)} · พื้นฐาน ~{thaiCount(levelWordCount(l, level))} คำ
                  </span>
                ) : (
                  <span className="text-ol-tx3">ยังไม่ตั้งระดับ</span>
                )}
              </div>
            );
          })}
        </div>
      </Section>

      <Section title="ตารางทบทวน">
        <Forecast days={forecast} />
      </Section>

      <Section title="ผลของการเรียน">
        <div className="grid gap-3 sm:grid-cols-2">
          <StatCard
            label="คำที่ระบบหยุดแปลให้แล้ว"
            value={thaiCount(known)}
            accent
            hint="ยิ่งรู้มาก จอยิ่งโล่ง คำเหล่านี้จะไม่ถูกแปลซ้ำอีก"
          />
          <StatCard
            label="ประหยัดการแปลไปแล้ว"
            value={`~${thaiCount(saved)}`}
            hint="ครั้งที่เจอคำที่จำได้แล้วซ้ำ โดยไม่ต้องเรียก AI แปลใหม่"
          />
        </div>
        <p className="mt-3 text-sm text-ol-tx2">เล่นไปเรื่อยๆ คำที่รู้จะถูกซ่อนจากการแปลอัตโนมัติ เหมือนค่อยๆ อ่านออกเอง</p>
        {buckets.suspended > 0 && (
          <p data-testid="suspended-note" className={cn('mt-2 text-sm text-amber-300/90')}>
            มี {thaiCount(buckets.suspended)} คำที่พักไว้ (ตอบผิดบ่อย) ยังไม่ถือว่ารู้ ยังแปลให้อยู่
          </p>
        )}
      </Section>
    </div>
  );
}
