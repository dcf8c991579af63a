import { LANGUAGE_NAMES_TH, SOURCE_LANGUAGES } from '../../../shared/languages';
import { Switch } from '../../../shared/components/Switch';
import { hasFiveSteps } from '../common/gradedWordLists';
import { LevelPicker } from './LevelPicker';
import { useVocabularyStore } from './vocabularyStore';

function LanguageCard({ lang }: { lang: string }) {
  const on = useVocabularyStore((s) => s.captureEnabled[lang] !== false);
  const name = LANGUAGE_NAMES_TH[lang] ?? lang;
  return (
    <div data-testid={`capture-level-${lang}`} className="rounded-2xl border border-ol-line bg-ol-panel2 p-4">
      <div className="mb-3 flex items-center justify-between gap-3">
        <span className="font-display text-[15px] font-semibold text-ol-tx">{name}</span>
        <label className="flex items-center gap-2 text-xs text-ol-tx2">
          เก็บเข้าคลัง
          <Switch
            checked={on}
            aria-label={`เก็บคำภาษา${name}เข้าคลัง`}
            onChange={() => void useVocabularyStore.getState().setCaptureEnabled(lang, !on)}
          />
        </label>
      </div>
      {!on ? (
        <p className="text-[13px] text-ol-tx3">แปลอย่างเดียว ไม่เก็บคำเข้าคลัง</p>
      ) : hasFiveSteps(lang) ? (
        <LevelPicker lang={lang} />
      ) : (
        <p className="text-[13px] text-ol-tx3">เก็บคำทุกคำเข้าคลัง (ยังไม่มีรายการระดับสำหรับภาษานี้)</p>
      )}
    </div>
  );
}

/** Per source language: whether its words are captured, and the player's level. */
export function CaptureLevelSettings() {
  return (
    <div className="flex flex-col gap-3">
      {SOURCE_LANGUAGES.map((lang) => (
        <LanguageCard key={lang} lang={lang} />
      ))}
    </div>
  );
}
