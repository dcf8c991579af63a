// Per-user request limit of the functions, in fixed one-minute windows. It
// protects the model key's quota from one runaway client; it lives in memory,
// per runtime instance.

export class RateLimiter {
  #windows = new Map<string, { start: number; count: number }>();

  constructor(
    private readonly perMinute: number,
    private readonly now: () => number = Date.now,
  ) {}

  // True when the request may go ahead.
  take(key: string): boolean {
    if (!(this.perMinute > 0)) return true;
    const t = this.now();
    const w = this.#windows.get(key);
    if (!w || t - w.start >= 60_000) {
      this.#windows.set(key, { start: t, count: 1 });
      if (this.#windows.size > 10_000) this.#prune(t);
      return true;
    }
    if (w.count >= this.perMinute) return false;
    w.count += 1;
    return true;
  }

  reset(): void {
    this.#windows.clear();
  }

  #prune(t: number): void {
    for (const [k, w] of this.#windows) if (t - w.start >= 60_000) this.#windows.delete(k);
  }
}

export function perMinuteSetting(value: string | undefined, fallback: number): number {
  if (value === undefined || value.trim() === '') return fallback;
  const n = Number(value);
  return Number.isInteger(n) && n >= 0 ? n : fallback;
}
