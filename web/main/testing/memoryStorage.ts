/** A Storage of its own per test, so clients never share a stored session. */
export function memoryStorage(): Storage {
  const m = new Map<string, string>();
  return {
    get length() {
      return m.size;
    },
    clear: () => m.clear(),
    getItem: (k) => m.get(k) ?? null,
    key: (i) => [...m.keys()][i] ?? null,
    removeItem: (k) => void m.delete(k),
    setItem: (k, v) => void m.set(k, String(v)),
  };
}

/** A Storage that refuses a write, as a full page storage does, once its texts would pass `limit` characters. */
export function quotaStorage(limit: number): Storage & { limit: number } {
  const inner = memoryStorage();
  const size = (except: string) => {
    let n = 0;
    for (let i = 0; i < inner.length; i++) {
      const k = inner.key(i)!;
      if (k !== except) n += k.length + inner.getItem(k)!.length;
    }
    return n;
  };
  const storage = Object.create(inner) as Storage & { limit: number };
  storage.limit = limit;
  storage.setItem = (k: string, v: string) => {
    if (size(k) + k.length + String(v).length > storage.limit)
      throw new DOMException('the quota has been exceeded', 'QuotaExceededError');
    inner.setItem(k, v);
  };
  return storage;
}
