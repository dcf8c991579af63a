// The exercises: choose the meaning, fill the blank, match words with their meanings.
import { useEffect, useRef, useState } from 'react';
import { CircleCheck, Dumbbell, LogIn } from 'lucide-react';
import { cn } from '../../../shared/cn';
import { fontForLanguage, languageNameTh } from '../../../shared/languages';
import { Button, PageHeader } from '../../components';
import { useAppStore } from '../../core/appStore';
import { useAuthStore } from '../../account/authStore';
import { isKnownCard } from '../common/knownWords';
import { NoticePanel } from '../common/NoticePanel';
import {
  AnswerBox,
  languageFilterSuffix,
  PulsingPlaceholder,
  RunBar,
  thaiCount,
  useRunLifecycle,
} from '../common/practiceParts';
import { useQuizStore } from './quizStore';
import { useVocabularyStore } from '../vocabulary/vocabularyStore';
import type { ChoicePayload, ClozePayload, MatchingPayload, QuizItem } from './quiz';

const toPage = (page: 'progress' | 'account') => useAppStore.getState().setPage(page);
const MISMATCH_FLASH_MS = 500;

const sourceText = (lang: string) => {
  const f = fontForLanguage(lang);
  return { lang: f.lang, style: { fontFamily: f.font, lineHeight: f.lineHeight } };
};

/** Choice buttons: the first click answers; then the right one is green, a wrong pick pink. */
function Choices({
  choices,
  correct,
  lang,
  picked,
  onPick,
}: {
  choices: string[];
  correct: string;
  lang?: string;
  picked: string | null;
  onPick(c: string): void;
}) {
  return (
    <div className="mt-7 grid gap-2.5 sm:grid-cols-2">
      {choices.map((c) => {
        const answered = picked !== null;
        const isRight = c === correct;
        return (
          <button
            key={c}
            type="button"
            data-testid="choice"
            data-state={!answered ? 'open' : isRight ? 'right' : c === picked ? 'wrong' : 'dim'}
            disabled={answered}
            onClick={() => onPick(c)}
            {...(lang ? sourceText(lang) : {})}
            className={cn(
              'min-h-12 rounded-2xl border px-4 py-3 text-left text-[15px] transition-colors',
              !answered && 'border-ol-line2 bg-white/[0.03] text-ol-tx hover:border-ol-indigo/50 hover:bg-white/[0.06]',
              answered && isRight && 'border-ol-green/50 bg-ol-green/15 text-ol-tx',
              answered && !isRight && c === picked && 'border-ol-pink/50 bg-ol-pink/15 text-ol-tx',
              answered && !isRight && c !== picked && 'border-ol-line bg-transparent text-ol-tx3 opacity-60',
            )}
          >
            {c}
          </button>
        );
      })}
    </div>
  );
}

function ChoiceView({ payload, onNext }: { payload: ChoicePayload; onNext(right: boolean): void }) {
  const [picked, setPicked] = useState<string | null>(null);
  const right = picked === payload.correct;
  return (
    <div data-testid="quiz-mc">
      <div className="rounded-3xl border border-ol-line bg-ol-panel2 px-8 py-9 text-center">
        <div className="text-xs font-medium uppercase tracking-wider text-ol-tx3">{languageNameTh(payload.lang)}</div>
        <div {...sourceText(payload.lang)} className="mt-3 text-5xl font-semibold text-ol-tx">
          {payload.term}
        </div>
        {payload.reading && <div className="mt-2 text-lg text-ol-indigo-l">{payload.reading}</div>}
      </div>
      <Choices
        choices={payload.choices}
        correct={payload.correct}
        picked={picked}
        onPick={(c) => picked === null && setPicked(c)}
      />
      {picked !== null && (
        <AnswerBox right={right} action={<Button onClick={() => onNext(right)}>ถัดไป</Button>}>
          <span className={cn('font-semibold', right ? 'text-ol-green' : 'text-ol-pink')}>
            {right ? 'ถูกต้อง!' : 'ยังไม่ถูก'}
          </span>
        </AnswerBox>
      )}
    </div>
  );
}

