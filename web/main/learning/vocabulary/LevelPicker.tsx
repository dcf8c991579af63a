import { useState } from 'react';
import { cn } from '../../../shared/cn';
import { languageNameTh } from '../../../shared/languages';
import { levelStep, levelWordCount, STEP_TEXTS, stepLevel } from '../common/gradedWordLists';
import { levelIdxKey, readStored, writeStored } from '../../../shared/storage';
import { useVocabularyStore } from './vocabularyStore';

const thaiCount = (n: number) => n.toLocaleString('th-TH');

export const neverStudiedText = (lang: string) => `ยังไม่เคยเรียน${languageNameTh(lang)}เลย`;

function readStoredStep(lang: string): number {
  const raw = readStored(levelIdxKey(lang));
  return raw === null ? Number.NaN : Number(raw);
}

/**
 * The step shown as chosen. The stored step only tells apart steps that select the same
 * level; a level chosen elsewhere (onboarding, another device) shows its first step.
 */
export function currentStep(lang: string, stored: number, level: string | null): number {
  if (stored === 0 && !level) return 0;
  if (Number.isInteger(stored) && stored >= 1 && stored <= 5 && level && stepLevel(lang, stored) === level)
    return stored;
  return levelStep(lang, level);
}

export function LevelPicker({ lang }: { lang: string }) {
  const level = useVocabularyStore((s) =>
    Object.prototype.hasOwnProperty.call(s.levels, lang) ? s.levels[lang] : null,
  );
  const [stored, setStored] = useState(() => readStoredStep(lang));
  const step = currentStep(lang, stored, level);

  const choose = (n: number) => {
    writeStored(levelIdxKey(lang), String(n));
    setStored(n);
    const store = useVocabularyStore.getState();
    const next = stepLevel(lang, n);
    void (next === null ? store.clearLevel(lang) : store.setLevel(lang, next));
  };

  const texts = [neverStudiedText(lang), ...STEP_TEXTS];
  return (
    <div data-testid={`level-picker-${lang}`}>
      <div className="mb-2 flex items-baseline justify-between gap-3">
        <span className="text-[13px] text-ol-tx2">คุณเข้าใจภาษานี้แค่ไหน</span>
        {level && (
          <span className="font-mono text-xs text-ol-green">รู้แล้ว ~{thaiCount(levelWordCount(lang, level))} คำ</span>
        )}
      </div>
      <div className="grid grid-cols-3 gap-2 xl:grid-cols-6">
        {texts.map((text, n) => (
          <button
            key={n}
            type="button"
            aria-pressed={n === step}
            onClick={() => choose(n)}
            className={cn(
              'min-h-[52px] rounded-xl border px-2.5 py-2 text-left text-xs leading-snug transition-colors',
              n === step
                ? 'ol-grad border-transparent font-medium text-white shadow-[0_4px_14px_-6px_rgba(99,102,241,0.7)]'
                : 'border-ol-line bg-white/[0.03] text-ol-tx2 hover:border-ol-line2 hover:bg-white/[0.06] hover:text-ol-tx',
            )}
          >
            {text}
          </button>
        ))}
      </div>
      <p className="mt-2 text-[11px] text-ol-tx3">
        {level ? 'คำที่คุณน่าจะรู้แล้วจะไม่เข้าคลังและไม่ต้องแปล · เปลี่ยนได้ทุกเมื่อ' : 'ยังไม่เคยเรียน เก็บคำทุกคำ (เหมือนเดิม)'}
      </p>
    </div>
  );
}
