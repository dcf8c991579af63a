import { segmentWords } from '../../shared/segmentation';

interface Props {
  text: string;
  language: string;
  known: ReadonlySet<string>;
  font: string;
}

/** The read line with its known words dimmed and the other content words underlined. */
export function KnownWordHighlight({ text, language, known, font }: Props) {
  const segments = segmentWords(text, language, known);
  let n = 0;
  let k = 0;
  for (const s of segments) {
    if (!s.isContent) continue;
    n += 1;
    if (known.has(s.normalized)) k += 1;
  }
  return (
    <div
      className="ol-target-text text-[12px] leading-relaxed"
      style={{ fontFamily: font }}
      data-testid="known-highlight"
    >
      {segments.map((s, i) =>
        !s.isContent ? (
          <span key={i}>{s.text}</span>
        ) : known.has(s.normalized) ? (
          <span key={i} data-known="1" style={{ opacity: 0.4 }}>
            {s.text}
          </span>
        ) : (
          <span
            key={i}
            data-known="0"
            style={{
              color: '#E6EAF5',
              textDecorationLine: 'underline',
              textDecorationColor: 'rgba(99,102,241,0.5)',
              textUnderlineOffset: '2px',
            }}
          >
            {s.text}
          </span>
        ),
      )}
      {n > 0 && <span className="ml-1 font-mono text-[10px] text-ol-tx3">{`· รู้ ${k}/${n} คำ`}</span>}
    </div>
  );
}
