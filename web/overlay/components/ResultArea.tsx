import { CircleCheck, Pencil, RotateCw, Sparkles, TriangleAlert } from 'lucide-react';
import { fontForLanguage, shortLabel } from '../../shared/languages';
import { joinLines } from '../../shared/segmentation';
import type { OverlayState } from '../engine/state';
import { useController, useOverlay } from './context';
import { CrossfadeText } from './CrossfadeText';
import { modeShortLabel } from './displayModes';

export const PROMPT_WITH_REGION = 'กด F9 หรือ “แปล” เพื่อแปลพื้นที่ที่เลือก';
export const PROMPT_WITHOUT_REGION = 'กด “เลือกพื้นที่” เพื่อเริ่ม';

/** The small facts under a translation: languages, provider, timings, boxes. */
export function resultFacts(s: Pick<OverlayState, 'translation' | 'timings' | 'ocr'>): string[] {
  const t = s.translation;
  if (!t) return [];
  const facts = [`${shortLabel(t.source_lang)} → ${shortLabel(t.target_lang)}`];
  if (s.timings) {
    facts.push(`${s.timings.engine === 'vision' ? 'Vision' : 'OCR'} ${Math.round(s.timings.ocrMs)}ms`);
    if (s.timings.translateMs > 0) facts.push(`แปล ${(s.timings.translateMs / 1000).toFixed(1)}s`);
  }
  const boxes = s.ocr?.line_boxes;
  if (boxes && boxes.length > 0) {
    const words = boxes.reduce((n, line) => n + (Array.isArray(line.words) ? line.words.length : 0), 0);
    facts.push(`boxes ${boxes.length}บรรทัด/${words}คำ`);
  }
  return facts;
}

function SuspectBox() {
  const ctl = useController();
  const suspect = useOverlay((s) => s.suspect);
  const rtOn = useOverlay((s) => s.realtime.on);
  const open = useOverlay((s) => s.correctionOpen);
  const text = useOverlay((s) => s.correctionText);
  if (!suspect) return null;
  const why = suspect.reason === 'mixed-script' ? ' (สคริปต์ปน)' : suspect.reason === 'symbols' ? ' (อักขระแปลก)' : '';
  return (
    <div
      data-testid="suspect-box"
      className="mt-2 rounded-lg border border-amber-400/40 bg-amber-400/10 p-2 text-[12px] text-amber-200"
    >
      <div className="flex items-center gap-1.5">
        <TriangleAlert size={14} className="text-amber-400" />
        <span>{`OCR อาจอ่านเพี้ยน${why}`}</span>
      </div>
      {open ? (
        <div className="mt-2 flex flex-col gap-1.5">
          <textarea
            rows={2}
            autoFocus
            value={text}
            placeholder="พิมพ์/วางข้อความที่ถูกต้อง แล้วกดแปล"
            onChange={(e) => ctl.setCorrectionText(e.currentTarget.value)}
            className="w-full resize-none rounded-md border border-ol-line2 bg-black/30 p-1.5 text-[13px] text-ol-tx outline-none select-text"
          />
          <div className="flex gap-1.5">
            <button
              type="button"
              className="ol-grad rounded-md px-2 py-1 text-white"
              onClick={() => void ctl.submitCorrection()}
            >
              แปลข้อความนี้
            </button>
            <button
              type="button"
              className="rounded-md border border-ol-line2 px-2 py-1 text-ol-tx2"
              onClick={() => ctl.closeCorrection()}
            >
              ยกเลิก
            </button>
          </div>
        </div>
      ) : (
        <div className="mt-1.5 flex gap-1.5">
          {!rtOn && (
            <button
              type="button"
              className="flex items-center gap-1 rounded-md border border-amber-400/40 px-2 py-0.5"
              onClick={() => void ctl.readAgain()}
            >
              <RotateCw size={12} /> อ่านใหม่
            </button>
          )}
          <button
            type="button"
            className="flex items-center gap-1 rounded-md border border-amber-400/40 px-2 py-0.5"
            onClick={() => ctl.openCorrection()}
          >
            <Pencil size={12} /> แก้ข้อความ
          </button>
        </div>
      )}
    </div>
  );
}

