// The two help dialogs: how to write a game context, and how to have an AI chatbot
// draw up a glossary list in the importer's format.
import { CopyCard } from './CopyCard';
import { HelpButton, HelpDialog } from './HelpDialog';
import {
  CONTEXT_AI_PROMPT,
  CONTEXT_BLANK_FORM,
  CONTEXT_EXAMPLES,
  GLOSSARY_AI_PROMPT,
  GLOSSARY_EXTRACT_PROMPT,
  GLOSSARY_GAME_EXAMPLE,
  GLOSSARY_HOW_TO_STEPS,
  GLOSSARY_MUSIC_EXAMPLE,
} from './helpTexts';

interface DialogProps {
  open: boolean;
  onClose(): void;
}

export function GameContextHelpDialog({ open, onClose }: DialogProps) {
  return (
    <HelpDialog
      open={open}
      onClose={onClose}
      title="วิธีเขียนบริบท"
      subtitle="บอกบริบทเนื้อหาให้ AI แปลชื่อ/ศัพท์/โทนแม่นขึ้น (เกม/เพลง/บทความ) กรอกเองหรือให้ AI ช่วยร่างก็ได้"
    >
      <CopyCard title="📋 แบบฟอร์มเปล่า (คัดลอกไปกรอกเอง)" body={CONTEXT_BLANK_FORM} />
      <CopyCard
        highlight
        title="🤖 ให้ AI ช่วยร่าง (คัดลอกไปถามแชตบอต AI แล้ววางคำตอบกลับมาในช่องบริบท)"
        body={CONTEXT_AI_PROMPT}
      />
      {CONTEXT_EXAMPLES.map((c) => (
        <CopyCard key={c.title} title={c.title} body={c.body} />
      ))}
    </HelpDialog>
  );
}

export function GlossaryHelpDialog({ open, onClose }: DialogProps) {
  return (
    <HelpDialog
      open={open}
      onClose={onClose}
      title="วิธีใช้ Glossary (ให้ AI ช่วยทำรายการ)"
      subtitle="สร้างรายการชื่อเฉพาะด้วย AI แล้ววางทีเดียว ไม่ต้องพิมพ์ทีละคำ"
    >
      <div className="rounded-xl border border-ol-line bg-ol-panel2 p-4">
        <h3 className="mb-2 text-[13px] font-medium text-ol-tx">วิธีใช้</h3>
        <ol className="flex list-decimal flex-col gap-1 pl-5 text-[13px] leading-relaxed text-ol-tx2">
          {GLOSSARY_HOW_TO_STEPS.map((s) => (
            <li key={s}>{s}</li>
          ))}
        </ol>
      </div>
      <CopyCard highlight title="🤖 ให้ AI ช่วยทำรายการ (คัดลอกไปถามแชตบอต AI ได้เลย)" body={GLOSSARY_AI_PROMPT} />
      <CopyCard
        title="🔍 ถ้า AI ไม่รู้จักเนื้อหา วางบทพูด/เนื้อหาให้ AI สกัดศัพท์ (เกม indie / เพลง / เนื้อหาเฉพาะ)"
        body={GLOSSARY_EXTRACT_PROMPT}
      />
      <CopyCard title={GLOSSARY_GAME_EXAMPLE.title} body={GLOSSARY_GAME_EXAMPLE.body} />
      <CopyCard title={GLOSSARY_MUSIC_EXAMPLE.title} body={GLOSSARY_MUSIC_EXAMPLE.body} />
    </HelpDialog>
  );
}

export function GameContextHelpButton() {
  return (
    <HelpButton
      label="ดูตัวอย่าง / วิธีเขียน"
      dialog={(open, close) => <GameContextHelpDialog open={open} onClose={close} />}
    />
  );
}

export function GlossaryHelpButton() {
  return (
    <HelpButton label="ดูตัวอย่าง / วิธีใช้" dialog={(open, close) => <GlossaryHelpDialog open={open} onClose={close} />} />
  );
}
