import { memo, useEffect, useState, type FormEvent } from 'react';
import { create } from 'zustand';
import { BookText, ChevronDown, Pause, Trash2 } from 'lucide-react';
import { Switch } from '../../../shared/components/Switch';
import { fontForLanguage, LANGUAGE_NAMES_TH, SOURCE_LANGUAGES } from '../../../shared/languages';
import { Badge, Button, Input, PageHeader, Section, SettingRow, StatCard, type BadgeVariant } from '../../components';
import { useAppStore } from '../../core/appStore';
import { useAuthStore } from '../../account/authStore';
import { CaptureLevelSettings } from './CaptureLevelSettings';
import { levelWordCount } from '../common/gradedWordLists';
import { needsEnrichment } from './enrichment';
import { NoticePanel } from '../common/NoticePanel';
import { useVocabularyStore } from './vocabularyStore';
import { CARD_STATE, type WordCard } from '../common/types';

/** The add form's languages, in this order; the same names label a card's language. */
export const CARD_LANGUAGES: readonly { code: string; label: string }[] = SOURCE_LANGUAGES.map((code) => ({
  code,
  label: LANGUAGE_NAMES_TH[code],
}));

export const cardLanguageLabel = (code: string): string => CARD_LANGUAGES.find((l) => l.code === code)?.label ?? code;

export function stateBadge(card: Pick<WordCard, 'marked_known' | 'state'>): { text: string; variant: BadgeVariant } {
  if (card.marked_known) return { text: 'รู้แล้ว', variant: 'success' };
  if (card.state === CARD_STATE.New) return { text: 'ใหม่', variant: 'default' };
  if (card.state === CARD_STATE.Review) return { text: 'ทบทวน', variant: 'muted' };
  return { text: 'กำลังเรียน', variant: 'muted' };
}

const thaiCount = (n: number) => n.toLocaleString('th-TH');

/** The figure of known words: the chosen levels' words plus the cards marked known. */
export function knownFigure(
  levels: Readonly<Record<string, string>>,
  markedCount: number,
): { value: string; hint: string } {
  const levelCount = Object.entries(levels).reduce((n, [lang, level]) => n + levelWordCount(lang, level), 0);
  return {
    value: `~${thaiCount(levelCount + markedCount)}`,
    hint: levelCount > 0 ? `ระดับ ~${thaiCount(levelCount)} · เล่น ${thaiCount(markedCount)}` : 'ทำเครื่องหมายว่ารู้',
  };
}

function Figures() {
  const cards = useVocabularyStore((s) => s.cards);
  const levels = useVocabularyStore((s) => s.levels);
  const due = useVocabularyStore((s) => s.dueQueue().length);
  const marked = cards.reduce((n, c) => (c.marked_known ? n + 1 : n), 0);
  const known = knownFigure(levels, marked);
  return (
    <div className="mb-6 grid grid-cols-3 gap-3">
      <div data-testid="figure-cards">
        <StatCard label="เก็บแล้ว" value={thaiCount(cards.length)} hint="คำในคลัง" />
      </div>
      <div data-testid="figure-due">
        <StatCard label="ถึงกำหนด" value={thaiCount(due)} hint="รอทบทวนวันนี้" />
      </div>
      <div data-testid="figure-known">
        <StatCard label="รู้แล้ว" value={known.value} hint={known.hint} accent />
      </div>
    </div>
  );
}

// The run outlives the page: leaving the vocabulary page and coming back shows the same run
// with its stop button, and never starts a second one beside it.
const useEnrichRun = create<{ progress: { done: number; total: number } | null; stop: boolean }>()(() => ({
  progress: null,
  stop: false,
}));

async function runEnrichment(): Promise<void> {
  if (useEnrichRun.getState().progress) return;
  const store = useVocabularyStore.getState();
  const total = store.cards.reduce((n, c) => (needsEnrichment(c) ? n + 1 : n), 0);
  useEnrichRun.setState({ progress: { done: 0, total }, stop: false });
  try {
    await store.enrichCards(
      store.cards,
      (done, all) => useEnrichRun.setState({ progress: { done, total: all } }),
      () => useEnrichRun.getState().stop,
    );
  } finally {
    useEnrichRun.setState({ progress: null, stop: false });
  }
}

