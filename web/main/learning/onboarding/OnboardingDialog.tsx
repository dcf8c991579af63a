// The first-sign-in questions: why the player learns, which languages to capture, how
// well they know each, and how much time a day. Closed only by finishing or skipping.
import { useEffect, useRef, useState, type ComponentType } from 'react';
import { Briefcase, Check, Clapperboard, Gamepad2, GraduationCap, Music } from 'lucide-react';
import { cn } from '../../../shared/cn';
import { languageNameTh, SOURCE_LANGUAGES } from '../../../shared/languages';
import { Button } from '../../components';
import { useAuthStore } from '../../account/authStore';
import { hasFiveSteps } from '../common/gradedWordLists';
import { LevelPicker } from '../vocabulary/LevelPicker';
import { useOnboardingStore, type GoalSlug, type ReasonSlug } from './onboardingStore';
import { useVocabularyStore } from '../vocabulary/vocabularyStore';

export const STEPS = ['welcome', 'reason', 'language', 'level', 'goal'] as const;
type Step = (typeof STEPS)[number];

export const REASONS: readonly { slug: ReasonSlug; label: string; icon: ComponentType<{ className?: string }> }[] = [
  { slug: 'games', label: 'เล่นเกม', icon: Gamepad2 },
  { slug: 'drama', label: 'ดูซีรีส์ / หนัง', icon: Clapperboard },
  { slug: 'kpop', label: 'เพลง / MV เกาหลี', icon: Music },
  { slug: 'study', label: 'เรียนภาษาจริงจัง', icon: GraduationCap },
  { slug: 'work', label: 'ทำงาน / อื่นๆ', icon: Briefcase },
];

export const GOALS: readonly { slug: GoalSlug; label: string; time: string }[] = [
  { slug: 'chill', label: 'ชิลล์', time: '5 นาที/วัน' },
  { slug: 'normal', label: 'ปกติ', time: '10 นาที/วัน' },
  { slug: 'serious', label: 'จริงจัง', time: '15 นาที/วัน' },
];

const captureOn = (captureEnabled: Record<string, boolean>, lang: string) => captureEnabled[lang] !== false;

/** The step after moving from `from` by `dir`, passing over the level step when it would show nothing. */
export function nextStep(from: number, dir: 1 | -1, levelStepHasContent: boolean): number {
  let to = Math.min(STEPS.length - 1, Math.max(0, from + dir));
  if (STEPS[to] === 'level' && !levelStepHasContent) to = Math.min(STEPS.length - 1, Math.max(0, to + dir));
  return to;
}

function Title({ title, text }: { title: string; text: string }) {
  return (
    <div className="mb-6 text-center">
      <h2 className="font-display text-2xl font-semibold text-ol-tx">{title}</h2>
      <p className="mt-1.5 text-sm text-ol-tx2">{text}</p>
    </div>
  );
}

const choiceClass = (chosen: boolean) =>
  cn(
    'flex items-center gap-3 rounded-2xl border px-4 py-3.5 text-left text-[15px] transition-colors',
    chosen
      ? 'border-ol-indigo bg-ol-indigo/20 text-ol-tx'
      : 'border-ol-line2 bg-white/[0.03] text-ol-tx2 hover:bg-white/[0.06] hover:text-ol-tx',
  );