function ClozeView({ payload, onNext }: { payload: ClozePayload; onNext(right: boolean): void }) {
  const [picked, setPicked] = useState<string | null>(null);
  const right = picked === payload.correct;
  return (
    <div data-testid="quiz-cloze">
      <div className="rounded-3xl border border-ol-line bg-ol-panel2 px-8 py-8">
        <div className="text-xs font-medium text-ol-tx3">เติมคำ · {languageNameTh(payload.lang)}</div>
        <div {...sourceText(payload.lang)} className="mt-3 text-3xl font-semibold text-ol-tx">
          {payload.prompt}
        </div>
        <div className="mt-3 text-base text-ol-tx2">{payload.translation}</div>
      </div>
      <Choices
        choices={payload.choices}
        correct={payload.correct}
        lang={payload.lang}
        picked={picked}
        onPick={(c) => picked === null && setPicked(c)}
      />
      {picked !== null && (
        <AnswerBox right={right} action={<Button onClick={() => onNext(right)}>ถัดไป</Button>}>
          {right ? (
            <span className="font-semibold text-ol-green">ถูกต้อง!</span>
          ) : (
            <span className="text-ol-tx">
              เฉลย: <span {...sourceText(payload.lang)}>{payload.correct}</span>
            </span>
          )}
        </AnswerBox>
      )}
    </div>
  );
}

function MatchingView({ payload, onNext }: { payload: MatchingPayload; onNext(right: boolean): void }) {
  const [meanings] = useState(() => useQuizStore.getState().shuffled(payload.pairs.map((p) => p.meaning)));
  const [selected, setSelected] = useState<string | null>(null);
  const [matched, setMatched] = useState<ReadonlySet<string>>(new Set());
  const [mistakes, setMistakes] = useState(0);
  const [flash, setFlash] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const meaningOf = new Map(payload.pairs.map((p) => [p.term, p.meaning]));
  const matchedMeanings = new Set([...matched].map((t) => meaningOf.get(t)!));
  const complete = matched.size === payload.pairs.length;

  const pickMeaning = (m: string) => {
    if (selected === null) return;
    if (meaningOf.get(selected) === m) {
      setMatched(new Set(matched).add(selected));
    } else {
      setMistakes((n) => n + 1);
      setFlash(m);
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => setFlash(null), MISMATCH_FLASH_MS);
    }
    setSelected(null);
  };

  const cell =
    'min-h-12 w-full rounded-2xl border px-4 py-3 text-left text-[15px] transition-colors disabled:cursor-default';
  return (
    <div data-testid="quiz-matching">
      <div className="mb-4 text-xs font-medium text-ol-tx3">จับคู่ · {languageNameTh(payload.lang)}</div>
      <div className="grid grid-cols-2 gap-3">
        <div className="flex flex-col gap-2.5">
          {payload.pairs.map((p) => {
            const done = matched.has(p.term);
            return (
              <button
                key={p.term}
                type="button"
                data-testid="match-term"
                data-state={done ? 'matched' : selected === p.term ? 'selected' : 'open'}
                disabled={done}
                onClick={() => setSelected(selected === p.term ? null : p.term)}
                {...sourceText(payload.lang)}
                className={cn(
                  cell,
                  done && 'border-ol-green/50 bg-ol-green/15 text-ol-tx',
                  !done && selected === p.term && 'border-ol-indigo bg-ol-indigo/20 text-ol-tx',
                  !done && selected !== p.term && 'border-ol-line2 bg-white/[0.03] text-ol-tx hover:bg-white/[0.06]',
                )}
              >
                {p.term}
              </button>
            );
          })}
        </div>
        <div className="flex flex-col gap-2.5">
          {meanings.map((m) => {
            const done = matchedMeanings.has(m);
            return (
              <button
                key={m}
                type="button"
                data-testid="match-meaning"
                data-state={done ? 'matched' : flash === m ? 'mismatch' : 'open'}
                disabled={done}
                onClick={() => pickMeaning(m)}
                className={cn(
                  cell,
                  done && 'border-ol-green/50 bg-ol-green/15 text-ol-tx',
                  !done && flash === m && 'border-ol-pink/60 bg-ol-pink/20 text-ol-tx',
                  !done && flash !== m && 'border-ol-line2 bg-white/[0.03] text-ol-tx hover:bg-white/[0.06]',
                )}
              >
                {m}
              </button>
            );
          })}
        </div>
      </div>
      {complete && (
        <AnswerBox right={mistakes === 0} action={<Button onClick={() => onNext(mistakes === 0)}>ถัดไป</Button>}>
          <span className={cn('font-semibold', mistakes === 0 ? 'text-ol-green' : 'text-ol-pink')}>
            {mistakes === 0 ? 'จับคู่ครบ!' : `จับคู่ครบ (พลาด ${mistakes})`}
          </span>
        </AnswerBox>
      )}
    </div>
  );
}

