import { useLayoutEffect, useRef, useState } from 'react';
import { fontForLanguage } from '../../shared/languages';
import { joinLines } from '../../shared/segmentation';
import { useOverlay } from './context';
import { KnownWordHighlight } from './KnownWordHighlight';

/** The least width of the panel box, in CSS pixels. */
export const PANEL_MIN_WIDTH = 240;

/** The largest font size (22 x scale down to 14) at which the text fits above the page foot. */
export function fitPanelFont(
  el: HTMLElement,
  opts: { fontScale: number; regionTop: number; pageHeight: number; showSource: boolean },
): number {
  const reserve = opts.showSource ? 44 : 22;
  const available = Math.max(48, 0.94 * opts.pageHeight - opts.regionTop - reserve);
  let size = Math.round(opts.fontScale * 22);
  el.style.fontSize = `${size}px`;
  for (let i = 0; i < 40 && size > 14 && el.scrollHeight > available; i++) {
    size -= 1;
    el.style.fontSize = `${size}px`;
  }
  return size;
}

/** The translation laid over the marked region itself. */
export function PanelBox() {
  const mode = useOverlay((s) => s.displayMode);
  const translation = useOverlay((s) => s.translation);
  const region = useOverlay((s) => s.region);
  const selecting = useOverlay((s) => s.selecting);
  const appearance = useOverlay((s) => s.appearance);
  const ocr = useOverlay((s) => s.ocr);
  const sourceLang = useOverlay((s) => s.sourceLang);
  const targetLang = useOverlay((s) => s.targetLang);
  const knownSet = useOverlay((s) =>
    Object.prototype.hasOwnProperty.call(s.knownWords, s.sourceLang) ? s.knownWords[s.sourceLang] : null,
  );
  const [fontSize, setFontSize] = useState(20);
  const textRef = useRef<HTMLDivElement>(null);
  const visible = mode === 'panel' && translation !== null && region !== null && !selecting;

  useLayoutEffect(() => {
    if (mode !== 'panel' || !translation || !region || !textRef.current) return;
    setFontSize(
      fitPanelFont(textRef.current, {
        fontScale: appearance.fontScale,
        regionTop: region.fy * window.innerHeight,
        pageHeight: window.innerHeight,
        showSource: appearance.showSource,
      }),
    );
  }, [mode, translation, region, appearance.fontScale, appearance.showSource, visible]);

  if (!visible || !translation || !region) return null;
  const src = fontForLanguage(sourceLang);
  const tgt = fontForLanguage(translation.target_lang || targetLang);
  const readText = ocr?.text ?? '';
  return (
    <div
      data-testid="panel-box"
      className="pointer-events-none absolute overflow-hidden rounded-xl border border-ol-indigo/30 px-3 py-2 shadow-[0_10px_30px_rgba(0,0,0,0.6)]"
      style={{
        // A region narrower than a few words still gets a box that holds a line of them,
        // kept on the page when the region lies at its right edge.
        left: `min(${region.fx * 100}%, calc(100% - ${PANEL_MIN_WIDTH}px))`,
        top: `${region.fy * 100}%`,
        width: `${region.fw * 100}%`,
        minWidth: PANEL_MIN_WIDTH,
        minHeight: `${region.fh * 100}%`,
        maxHeight: `${Math.max(8, 94 - region.fy * 100)}vh`,
        background: 'rgba(8,13,28,0.9)',
      }}
    >
      {appearance.showSource && readText !== '' && (
        <div className="mb-1" lang={src.lang}>
          {knownSet ? (
            <KnownWordHighlight text={readText} language={sourceLang} known={knownSet} font={src.font} />
          ) : (
            <div className="truncate text-[11px] text-ol-tx3" style={{ fontFamily: src.font }}>
              {joinLines(readText, sourceLang)}
            </div>
          )}
        </div>
      )}
      <div
        ref={textRef}
        data-testid="panel-text"
        lang={tgt.lang}
        className="ol-target-text font-semibold text-white"
        style={{ fontFamily: tgt.font, lineHeight: tgt.lineHeight, fontSize }}
      >
        {translation.text === '' ? '(ว่าง)' : translation.text}
      </div>
    </div>
  );
}