export function OnboardingDialog() {
  const userId = useAuthStore((s) => s.session?.user.id ?? null);
  const saving = useOnboardingStore((s) => s.saving);
  const captureEnabled = useVocabularyStore((s) => s.captureEnabled);
  const [index, setIndex] = useState(0);
  const [dir, setDir] = useState<1 | -1>(1);
  const [reasons, setReasons] = useState<ReasonSlug[]>([]);
  const [goal, setGoal] = useState<GoalSlug | null>(null);
  const primary = useRef<HTMLButtonElement>(null);
  const body = useRef<HTMLDivElement>(null);

  const levelLangs = SOURCE_LANGUAGES.filter((l) => captureOn(captureEnabled, l) && hasFiveSteps(l));
  const anyOn = SOURCE_LANGUAGES.some((l) => captureOn(captureEnabled, l));
  const step: Step = STEPS[index];
  const last = index === STEPS.length - 1;

  // Keyboard players start on the step's main button rather than on the page behind.
  useEffect(() => primary.current?.focus(), [index]);
  // Each step slides in from the side it was reached from.
  useEffect(() => {
    body.current?.animate?.(
      [
        { opacity: 0, transform: `translateX(${dir * 28}px)` },
        { opacity: 1, transform: 'none' },
      ],
      { duration: 220, easing: 'ease-out' },
    );
  }, [index, dir]);

  const move = (d: 1 | -1) => {
    setDir(d);
    setIndex((i) => nextStep(i, d, levelLangs.length > 0));
  };
  const toggleReason = (slug: ReasonSlug) =>
    setReasons((r) => (r.includes(slug) ? r.filter((x) => x !== slug) : [...r, slug]));
  const finish = () => userId && void useOnboardingStore.getState().finish(userId, reasons, goal);
  const skip = () => userId && void useOnboardingStore.getState().skip(userId);

  const nextDisabled = saving || (step === 'reason' && reasons.length === 0) || (step === 'language' && !anyOn);

  let content;
  if (step === 'welcome') {
    content = (
      <div className="flex flex-col items-center text-center">
        <img
          src="/icon-192.png"
          alt=""
          width={96}
          height={96}
          className="mb-6 h-24 w-24 rounded-3xl shadow-[0_12px_40px_-8px_rgba(99,102,241,0.6)]"
        />
        <h2 className="font-display text-3xl font-semibold text-ol-tx">ยินดีต้อนรับสู่ ORLU</h2>
        <p className="mt-2 text-[15px] text-ol-tx2">แปลทุกอย่างบนจอ แล้วค่อยๆ จำคำจนไม่ต้องแปล</p>
        <Button ref={primary} size="lg" className="mt-8 min-w-[12rem]" disabled={saving} onClick={() => move(1)}>
          เริ่มเลย
        </Button>
      </div>
    );
  } else if (step === 'reason') {
    content = (
      <>
        <Title title="อยากเรียนภาษาไปทำอะไร?" text="เลือกได้หลายข้อ เราจะจัดคอนเทนต์ให้ตรงใจ" />
        <div className="grid gap-2.5 sm:grid-cols-2">
          {REASONS.map(({ slug, label, icon: Icon }) => (
            <button
              key={slug}
              type="button"
              aria-pressed={reasons.includes(slug)}
              className={choiceClass(reasons.includes(slug))}
              onClick={() => toggleReason(slug)}
            >
              <Icon className="h-5 w-5 shrink-0 text-ol-indigo-l" />
              {label}
            </button>
          ))}
        </div>
      </>
    );
  } else if (step === 'language') {
    content = (
      <>
        <Title title="อยากเก็บภาษาไหนเข้าคลัง?" text="เลือกได้หลายภาษา ภาษาที่เลือกจะเก็บคำเข้าคลังให้ทบทวน (เปลี่ยนได้ทีหลัง)" />
        <div className="grid gap-2.5 sm:grid-cols-2">
          {SOURCE_LANGUAGES.map((l) => {
            const on = captureOn(captureEnabled, l);
            return (
              <button
                key={l}
                type="button"
                role="checkbox"
                aria-checked={on}
                className={choiceClass(on)}
                onClick={() => void useVocabularyStore.getState().setCaptureEnabled(l, !on)}
              >
                <span
                  className={cn(
                    'flex h-5 w-5 shrink-0 items-center justify-center rounded-md border',
                    on ? 'border-transparent bg-ol-indigo text-white' : 'border-ol-line2',
                  )}
                >
                  {on && <Check className="h-3.5 w-3.5" />}
                </span>
                {languageNameTh(l)}
              </button>
            );
          })}
        </div>
      </>
    );
  } else if (step === 'level') {
    content = (
      <>
        <Title title="คุณเข้าใจแต่ละภาษาแค่ไหน?" text="เลือกระดับเพื่อข้ามคำที่รู้แล้ว ไม่แน่ใจก็เลือก “ยังไม่เคยเรียน” ได้" />
        <div className="flex flex-col gap-3">
          {levelLangs.map((l) => (
            <div key={l} className="rounded-2xl border border-ol-line bg-white/[0.02] p-4">
              <div className="mb-2 font-display text-[15px] font-semibold text-ol-tx">{languageNameTh(l)}</div>
              <LevelPicker lang={l} />
            </div>
          ))}
        </div>
      </>
    );
  } else {
    content = (
      <>
        <Title title="ตั้งเป้าต่อวันไว้แค่ไหน?" text="เลือกจังหวะที่พอดีกับคุณ (เปลี่ยนได้ทีหลัง)" />
        <div className="grid gap-2.5 sm:grid-cols-3">
          {GOALS.map((g) => (
            <button
              key={g.slug}
              type="button"
              aria-pressed={goal === g.slug}
              className={cn(choiceClass(goal === g.slug), 'flex-col items-center gap-1 py-5')}
              onClick={() => setGoal(g.slug)}
            >
              <span className="font-display text-lg font-semibold text-ol-tx">{g.label}</span>
              <span className="text-xs text-ol-tx2">{g.time}</span>
            </button>
          ))}
        </div>
      </>
    );
  }

  return (
    <div
      data-testid="onboarding"
      role="dialog"
      aria-modal="true"
      aria-label="ยินดีต้อนรับสู่ ORLU"
      className="absolute inset-0 z-50 flex overflow-y-auto bg-ol-bg/95 p-6 backdrop-blur-md"
    >
      {/* Auto margins centre the steps yet let a tall one scroll from its top. */}
      <div className="m-auto w-full max-w-2xl">
        <div data-testid="onboarding-dots" className="mb-8 flex items-center justify-center gap-2">
          {STEPS.map((s, i) => (
            <span
              key={s}
              data-step={s}
              data-current={i === index ? 'true' : undefined}
              className={cn(
                'h-2 rounded-full transition-all',
                i === index ? 'ol-grad w-8' : i < index ? 'w-2 bg-ol-indigo-l/60' : 'w-2 bg-white/10',
              )}
            />
          ))}
        </div>
        <div ref={body} data-testid="onboarding-step">
          {content}
        </div>
        {step !== 'welcome' && (
          <div className="mt-8 flex items-center justify-between gap-3">
            <Button variant="ghost" disabled={saving} onClick={() => move(-1)}>
              ย้อนกลับ
            </Button>
            {last ? (
              <Button ref={primary} size="lg" className="min-w-[10rem]" disabled={saving} onClick={finish}>
                {saving ? 'กำลังบันทึก…' : 'เสร็จ'}
              </Button>
            ) : (
              <Button ref={primary} size="lg" className="min-w-[10rem]" disabled={nextDisabled} onClick={() => move(1)}>
                ถัดไป
              </Button>
            )}
          </div>
        )}
        <div className="mt-6 text-center">
          <button
            type="button"
            disabled={saving}
            onClick={skip}
            className="text-sm text-ol-tx3 underline-offset-4 hover:text-ol-tx2 hover:underline disabled:opacity-40"
          >
            ข้ามไปก่อน
          </button>
        </div>
      </div>
    </div>
  );
}
