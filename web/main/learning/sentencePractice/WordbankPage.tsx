// The sentence practice: rebuild a captured sentence from shuffled word tiles.
import { useEffect, useRef, useState } from 'react';
import { BookOpen, CircleCheck, Info, LogIn } from 'lucide-react';
import { cn } from '../../../shared/cn';
import { fontForLanguage } from '../../../shared/languages';
import { normalizeWord } from '../../../shared/segmentation';
import { Button, CloseButton, PageHeader } from '../../components';
import { useAppStore } from '../../core/appStore';
import { useAuthStore } from '../../account/authStore';
import { needsEnrichment } from '../vocabulary/enrichment';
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
import { isRightAnswer, sentenceTiles, type Tile } from './tiles';
import { useVocabularyStore } from '../vocabulary/vocabularyStore';
import { useWordbankStore, type AdvanceOutcome } from './wordbankStore';
import type { PracticeSentence } from '../common/types';

const toPage = (page: 'progress' | 'account' | 'settings') => useAppStore.getState().setPage(page);

/** The meaning of one word, from the learner's card of it; fills a missing one in at once. */
export function MeaningPopup({ word, lang, onClose }: { word: string; lang: string; onClose(): void }) {
  const key = normalizeWord(word, lang);
  const card = useVocabularyStore((s) => s.cards.find((c) => c.lang === lang && normalizeWord(c.term, lang) === key));
  const [loading, setLoading] = useState(() => card !== undefined && needsEnrichment(card));
  useEffect(() => {
    const found = useVocabularyStore
      .getState()
      .cards.find((c) => c.lang === lang && normalizeWord(c.term, lang) === key);
    if (!found || !needsEnrichment(found)) return;
    let open = true;
    setLoading(true);
    void useVocabularyStore
      .getState()
      .enrichCards([found])
      .catch(() => {})
      .finally(() => {
        if (open) setLoading(false);
      });
    return () => {
      open = false;
    };
  }, [key, lang]);
  const font = fontForLanguage(lang);
  const meaning = loading ? 'กำลังโหลด…' : card?.meaning || 'ยังไม่มีความหมาย';
  return (
    <div
      data-testid="meaning-popup"
      className="fixed inset-0 z-40 flex items-center justify-center bg-black/60 p-6"
      onClick={onClose}
    >
      <div
        role="dialog"
        aria-label={word}
        className="relative w-full max-w-sm rounded-3xl border border-ol-line2 bg-ol-panel px-7 py-8 text-center shadow-2xl"
        onClick={(e) => e.stopPropagation()}
      >
        <CloseButton label="ปิด" onClick={onClose} className="absolute right-3 top-3" />
        <div
          lang={font.lang}
          style={{ fontFamily: font.font, lineHeight: font.lineHeight }}
          className="text-4xl font-semibold text-ol-tx"
        >
          {word}
        </div>
        {card?.reading && <div className="mt-2 text-lg text-ol-indigo-l">{card.reading}</div>}
        <div
          data-testid="meaning-text"
          className={cn('mt-4 text-lg', card?.meaning && !loading ? 'text-ol-tx' : 'text-ol-tx3')}
        >
          {meaning}
        </div>
      </div>
    </div>
  );
}

function TileButton({
  tile,
  lang,
  disabled,
  faded,
  settled,
  onClick,
  onInfo,
}: {
  tile: Tile;
  lang: string;
  disabled: boolean;
  faded?: boolean;
  /** A free tile once the answer is checked: it can no longer be placed. */
  settled?: boolean;
  onClick(): void;
  onInfo(): void;
}) {
  const font = fontForLanguage(lang);
  return (
    <span
      data-testid="tile"
      data-tile-id={tile.id}
      className={cn('inline-flex items-stretch', faded && 'opacity-30', settled && 'opacity-60')}
    >
      <button
        type="button"
        disabled={disabled}
        onClick={onClick}
        lang={font.lang}
        style={{ fontFamily: font.font }}
        className={cn(
          'min-h-11 rounded-xl border border-ol-line2 bg-ol-panel2 px-3.5 py-2 text-lg text-ol-tx transition-colors',
          'enabled:hover:border-ol-indigo/50 enabled:hover:bg-white/[0.06] disabled:cursor-default',
          tile.isTarget &&
            'rounded-r-none border-r-0 underline decoration-ol-indigo decoration-2 underline-offset-[6px]',
        )}
      >
        {tile.text}
      </button>
      {tile.isTarget && (
        <button
          type="button"
          aria-label="ดูความหมาย"
          onClick={onInfo}
          className="flex items-center rounded-r-xl border border-l-0 border-ol-line2 bg-ol-panel2 pl-1 pr-2 text-ol-indigo-l hover:text-ol-tx"
        >
          <Info className="h-3.5 w-3.5" />
        </button>
      )}
    </span>
  );
}