function EnrichRow() {
  const missing = useVocabularyStore((s) => s.cards.reduce((n, c) => (needsEnrichment(c) ? n + 1 : n), 0));
  const progress = useEnrichRun((s) => s.progress);

  if (missing === 0 && progress === null) return null;
  return (
    <SettingRow
      label="เติมความหมายรายคำด้วย AI"
      hint={
        progress ? `กำลังเติม ${progress.done}/${progress.total} คำ…` : `มี ${thaiCount(missing)} คำที่ยังไม่มีความหมายรายคำ`
      }
    >
      {progress ? (
        <Button size="sm" variant="secondary" onClick={() => useEnrichRun.setState({ stop: true })}>
          หยุด
        </Button>
      ) : (
        <Button size="sm" onClick={() => void runEnrichment()}>
          เติมความหมาย
        </Button>
      )}
    </SettingRow>
  );
}

function AddForm() {
  const [term, setTerm] = useState('');
  const [lang, setLang] = useState('ja');
  const [meaning, setMeaning] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setBusy(true);
    try {
      const result = await useVocabularyStore.getState().add(term, lang, meaning);
      if (result.ok) {
        setError('');
        setTerm('');
        setMeaning('');
      } else {
        setError(result.message);
      }
    } finally {
      setBusy(false);
    }
  };

  return (
    <form onSubmit={(e) => void submit(e)} data-testid="add-form">
      <div className="flex flex-wrap gap-2">
        <Input
          value={term}
          onChange={(e) => setTerm(e.currentTarget.value)}
          placeholder="คำศัพท์ (เช่น 冒険)"
          aria-label="คำศัพท์"
          className="min-w-[10rem] flex-[2]"
        />
        <div className="relative">
          {/* Drawn by the page: a native control keeps the toolkit's light theme on some platforms. */}
          <select
            value={lang}
            onChange={(e) => setLang(e.currentTarget.value)}
            aria-label="ภาษา"
            className="h-10 appearance-none rounded-xl border border-ol-line bg-black/40 pl-3 pr-9 text-sm text-ol-tx focus:border-ol-indigo/60 focus:outline-none"
          >
            {CARD_LANGUAGES.map((l) => (
              <option key={l.code} value={l.code} className="bg-ol-panel text-ol-tx">
                {l.label}
              </option>
            ))}
          </select>
          <ChevronDown
            className="pointer-events-none absolute right-3 top-1/2 h-4 w-4 -translate-y-1/2 text-ol-tx3"
            aria-hidden
          />
        </div>
        <Input
          value={meaning}
          onChange={(e) => setMeaning(e.currentTarget.value)}
          placeholder="คำแปล (ไม่บังคับ)"
          aria-label="คำแปล"
          className="min-w-[10rem] flex-[3]"
        />
        <Button type="submit" disabled={busy}>
          เพิ่มคำ
        </Button>
      </div>
      {error && (
        <div
          role="alert"
          className="mt-2 rounded-xl border border-ol-pink/30 bg-ol-pink/10 px-3 py-2 text-[13px] text-ol-pink"
        >
          {error}
        </div>
      )}
    </form>
  );
}

// Memoised: a change to one card of a deck of thousands redraws that row only.
const CardRow = memo(function CardRow({ card }: { card: WordCard }) {
  const font = fontForLanguage(card.lang);
  const badge = stateBadge(card);
  const store = useVocabularyStore.getState;
  const second = card.meaning
    ? `${card.reading ? `${card.reading} · ` : ''}${card.meaning}`
    : card.context
      ? `จากประโยค: ${card.context}`
      : null;
  return (
    <li
      data-testid="card-row"
      className="flex items-center gap-3 rounded-xl border border-ol-line bg-ol-panel2 px-4 py-3 [contain-intrinsic-size:auto_64px] [content-visibility:auto]"
    >
      <div className="min-w-0 flex-1">
        <div className="flex items-baseline gap-2">
          <span
            lang={font.lang}
            style={{ fontFamily: font.font }}
            className="truncate text-[15px] font-medium text-ol-tx"
          >
            {card.term}
          </span>
          {card.reading && <span className="truncate text-xs text-ol-tx3">{card.reading}</span>}
        </div>
        {second !== null && <div className="mt-0.5 truncate text-xs text-ol-tx2">{second}</div>}
      </div>
      <div className="flex shrink-0 items-center gap-2">
        <Badge variant="muted" size="sm">
          {cardLanguageLabel(card.lang)}
        </Badge>
        {card.seen_count > 1 && <span className="font-mono text-[11px] text-ol-tx3">เจอ {card.seen_count}×</span>}
        {card.suspended ? (
          <button
            type="button"
            title="ปลดการพักคำนี้ (กลับเข้าคิวทบทวน)"
            onClick={() => void store().toggleSuspended(card.id)}
            className="inline-flex items-center gap-1 rounded-lg border border-amber-400/30 bg-amber-400/10 px-2 py-0.5 text-[10px] font-medium text-amber-300 hover:bg-amber-400/20"
          >
            <Pause className="h-3 w-3" aria-hidden />
            พักไว้ · ปลด
          </button>
        ) : (
          <Badge variant={badge.variant} size="sm">
            {badge.text}
          </Badge>
        )}
        <label className="ml-1 flex items-center gap-1.5 text-[11px] text-ol-tx2">
          รู้แล้ว
          <Switch
            checked={card.marked_known}
            aria-label={`รู้แล้ว: ${card.term}`}
            onChange={() => void store().toggleKnown(card.id)}
          />
        </label>
        <Button
          variant="ghost"
          size="icon"
          title="ลบคำนี้"
          aria-label={`ลบ ${card.term}`}
          onClick={() => void store().remove(card.id)}
        >
          <Trash2 className="h-4 w-4" aria-hidden />
        </Button>
      </div>
    </li>
  );
});

