import { useEffect, useState } from 'react';
import { Play, Square } from 'lucide-react';
import { readTranslateResult, type TranslatorStats } from '../../shared/commands';
import { host } from '../../shared/host';
import { cn } from '../../shared/cn';
import { LANGUAGE_NAMES_TH, SOURCE_LANGUAGES } from '../../shared/languages';
import { Badge, Button, PageHeader, Section, StatCard } from '../components';
import { currentAccessToken } from '../core/backend';
import { useAppStore } from '../core/appStore';
import { useInFlight } from '../core/useInFlight';
import './home.css';

export const SAMPLE_SENTENCES: Readonly<Record<string, string>> = {
  ja: 'そろそろ行かないと遅れるよ。',
  'zh-Hans': '这部剧最后一集太好看了。',
  ko: '이번 주말에 시간 있어?',
  en: 'The results will be announced next week.',
};

export const sampleSentence = (lang: string) => SAMPLE_SENTENCES[lang] ?? SAMPLE_SENTENCES.ja;

export const SIGN_IN_FOR_SAMPLE = '⚠️ เข้าสู่ระบบก่อนเพื่อลองแปล (ไปที่หน้าบัญชี)';

interface SampleResult {
  text: string;
  provider: string;
  cached: boolean;
}

/** The four figures of the statistics section. */
export function statFigures({ hits, misses }: TranslatorStats) {
  const total = hits + misses;
  return {
    total,
    cachePercent: total === 0 ? 0 : Math.round((hits / total) * 100),
    hits,
    misses,
  };
}

const GLOSSARY_SETS = ['Starfall Chronicle', '星落编年史 honorifics', 'JRPG ทั่วไป', 'คำเรียกในซีรีส์เกาหลี'];