/** One showing of a sentence: fresh distractors, a fresh shuffle, an empty answer line. */
export function SentenceItem({
  sentence,
  onNext,
}: {
  sentence: PracticeSentence;
  onNext(outcome: AdvanceOutcome): void;
}) {
  const [tiles] = useState(() => {
    const store = useWordbankStore.getState();
    return store.shuffled(sentenceTiles(sentence, store.pickDistractors(sentence)));
  });
  const [placed, setPlaced] = useState<number[]>([]);
  const [verdict, setVerdict] = useState<boolean | null>(null);
  const [popup, setPopup] = useState(false);
  const checked = verdict !== null;
  const byId = new Map(tiles.map((t) => [t.id, t]));
  const placedTiles = placed.map((id) => byId.get(id)!);
  const lang = sentence.source_lang;

  const place = (id: number) => !checked && !placed.includes(id) && setPlaced([...placed, id]);
  const takeBack = (id: number) => !checked && setPlaced(placed.filter((p) => p !== id));
  const check = () => setVerdict(isRightAnswer(placedTiles, sentence.tokens));
  const shouldBeRight = () => {
    console.log(
      `[wordbank_should_be_correct] ${JSON.stringify({ source_text: sentence.source_text, answer: placedTiles.map((t) => t.text), expected: sentence.tokens })}`,
    );
    onNext('override');
  };

  return (
    <div data-testid="sentence-item">
      <div className="rounded-3xl border border-ol-line bg-ol-panel2 px-7 py-7">
        <div className="text-xs font-medium text-ol-tx3">แปลประโยคนี้</div>
        <div
          data-testid="sentence-translation"
          className="mt-2 font-display text-2xl font-semibold leading-snug text-ol-tx"
        >
          {sentence.translation}
        </div>
        <div
          data-testid="answer-line"
          className="mt-6 flex min-h-[4.25rem] flex-wrap content-start items-center gap-2 border-b-2 border-dashed border-ol-line2 pb-3"
        >
          {placedTiles.length === 0 ? (
            <span className="text-sm text-ol-tx3">แตะคำด้านล่างเพื่อเรียงประโยค</span>
          ) : (
            placedTiles.map((t) => (
              <TileButton
                key={t.id}
                tile={t}
                lang={lang}
                disabled={checked}
                onClick={() => takeBack(t.id)}
                onInfo={() => setPopup(true)}
              />
            ))
          )}
        </div>
        <div data-testid="tile-bank" className="mt-5 flex flex-wrap gap-2">
          {tiles.map((t) => {
            const used = placed.includes(t.id);
            return (
              <TileButton
                key={t.id}
                tile={t}
                lang={lang}
                disabled={checked || used}
                faded={used}
                settled={checked && !used}
                onClick={() => place(t.id)}
                onInfo={() => setPopup(true)}
              />
            );
          })}
        </div>
      </div>
      {!checked ? (
        <div className="mt-5 flex justify-end">
          <Button
            size="lg"
            className="min-w-[10rem]"
            disabled={placed.length !== sentence.tokens.length}
            onClick={check}
          >
            ตรวจ
          </Button>
        </div>
      ) : (
        <AnswerBox right={verdict} action={<Button onClick={() => onNext(verdict ? 'correct' : 'wrong')}>ต่อไป</Button>}>
          {verdict ? (
            <span className="font-semibold text-ol-green">ถูกต้อง!</span>
          ) : (
            <>
              <div className="font-semibold text-ol-pink">ยังไม่ถูก</div>
              <div className="mt-0.5 text-ol-tx2">
                เฉลย: <span lang={fontForLanguage(lang).lang}>{sentence.source_text}</span>
              </div>
              <button
                type="button"
                onClick={shouldBeRight}
                className="mt-1 text-xs text-ol-tx3 underline underline-offset-2 hover:text-ol-tx2"
              >
                คำตอบผมควรถูก
              </button>
            </>
          )}
        </AnswerBox>
      )}
      {popup && <MeaningPopup word={sentence.target_word} lang={lang} onClose={() => setPopup(false)} />}
    </div>
  );
}

function LevelTip() {
  const [open, setOpen] = useState(true);
  if (!open) return null;
  return (
    <div
      data-testid="level-tip"
      className="mt-4 flex items-center gap-3 rounded-2xl border border-ol-indigo/25 bg-ol-indigo/10 px-5 py-4"
    >
      <p className="min-w-0 flex-1 text-sm text-ol-tx">
        ตั้งระดับภาษาของคุณ แล้วระบบจะรู้ว่าคำไหน “รู้แล้ว” → ปลดล็อกประโยคได้เร็วขึ้น
      </p>
      <Button size="sm" onClick={() => toPage('settings')}>
        ตั้งระดับ
      </Button>
      <CloseButton label="ปิด" onClick={() => setOpen(false)} />
    </div>
  );
}