function CardList() {
  const cards = useVocabularyStore((s) => s.cards);
  const loading = useVocabularyStore((s) => s.loading);
  // A large deck takes a moment to read: "no words yet" would be untrue meanwhile.
  if (cards.length === 0 && loading) {
    return (
      <div data-testid="cards-loading" className="h-32 animate-pulse rounded-2xl border border-ol-line bg-ol-panel2" />
    );
  }
  if (cards.length === 0) {
    return (
      <div className="rounded-2xl border border-dashed border-ol-line2 px-6 py-10 text-center">
        <div className="font-display text-[15px] font-semibold text-ol-tx">ยังไม่มีคำศัพท์</div>
        <p className="mt-1 text-sm text-ol-tx2">เปิดจับคำอัตโนมัติแล้วเริ่มแปล คำจะถูกเก็บให้เอง หรือเพิ่มเองด้านบนได้เลย</p>
      </div>
    );
  }
  return (
    <ul className="flex flex-col gap-2">
      {cards.map((card) => (
        <CardRow key={card.id} card={card} />
      ))}
    </ul>
  );
}

export function VocabularyPage() {
  const userId = useAuthStore((s) => s.session?.user.id ?? null);
  const autoCapture = useVocabularyStore((s) => s.autoCapture);

  useEffect(() => {
    if (userId) void useVocabularyStore.getState().fetch();
  }, [userId]);

  if (!userId) {
    return (
      <div>
        <PageHeader title="คลังคำศัพท์" subtitle="คำที่คุณเก็บไว้ ฐานของโหมดเรียนรู้" />
        <NoticePanel
          icon={BookText}
          gradient
          testId="vocabulary-signed-out"
          title="เข้าสู่ระบบเพื่อเก็บคำศัพท์"
          text="คลังคำศัพท์ผูกกับบัญชีของคุณ เพื่อซิงก์ข้ามอุปกรณ์และใช้กับโหมดเรียนรู้"
        >
          <Button onClick={() => useAppStore.getState().setPage('account')}>ไปที่หน้าบัญชี</Button>
        </NoticePanel>
      </div>
    );
  }

  return (
    <div>
      <PageHeader title="คลังคำศัพท์" subtitle="คำที่เก็บอัตโนมัติจากที่แปล ทบทวนได้ที่หน้าความคืบหน้า" />
      <Figures />
      <Section title="ระดับภาษา">
        <CaptureLevelSettings />
      </Section>
      <div className="mb-6 rounded-2xl border border-ol-line bg-ol-panel2 px-4">
        <SettingRow label="จับคำศัพท์อัตโนมัติ" hint="เก็บคำจากทุกบรรทัดที่แปล (จับตามรูปที่เจอ ยังไม่รวมรูปพจนานุกรม)">
          <Switch
            checked={autoCapture}
            aria-label="จับคำศัพท์อัตโนมัติ"
            onChange={(on) => useVocabularyStore.getState().setAutoCapture(on)}
          />
        </SettingRow>
        <EnrichRow />
      </div>
      <Section title="เพิ่มคำเอง">
        <AddForm />
      </Section>
      <Section title="คำศัพท์ของฉัน">
        <CardList />
      </Section>
    </div>
  );
}