/** The foot of the toolbar: the read text, the result or the prompt, facts and errors. */
export function ResultArea() {
  const showSource = useOverlay((s) => s.appearance.showSource);
  const fontScale = useOverlay((s) => s.appearance.fontScale);
  const ocr = useOverlay((s) => s.ocr);
  const sourceLang = useOverlay((s) => s.sourceLang);
  const allKnown = useOverlay((s) => s.allKnown);
  const translation = useOverlay((s) => s.translation);
  const timings = useOverlay((s) => s.timings);
  const mode = useOverlay((s) => s.displayMode);
  const busy = useOverlay((s) => s.busy);
  const status = useOverlay((s) => s.status);
  const region = useOverlay((s) => s.region);
  const error = useOverlay((s) => s.error);
  const src = fontForLanguage(sourceLang);
  const facts = resultFacts({ translation, timings, ocr });

  let main;
  if (allKnown) {
    main = (
      <div className="flex items-center gap-1.5 text-[13px] text-emerald-300" data-testid="result-all-known">
        <CircleCheck size={15} className="text-ol-green" />
        อ่านได้ทุกคำแล้ว กด F9 อีกครั้งเพื่อแปล
      </div>
    );
  } else if (translation) {
    if (mode === 'pill') {
      const tgt = fontForLanguage(translation.target_lang);
      main = (
        <div
          data-testid="result-translation"
          lang={tgt.lang}
          className="ol-target-text font-semibold text-white"
          style={{ fontFamily: tgt.font, lineHeight: tgt.lineHeight, fontSize: 20 * fontScale }}
        >
          {translation.text === '' ? '(ว่าง)' : <CrossfadeText text={translation.text} />}
        </div>
      );
    } else {
      main = (
        <div className="flex items-center gap-1.5 text-[13px] text-ol-tx2" data-testid="result-elsewhere">
          <Sparkles size={14} className="text-ol-pink" />
          {`แสดงคำแปลบนหน้าจอ (โหมด${modeShortLabel(mode)}) ดูที่พื้นที่ที่เลือก`}
        </div>
      );
    }
  } else {
    main = (
      <div className="font-display text-ol-tx2" style={{ fontSize: 20 * fontScale }} data-testid="result-prompt">
        {busy ? status : region ? PROMPT_WITH_REGION : PROMPT_WITHOUT_REGION}
      </div>
    );
  }

  return (
    <div className="border-t border-ol-line px-3.5 pb-3 pt-2.5" data-testid="result-area">
      {showSource && ocr && (
        <div
          data-testid="result-source"
          lang={src.lang}
          className="ol-target-text mb-1.5 text-[13px] text-ol-tx2"
          style={{ fontFamily: src.font, lineHeight: src.lineHeight }}
        >
          {ocr.text === '' ? '(ว่าง)' : joinLines(ocr.text, sourceLang)}
        </div>
      )}
      <SuspectBox />
      <div className="mt-1">{main}</div>
      {translation && (
        <div className="mt-1.5 flex flex-wrap gap-x-2 font-mono text-[10px] text-ol-tx3" data-testid="result-facts">
          <span>{facts[0]}</span>
          <span className="text-ol-pink">{`${translation.provider} · ${translation.cached ? 'cache' : 'live'}`}</span>
          {facts.slice(1).map((f) => (
            <span key={f}>{f}</span>
          ))}
        </div>
      )}
      {error !== '' && (
        <div
          data-testid="result-error"
          className="mt-2 rounded-lg border border-ol-pink/40 bg-ol-pink/10 px-2 py-1.5 text-[12px] text-pink-200"
        >
          {error}
        </div>
      )}
    </div>
  );
}
