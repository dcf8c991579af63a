// Development answers for a runtime without a model key: clearly marked,
// deterministic, and of the same shapes as the model's, so the program can be
// tried offline and tests can tell what arrived.

export const DEV_VISION_TEXT = '[dev ocr] テストの文章';

export function devTranslation(text: string, target: string): string {
  return `[dev ${target}] ${text}`;
}

// Sentence ends of the languages the program reads; a line break ends a
// sentence too.
export function splitSentencesForDev(text: string): string[] {
  const out: string[] = [];
  const re = /[^。！？!?.\n]+[。！？!?.]*|[。！？!?.]+/gu;
  for (const m of text.matchAll(re)) {
    const s = m[0].trim();
    if (s !== '') out.push(s);
  }
  return out;
}
