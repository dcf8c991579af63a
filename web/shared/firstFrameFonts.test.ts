import { afterEach, describe, expect, it, vi } from 'vitest';
import { firstFrameFonts } from './firstFrameFonts';

const FACES = ['400 1em "Noto Sans Thai"', '600 1em Kanit'];

function withFonts(load: (face: string, text: string) => Promise<FontFace[]>) {
  const spy = vi.fn(load);
  Object.defineProperty(document, 'fonts', { configurable: true, value: { load: spy } });
  return spy;
}

afterEach(() => {
  delete (document as { fonts?: unknown }).fonts;
  vi.useRealTimers();
});

describe('first frame fonts', () => {
  it('asks for every face with a Latin and a Thai letter, and settles when they have loaded', async () => {
    const load = withFonts(async () => []);
    await expect(firstFrameFonts(FACES)).resolves.toBeUndefined();
    expect(load.mock.calls).toEqual(FACES.map((face) => [face, 'Aก']));
  });

  it('settles at once where the engine has no font loading', async () => {
    delete (document as { fonts?: unknown }).fonts;
    await expect(firstFrameFonts(FACES)).resolves.toBeUndefined();
  });

  // The page renders after this promise: a face that fails must not keep it blank.
  it.each([
    ['rejects', () => Promise.reject(new Error('bad font'))],
    [
      'throws',
      () => {
        throw new SyntaxError('bad face query');
      },
    ],
  ])('settles when a face load %s', async (_, load) => {
    withFonts(load as () => Promise<FontFace[]>);
    await expect(firstFrameFonts(FACES)).resolves.toBeUndefined();
  });

  it('gives up on a face that never arrives at the limit', async () => {
    vi.useFakeTimers();
    withFonts(() => new Promise(() => {}));
    let settled = false;
    void firstFrameFonts(FACES, 300).then(() => {
      settled = true;
    });
    await vi.advanceTimersByTimeAsync(299);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe(true);
  });
});