function ItemView({ item, onNext }: { item: QuizItem; onNext(right: boolean): void }) {
  if (item.type === 'mc') return <ChoiceView payload={item.payload} onNext={onNext} />;
  if (item.type === 'cloze') return <ClozeView payload={item.payload} onNext={onNext} />;
  return <MatchingView payload={item.payload} onNext={onNext} />;
}

export function QuizPage() {
  const userId = useAuthStore((s) => s.session?.user.id ?? null);
  const learnLang = useAppStore((s) => s.learnLang);
  const { status, items, index, correct } = useQuizStore();
  const known = useVocabularyStore((s) => s.cards.reduce((n, c) => (isKnownCard(c) ? n + 1 : n), 0));

  const { leave } = useRunLifecycle(useQuizStore, userId);
  const suffix = languageFilterSuffix(learnLang);

  if (userId && status === 'playing' && items[index]) {
    return (
      <div data-testid="quiz-playing">
        <RunBar done={index} total={items.length} onExit={leave} />
        <ItemView key={index} item={items[index]} onNext={(right) => useQuizStore.getState().answer(right)} />
      </div>
    );
  }

  let subtitle = `ทดสอบคำที่เก็บไว้${suffix}`;
  let body;
  if (!userId) {
    body = (
      <NoticePanel icon={LogIn} testId="quiz-signed-out" title="เข้าสู่ระบบก่อน" text="">
        <Button onClick={() => toPage('account')}>ไปที่บัญชี</Button>
      </NoticePanel>
    );
  } else if (status === 'idle' || status === 'loading' || status === 'playing') {
    subtitle = `กำลังเตรียมแบบฝึกหัด…${suffix}`;
    body = <PulsingPlaceholder testId="quiz-loading" />;
  } else if (status === 'empty') {
    body = (
      <NoticePanel
        icon={Dumbbell}
        testId="quiz-empty"
        title="ยังมีคำไม่พอสำหรับแบบฝึกหัด"
        text="แปลเพิ่มเพื่อเก็บคำ แล้วทบทวนสักหน่อย (แบบฝึกหัดใช้คำที่มีความหมายแล้ว)"
      >
        <Button variant="secondary" onClick={() => toPage('progress')}>
          กลับ
        </Button>
      </NoticePanel>
    );
  } else {
    body = (
      <NoticePanel
        icon={CircleCheck}
        gradient
        testId="quiz-done"
        title="ฝึกจบแล้ว!"
        text={
          <>
            ฝึกแล้ว {items.length} ข้อ · ถูก {correct}/{items.length}
            <span className="mt-1 block text-ol-green">รู้แล้วในคลังตอนนี้ {thaiCount(known)} คำ</span>
          </>
        }
      >
        <Button onClick={() => void useQuizStore.getState().start(learnLang)}>อีกครั้ง</Button>
        <Button variant="secondary" onClick={leave}>
          กลับ
        </Button>
      </NoticePanel>
    );
  }

  return (
    <div>
      <PageHeader title="แบบฝึกหัด" subtitle={subtitle} />
      {body}
    </div>
  );
}