function Summary({ onDone }: { onDone(): void }) {
  const { batch, total, firstTryCorrect, maxCombo } = useWordbankStore.getState();
  const learnLang = useAppStore((s) => s.learnLang);
  const known = useVocabularyStore((s) => s.cards.reduce((n, c) => (isKnownCard(c) ? n + 1 : n), 0));
  const newWords = new Set(batch.map((s) => s.target_word)).size;
  const logged = useRef(false);
  useEffect(() => {
    if (logged.current) return;
    logged.current = true;
    console.log(
      `[wordbank_session_complete] ${JSON.stringify({ reviewed: total, newWords, firstTryCorrect, maxCombo })}`,
    );
  }, [total, newWords, firstTryCorrect, maxCombo]);
  return (
    <NoticePanel
      icon={CircleCheck}
      gradient
      testId="wordbank-done"
      title="ฝึกจบแล้ว!"
      text={
        <>
          ฝึกแล้ว {total} ประโยค · เจอคำใหม่ {newWords} คำ
          <span data-testid="wordbank-first-try" className="mt-1 block">
            ถูกตั้งแต่ครั้งแรก {firstTryCorrect}/{total} · คอมโบสูงสุด {maxCombo}
          </span>
          <span className="mt-1 block text-ol-green">รู้แล้วในคลังตอนนี้ {thaiCount(known)} คำ</span>
        </>
      }
    >
      <Button onClick={() => void useWordbankStore.getState().start(learnLang)}>ฝึกอีก</Button>
      <Button variant="secondary" onClick={onDone}>
        เสร็จ
      </Button>
    </NoticePanel>
  );
}

export function WordbankPage() {
  const userId = useAuthStore((s) => s.session?.user.id ?? null);
  const learnLang = useAppStore((s) => s.learnLang);
  const status = useWordbankStore((s) => s.status);
  const queue = useWordbankStore((s) => s.queue);
  const batch = useWordbankStore((s) => s.batch);
  const total = useWordbankStore((s) => s.total);
  const anyLevel = useVocabularyStore((s) => Object.keys(s.levels).length > 0);
  // Counts the showings, so that a sentence shown again after a wrong answer starts afresh.
  const [showing, setShowing] = useState(0);

  const { leave: exit } = useRunLifecycle(useWordbankStore, userId);
  const suffix = languageFilterSuffix(learnLang);
  const next = (outcome: AdvanceOutcome) => {
    useWordbankStore.getState().advance(outcome);
    setShowing((n) => n + 1);
  };

  let subtitle = `เรียงประโยคจากที่เจอบนหน้าจอ${suffix}`;
  let body;
  if (!userId) {
    body = (
      <NoticePanel
        icon={LogIn}
        testId="wordbank-signed-out"
        title="เข้าสู่ระบบก่อน"
        text="ลงชื่อเข้าใช้เพื่อฝึกประโยคที่เก็บจากการเล่นของคุณ"
      >
        <Button onClick={() => toPage('account')}>ไปที่บัญชี</Button>
      </NoticePanel>
    );
  } else if (status === 'idle' || status === 'loading') {
    subtitle = `กำลังเตรียมประโยค…${suffix}`;
    body = <PulsingPlaceholder testId="wordbank-loading" />;
  } else if (status === 'empty') {
    body = (
      <>
        <NoticePanel
          icon={BookOpen}
          testId="wordbank-empty"
          title="ยังไม่มีประโยคให้ฝึก"
          text="ใช้งานต่อไป ระบบจะเก็บ “ประโยคที่เหลือคำใหม่เพียงคำเดียว” ไว้ให้คุณฝึกเรียงเองโดยอัตโนมัติ เก็บแล้ว 0 ประโยค"
        />
        {!anyLevel && <LevelTip />}
      </>
    );
  } else if (status === 'playing') {
    const current = batch.find((s) => s.id === queue[0]);
    body = (
      <div data-testid="wordbank-playing">
        <RunBar done={total - queue.length} total={total} onExit={exit} />
        {current && <SentenceItem key={`${current.id}:${showing}`} sentence={current} onNext={next} />}
      </div>
    );
  } else {
    body = <Summary onDone={exit} />;
  }

  return (
    <div>
      <PageHeader title="ฝึกประโยค" subtitle={subtitle} />
      {body}
    </div>
  );
}