export function HomePage() {
  const sourceLang = useAppStore((s) => s.sourceLang);
  const setSourceLang = useAppStore((s) => s.setSourceLang);
  const overlayRunning = useAppStore((s) => s.overlayRunning);
  const toggleOverlay = useAppStore((s) => s.toggleOverlay);
  const stats = useAppStore((s) => s.stats);
  const refreshStats = useAppStore((s) => s.refreshStats);

  const [result, setResult] = useState<SampleResult | null>(null);
  const [error, setError] = useState('');

  useEffect(() => {
    void refreshStats();
  }, [refreshStats]);

  const sentence = sampleSentence(sourceLang);

  // Held from the click on, before the token is read: a quick second click must not
  // start a second translation.
  const [trySample, busy] = useInFlight(async () => {
    const token = await currentAccessToken();
    if (!token) {
      setResult(null);
      setError(SIGN_IN_FOR_SAMPLE);
      return;
    }
    setError('');
    try {
      const answer = readTranslateResult(
        await host.invoke('translate_text', { text: sentence, sourceLang, targetLang: 'th', jwt: token }),
        sourceLang,
        'th',
      );
      // A reply without a text is no translation to show.
      if (answer.text === '') throw 'translate_text: no text';
      setResult({ text: answer.text, provider: answer.provider, cached: answer.cached });
    } catch {
      setResult(null);
    }
    void refreshStats();
  });

  const figures = statFigures(stats);

  return (
    <div>
      <PageHeader
        title="หน้าหลัก"
        subtitle="แปลข้อความบนหน้าจอแบบเรียลไทม์ ญี่ปุ่น / จีน / เกาหลี เป็นไทย"
        action={
          overlayRunning ? (
            <Badge variant="live">
              <span className="h-1.5 w-1.5 rounded-full" style={{ background: '#EC4899' }} />
              กำลังทำงาน
            </Badge>
          ) : (
            <Badge variant="muted">
              <span className="h-1.5 w-1.5 rounded-full" style={{ background: '#5C6B85' }} />
              หยุดอยู่
            </Badge>
          )
        }
      />

      <div className="mb-6 grid grid-cols-1 gap-6 rounded-2xl border border-ol-line bg-ol-panel p-6 md:grid-cols-2">
        <div className="flex flex-col gap-4">
          <div className="flex flex-wrap items-center gap-2">
            {SOURCE_LANGUAGES.map((lang) => (
              <button
                key={lang}
                type="button"
                onClick={() => setSourceLang(lang)}
                aria-pressed={lang === sourceLang}
                className={cn(
                  'h-9 rounded-xl px-3.5 text-sm transition-colors',
                  lang === sourceLang ? 'ol-grad text-white' : 'border border-ol-line2 text-ol-tx2 hover:text-ol-tx',
                )}
              >
                {LANGUAGE_NAMES_TH[lang]}
              </button>
            ))}
            <span className="px-1 text-ol-tx3">→</span>
            <span className="flex h-9 items-center rounded-xl border border-ol-line2 px-3.5 text-sm text-ol-tx">
              ไทย
            </span>
          </div>
          <div className="text-xs text-ol-tx2">แหล่งจับภาพ: หน้าจอหลัก</div>
          <p className="text-[13px] leading-relaxed text-ol-tx2">
            กด <kbd className="font-mono text-ol-tx">F10</kbd> เพื่อเปิดโอเวอร์เลย์ แล้วเลือกพื้นที่และแปลได้จากแถบควบคุมบนจอ (
            <kbd className="font-mono text-ol-tx">F9</kbd> = แปลพื้นที่ที่เลือก)
          </p>
          <Button size="lg" onClick={() => void toggleOverlay()} className="mt-auto self-start">
            {overlayRunning ? (
              <>
                <Square className="h-4 w-4" aria-hidden />
                ปิดโอเวอร์เลย์
              </>
            ) : (
              <>
                <Play className="h-4 w-4" aria-hidden />
                เปิดโอเวอร์เลย์
              </>
            )}
          </Button>
        </div>

        <div className="flex flex-col gap-3 rounded-2xl border border-ol-line bg-ol-panel2 p-5">
          <div className="flex items-center justify-between">
            <div className="flex items-center gap-2 text-xs text-ol-tx2">
              <img src="/icon-192.png" alt="" className="h-5 w-5 rounded" />
              ตัวอย่างสด
            </div>
            {result && (
              <span data-testid="sample-source" className="font-mono text-[11px] text-ol-tx3">
                {result.provider} · {result.cached ? 'cache' : 'live'}
              </span>
            )}
          </div>
          <div data-testid="sample-sentence" className="text-[15px] text-ol-tx2">
            {sentence}
          </div>
          <div
            key={result ? `r:${result.text}` : 'none'}
            data-testid="sample-result"
            className={cn('ol-sample-in font-display text-lg', result ? 'text-ol-tx' : 'text-ol-tx3')}
          >
            {result ? result.text : 'กดปุ่มเพื่อลองแปล'}
          </div>
          {error && (
            <div
              role="alert"
              className="rounded-xl border border-ol-pink/30 bg-ol-pink/10 px-3 py-2 text-[13px] text-ol-pink"
            >
              {error}
            </div>
          )}
          <Button size="sm" variant="secondary" disabled={busy} onClick={() => void trySample()} className="self-start">
            ลองแปลตัวอย่าง
          </Button>
        </div>
      </div>

      <Section title="สถิติ">
        <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
          <StatCard label="แปลทั้งหมด" value={figures.total} hint="ครั้งในเซสชันนี้" accent />
          <StatCard label="แคชช่วยได้" value={`${figures.cachePercent}%`} hint={`${figures.hits} ครั้ง`} />
          <StatCard label="เรียก API" value={figures.misses} hint="ครั้งที่แปลจริง" />
          <StatCard label="คำศัพท์ที่เก็บ" value={3} hint="ในคลัง (ตัวอย่าง)" />
        </div>
      </Section>

      <div className="grid grid-cols-1 gap-6 md:grid-cols-2">
        <Section title="การแปลล่าสุด">
          <div className="rounded-2xl border border-dashed border-ol-line2 px-5 py-8 text-center">
            <div className="text-sm text-ol-tx2">ยังไม่มีประวัติในเซสชันนี้</div>
            <div className="mt-1 text-xs text-ol-tx3">เริ่มแปลด้วย F9 แล้วบรรทัดที่แปลจะมาแสดงที่นี่</div>
          </div>
        </Section>
        <Section title="ชุดคำศัพท์">
          <ul className="flex flex-col gap-2">
            {GLOSSARY_SETS.map((name) => (
              <li
                key={name}
                className="flex items-center justify-between rounded-xl border border-ol-line bg-ol-panel2 px-4 py-2.5"
              >
                <span className="truncate text-sm text-ol-tx">{name}</span>
                <Badge variant="muted" size="sm">
                  ตัวอย่าง
                </Badge>
              </li>
            ))}
          </ul>
        </Section>
      </div>
    </div>
  );
}
