// Everything the player sets once and the overlay then uses, plus the host's OCR packs,
// diagnostics, updates and log file.
import type { ReactNode } from 'react';
import { LANGUAGE_NAMES_TH, SOURCE_LANGUAGES, TARGET_LANGUAGES } from '../../shared/languages';
import { APPEARANCE_LIMITS } from '../../shared/appearance';
import { Chip } from '../../shared/components/Chip';
import { Slider } from '../../shared/components/Slider';
import { Switch } from '../../shared/components/Switch';
import { Badge, PageHeader, Section, SettingRow } from '../components';
import { GAME_CONTEXT_MAX_UNITS, useAppStore } from '../core/appStore';
import { GlossaryEditor } from '../glossary/GlossaryEditor';
import { GameContextHelpButton } from '../glossary/HelpDialogs';
import { CONTEXT_PLACEHOLDER } from '../glossary/helpTexts';
import { CaptureLevelSettings } from '../learning/vocabulary/CaptureLevelSettings';
import { ErrorBoundary } from './ErrorBoundary';
import { LogSection } from './LogSection';
import { OcrDiagnostics } from './OcrDiagnostics';
import { OcrSection } from './OcrSection';
import { SettingsCard } from './SettingsCard';
import { StartupSection } from './StartupSection';
import { UpdateSection } from './UpdateSection';

function Choice({
  codes,
  chosen,
  onChoose,
}: {
  codes: readonly string[];
  chosen: string;
  onChoose(code: string): void;
}) {
  return (
    <div className="flex flex-wrap justify-end gap-1.5">
      {codes.map((code) => (
        <Chip
          key={code}
          active={code === chosen}
          onClick={() => onChoose(code)}
          className="h-8 rounded-lg px-3 text-[13px]"
        >
          {LANGUAGE_NAMES_TH[code] ?? code}
        </Chip>
      ))}
    </div>
  );
}

const Key = ({ children }: { children: ReactNode }) => (
  <kbd className="inline-flex h-7 min-w-9 items-center justify-center rounded-lg border border-ol-line2 bg-white/[0.04] px-2 font-mono text-xs text-ol-tx">
    {children}
  </kbd>
);

function GameContextBlock() {
  const gameContext = useAppStore((s) => s.gameContext);
  const setGameContext = useAppStore((s) => s.setGameContext);
  return (
    <SettingsCard className="py-4">
      <div className="flex items-start justify-between gap-3">
        <h3 className="text-sm font-medium text-ol-tx">บอกบริบทเนื้อหาให้ AI แปลแม่นขึ้น (เกม / เพลง / บทความ)</h3>
        <GameContextHelpButton />
      </div>
      <p className="mt-0.5 text-xs text-ol-tx2">ใส่ตอนเปลี่ยนเนื้อหา AI จะใช้แปลชื่อเฉพาะ ศัพท์เฉพาะ และโทนให้ตรงขึ้น</p>
      <textarea
        aria-label="บริบทเนื้อหา"
        rows={3}
        maxLength={GAME_CONTEXT_MAX_UNITS}
        value={gameContext}
        placeholder={CONTEXT_PLACEHOLDER}
        onChange={(e) => setGameContext(e.currentTarget.value)}
        className="mt-3 w-full resize-y rounded-xl border border-ol-line bg-black/40 px-3 py-2 text-[13px] leading-relaxed text-ol-tx placeholder:text-ol-tx3 focus:border-ol-indigo/60 focus:outline-none focus:ring-1 focus:ring-ol-indigo/40"
      />
      <div className="mt-1.5 flex items-center justify-between text-xs">
        <span className="text-ol-tx2">{gameContext ? 'ใช้กับทั้งโหมดแปลด้วยมือ (F9) และเรียลไทม์' : 'เว้นว่างได้ (แปลปกติ)'}</span>
        <span data-testid="context-count" className="tabular-nums text-ol-tx3">
          {gameContext.length}/{GAME_CONTEXT_MAX_UNITS}
        </span>
      </div>
    </SettingsCard>
  );
}

function AppearanceBlock() {
  const cfg = useAppStore((s) => s.cfg);
  const setCfg = useAppStore((s) => s.setCfg);
  return (
    <SettingsCard>
      <SettingRow label="ความทึบพื้นหลัง" hint={`${Math.round(cfg.opacity * 100)}%`}>
        <Slider
          aria-label="ความทึบพื้นหลัง"
          value={cfg.opacity}
          {...APPEARANCE_LIMITS.opacity}
          onChange={(opacity) => setCfg({ opacity })}
          className="w-52"
        />
      </SettingRow>
      <SettingRow label="ขนาดตัวอักษร" hint={`${cfg.fontScale.toFixed(2)}×`}>
        <Slider
          aria-label="ขนาดตัวอักษร"
          value={cfg.fontScale}
          {...APPEARANCE_LIMITS.fontScale}
          onChange={(fontScale) => setCfg({ fontScale })}
          className="w-52"
        />
      </SettingRow>
      <SettingRow label="แสดงข้อความต้นฉบับ" hint="โชว์ข้อความเดิมเหนือคำแปล">
        <Switch
          aria-label="แสดงข้อความต้นฉบับ"
          checked={cfg.showSource}
          onChange={(showSource) => setCfg({ showSource })}
        />
      </SettingRow>
    </SettingsCard>
  );
}

