// Stores register page-lifetime listeners on the host; a test gets a host whose
// listeners it can drop afterwards, so one test's store never answers the next test's events.
import type { Host, Unlisten } from '../../shared/host';

export interface ScopedHost extends Host {
  dispose(): void;
}

export function scopedHost(inner: Host): ScopedHost {
  const registered: Unlisten[] = [];
  return {
    invoke: (cmd, ...args) => inner.invoke(cmd, ...args),
    emit: (event, payload) => inner.emit(event, payload),
    emitTo: (target, event, payload) => inner.emitTo(target, event, payload),
    listen: (event, handler) => {
      const off = inner.listen(event, handler);
      registered.push(off);
      return off;
    },
    dispose: () => {
      for (const off of registered.splice(0)) off();
    },
  };
}

/** A URL on 127.0.0.1 where nothing listens: connecting is refused at once. */
export async function closedPortUrl(): Promise<string> {
  const { createServer } = await import('node:net');
  const server = createServer();
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  await new Promise<void>((resolve) => server.close(() => resolve()));
  return `http://127.0.0.1:${port}`;
}
