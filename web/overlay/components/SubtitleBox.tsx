import { GripHorizontal, Radio, TriangleAlert } from 'lucide-react';
import { useRef } from 'react';
import { cn } from '../../shared/cn';
import { fontForLanguage } from '../../shared/languages';
import { FADE_MS, SUBTITLE_FONT_SIZES } from '../engine/constants';
import { realtimeDisplayText } from '../engine/realtime';
import type { OverlayState } from '../engine/state';
import { useController, useOverlay } from './context';
import { CrossfadeText } from './CrossfadeText';
import { useDelayedUnmount } from './useDelayedUnmount';
import { startPointerDrag } from './drag';

/** The caption text: realtime lines in every mode, else the translation in subtitle mode. */
export function subtitleText(s: OverlayState): string {
  if (s.realtime.on) return realtimeDisplayText(s.realtime);
  if (s.displayMode === 'subtitle') return s.translation?.text ?? '';
  return '';
}

export function SubtitleBox() {
  const ctl = useController();
  const text = useOverlay(subtitleText);
  const visible = useOverlay((s) => !s.selecting && !s.subHidden) && text !== '';
  const anchor = useOverlay((s) => s.subPos);
  const opacity = useOverlay((s) => s.subOpacity);
  const size = SUBTITLE_FONT_SIZES[useOverlay((s) => s.subFont)];
  const rtOn = useOverlay((s) => s.realtime.on);
  const paused = useOverlay((s) => s.realtime.paused);
  const idle = useOverlay((s) => s.realtime.idle);
  const previous = useOverlay((s) => (s.realtime.on ? s.realtime.previous : null));
  const suspect = useOverlay((s) => s.suspect !== null);
  const targetLang = useOverlay((s) => s.targetLang);
  const { mounted, shown } = useDelayedUnmount(visible);
  const lastText = useRef(text);
  if (visible) lastText.current = text;
  if (!mounted) return null;

  const font = fontForLanguage(targetLang);
  const shownText = lastText.current;
  return (
    <div
      data-testid="subtitle-box"
      className="pointer-events-none absolute"
      style={{
        left: `${anchor.fx * 100}%`,
        top: `${anchor.fy * 100}%`,
        transform: 'translateX(-50%)',
        maxWidth: '80%',
        opacity: shown ? 1 : 0,
        transition: `opacity ${FADE_MS}ms ease`,
      }}
    >
      <div
        className="overflow-hidden rounded-xl"
        style={{ background: `rgba(5,8,18,${opacity})`, border: rtOn ? '1px solid rgba(236,72,153,0.4)' : undefined }}
      >
        <div
          data-testid="subtitle-handle"
          className="ol-interactive pointer-events-auto flex h-5 cursor-grab items-center justify-center gap-1.5 border-b border-ol-line"
          title="ลากเพื่อย้ายกล่องคำบรรยาย"
          onMouseDown={(e) => {
            e.preventDefault();
            const s = ctl.state;
            const offX = e.clientX - s.subPos.fx * window.innerWidth;
            const offY = e.clientY - s.subPos.fy * window.innerHeight;
            ctl.setSubDragging(true);
            startPointerDrag({
              move: (x, y) =>
                ctl.setSubPos({ fx: (x - offX) / window.innerWidth, fy: (y - offY) / window.innerHeight }),
              end: () => ctl.setSubDragging(false),
            });
          }}
        >
          <GripHorizontal size={14} className="text-ol-tx3" />
          {rtOn && (
            <Radio
              size={12}
              data-testid="subtitle-radio"
              className={cn(paused ? 'text-amber-400' : idle ? 'text-ol-pink/50' : 'animate-pulse text-ol-pink')}
            />
          )}
          {suspect && <TriangleAlert size={12} className="text-amber-400" />}
        </div>
        <div
          lang={font.lang}
          className="ol-target-text px-4 py-2 text-center font-semibold text-white"
          style={{
            fontFamily: font.font,
            lineHeight: Math.max(font.lineHeight, 1.5),
            fontSize: size,
            textShadow: '0 2px 6px rgba(0,0,0,0.95)',
          }}
        >
          {rtOn && previous !== null && (
            <div
              aria-hidden="true"
              data-testid="subtitle-previous"
              style={{
                opacity: 0.5,
                fontSize: Math.round(size * 0.82),
                lineHeight: 1.3,
                marginBottom: 2,
                animation: `olFadeIn ${FADE_MS}ms ease`,
              }}
            >
              {previous}
            </div>
          )}
          {shownText === '' ? '(ว่าง)' : <CrossfadeText text={shownText} />}
        </div>
      </div>
    </div>
  );
}
