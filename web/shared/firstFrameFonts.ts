// Laid out before its faces have arrived, a page's first frame is set in the system
// fallbacks of each family list (a font lookup per family, weight and size, most of them
// for families this system does not have) and set again as each face arrives. With the
// faces of the first frame loaded first, that frame is laid out once, in its own faces.
// They come from the program itself, so the wait is a few milliseconds.

/** Faces as `document.fonts.load` takes them: weight, size and family. */
export type FaceQuery = string;

// One Latin and one Thai letter: each face comes in subsets by Unicode range.
const SAMPLE = 'Aก';

/** Settles once every face has loaded or failed, or `limitMs` has passed; never rejects. */
export function firstFrameFonts(faces: readonly FaceQuery[], limitMs = 300): Promise<void> {
  const fonts = typeof document === 'undefined' ? undefined : document.fonts;
  if (!fonts || typeof fonts.load !== 'function') return Promise.resolve();
  const loaded = Promise.all(
    faces.map((face) => {
      try {
        return fonts.load(face, SAMPLE).catch(() => []);
      } catch {
        return [];
      }
    }),
  ).then(() => {});
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((resolve) => {
    timer = setTimeout(resolve, limitMs);
  });
  return Promise.race([loaded, limit]).finally(() => clearTimeout(timer));
}