export function SettingsPage() {
  const sourceLang = useAppStore((s) => s.sourceLang);
  const targetLang = useAppStore((s) => s.targetLang);
  const setSourceLang = useAppStore((s) => s.setSourceLang);
  const setTargetLang = useAppStore((s) => s.setTargetLang);
  const honorificMode = useAppStore((s) => s.honorificMode);
  const setHonorificMode = useAppStore((s) => s.setHonorificMode);

  return (
    <div>
      <PageHeader title="ตั้งค่า" subtitle="ภาษา ปุ่มลัด เครื่อง OCR และพฤติกรรมการเริ่มทำงาน" />

      <Section title="ภาษา">
        <SettingsCard>
          <SettingRow label="ภาษาต้นทาง" hint="ภาษาของข้อความที่ต้องการแปล">
            <Choice codes={SOURCE_LANGUAGES} chosen={sourceLang} onChoose={setSourceLang} />
          </SettingRow>
          <SettingRow label="ภาษาปลายทาง" hint="ภาษาที่ต้องการให้แปลออกมา สลับได้บนแถบควบคุมระหว่างเล่นด้วย">
            <Choice codes={TARGET_LANGUAGES} chosen={targetLang} onChoose={setTargetLang} />
          </SettingRow>
        </SettingsCard>
      </Section>

      <Section title="คำเรียกเกาหลี">
        <SettingsCard>
          <SettingRow
            label="คงคำเรียกแบบเกาหลี (โอปป้า/ฮยอง)"
            hint="เปิด = คงคำเรียกเกาหลี · ปิด = แปลเป็นไทย (พี่/พี่ชาย) ใช้เฉพาะตอนแปลจากเกาหลี"
          >
            <Switch aria-label="คงคำเรียกแบบเกาหลี" checked={honorificMode} onChange={setHonorificMode} />
          </SettingRow>
        </SettingsCard>
      </Section>

      <Section title="บริบทเนื้อหา">
        <GameContextBlock />
      </Section>

      <Section title="คำแปลเฉพาะ (Glossary)">
        <SettingsCard className="py-4">
          <ErrorBoundary label="GlossaryEditor">
            <GlossaryEditor />
          </ErrorBoundary>
        </SettingsCard>
      </Section>

      <Section title="ระดับภาษา (โหมดเรียนรู้)">
        <p className="mb-3 text-xs text-ol-tx2">
          เลือกระดับภาษาของคุณ คำที่ระดับนั้นลงไปจะถือว่ารู้แล้ว ไม่เก็บเข้าคลังและไม่ต้องแปล (เปลี่ยนได้ทุกเมื่อ · ต้องเข้าสู่ระบบ)
        </p>
        <CaptureLevelSettings />
      </Section>

      <Section title="ปุ่มลัด">
        <SettingsCard>
          <SettingRow label="เปิด/ปิดโอเวอร์เลย์" hint="กดเพื่อแสดงหรือซ่อนแผ่นแปล">
            <Key>F10</Key>
          </SettingRow>
          <SettingRow label="แปลพื้นที่ที่เลือก" hint="จับภาพพื้นที่แล้วแปลทันที">
            <Key>F9</Key>
          </SettingRow>
          <SettingRow label="ตั้งปุ่มลัดเอง" hint="กำหนดปุ่มลัดเอง (เร็วๆ นี้)">
            <Badge variant="muted">เร็วๆ นี้</Badge>
          </SettingRow>
        </SettingsCard>
      </Section>

      <Section title="เครื่อง OCR">
        <OcrSection />
      </Section>

      <Section title="ตรวจสอบ OCR (วินิจฉัย)">
        <ErrorBoundary label="OcrDiagnostics">
          <OcrDiagnostics />
        </ErrorBoundary>
      </Section>

      <UpdateSection />

      <Section title="บันทึกการทำงาน">
        <LogSection />
      </Section>

      <Section title="หน้าตาโอเวอร์เลย์">
        <AppearanceBlock />
      </Section>

      <Section title="การเริ่มทำงาน">
        <StartupSection />
      </Section>

      <p className="pb-2 text-[11px] leading-relaxed text-ol-tx3">
        ข้อมูลระดับคำศัพท์ภาษาอังกฤษจาก New General Service List (NGSL) โดย Browne, Culligan &amp; Phillips ใช้ภายใต้สัญญาอนุญาต
        CC BY-SA 4.0 · ที่มาของรายการคำทั้งหมดดูได้ในไฟล์แสดงที่มา (attributions) ที่มากับโปรแกรม
      </p>
    </div>
  );
}
