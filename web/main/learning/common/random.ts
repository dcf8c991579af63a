// The random choices of practice and exercises: shuffles and small draws over one uniform
// source, which tests replace with a seeded one so that a run can be repeated exactly.

/** A uniform source of numbers in [0, 1), like `Math.random`. */
export type RandomSource = () => number;

/** A uniform integer from 0 to `max` inclusive. */
export function randomInt(max: number, random: RandomSource): number {
  return Math.min(max, Math.floor(random() * (max + 1)));
}

/** A shuffled copy (Fisher–Yates); the list itself stays as it is. */
export function shuffled<T>(list: readonly T[], random: RandomSource = Math.random): T[] {
  const out = [...list];
  for (let i = out.length - 1; i > 0; i--) {
    const j = randomInt(i, random);
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}

/** A repeatable source (mulberry32) for tests and for anything that must replay a draw. */
export function seededRandom(seed: number): RandomSource {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
