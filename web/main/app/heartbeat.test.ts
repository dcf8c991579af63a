import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeHost, type FakeHost } from '../../shared/testing/fakeHost';
import { EVENT_NAMES } from '../../shared/events';
import { createBackendClient, type BackendClient } from '../core/backend';
import { startActivityHeartbeat } from './heartbeat';
import { settle, startStubServer, until, type StubServer } from '../testing/stubServer';
import { memoryStorage } from '../testing/memoryStorage';

let server: StubServer;
let client: BackendClient;
let fake: FakeHost;
let signedIn = true;
let stop: (() => void) | null = null;

// Waits for the n-th beat to reach the server and for its answer to be taken in.
async function beatArrives(n: number) {
  await until(() => beats().length === n);
  await settle(40);
}

const beats = () => server.requests.filter((r) => r.path === '/functions/v1/ol-heartbeat');
const sentIds = () => beats().map((r) => (r.body as { session_id: unknown }).session_id);

// The first beat checks the activity of before the start; the move right after it
// pins the last activity to the fake clock's start, so the minutes below are exact.
const start = () => {
  stop = startActivityHeartbeat({ client, hasSession: () => signedIn, host: fake.host });
  window.dispatchEvent(new Event('mousemove'));
};

beforeAll(async () => {
  server = await startStubServer();
  client = createBackendClient(server.url, 'test-key', memoryStorage())!;
});

afterAll(async () => {
  await server.close();
});

beforeEach(() => {
  // Only the interval and the clock are faked; real timeouts carry the HTTP exchange.
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
  fake = createFakeHost({ label: 'main' });
  signedIn = true;
  server.requests.length = 0;
  server.respond(() => ({ status: 200, body: { session_id: 'hb-1' } }));
});

afterEach(() => {
  stop?.();
  stop = null;
  vi.useRealTimers();
});

describe('activity heartbeat', () => {
  it('beats at once with a null id, then every minute with the id the backend gave', async () => {
    start();
    await beatArrives(1);
    expect(sentIds()).toEqual([null]);
    expect(beats()[0].method).toBe('POST');

    server.respond(() => ({ status: 200, body: { session_id: 'hb-2' } }));
    vi.advanceTimersByTime(60_000);
    await beatArrives(2);
    vi.advanceTimersByTime(60_000);
    await beatArrives(3);
    expect(sentIds()).toEqual([null, 'hb-1', 'hb-2']);
  });

  it('sends nothing while signed out', async () => {
    signedIn = false;
    start();
    vi.advanceTimersByTime(180_000);
    await settle();
    expect(beats()).toHaveLength(0);
  });

  it('sends nothing without a backend client', async () => {
    stop = startActivityHeartbeat({ client: null, hasSession: () => true, host: fake.host });
    vi.advanceTimersByTime(120_000);
    await settle();
    expect(server.requests).toHaveLength(0);
  });

  it('stops beating once the last activity is more than three minutes old', async () => {
    start();
    for (let n = 2; n <= 4; n++) {
      vi.advanceTimersByTime(60_000); // 60, 120, 180 s after the last activity: still active
      await beatArrives(n);
    }
    vi.advanceTimersByTime(60_000); // 240 s: idle
    await settle();
    expect(beats()).toHaveLength(4);
  });

  const activities: Array<[string, () => void]> = [
    ['mouse move', () => window.dispatchEvent(new Event('mousemove'))],
    ['mouse button', () => window.dispatchEvent(new Event('mousedown'))],
    ['key', () => window.dispatchEvent(new Event('keydown'))],
    ['wheel', () => window.dispatchEvent(new Event('wheel'))],
    ['touch', () => window.dispatchEvent(new Event('touchstart'))],
    ['window focus', () => window.dispatchEvent(new Event('focus'))],
    ['a translation in the overlay', () => fake.dispatch(EVENT_NAMES.translated, null)],
  ];

  it.each(activities)('%s counts as activity', async (_name, act) => {
    start();
    await beatArrives(1);
    vi.setSystemTime(Date.now() + 240_000);
    vi.advanceTimersByTime(60_000); // idle: skipped
    await settle();
    expect(beats()).toHaveLength(1);
    act();
    await settle(); // the bridge delivers host events a moment later
    vi.advanceTimersByTime(60_000);
    await beatArrives(2);
  });

  it.each([
    ['a server error', { status: 500, body: { message: 'boom' } }],
    ['an answer without an id', { status: 200, body: {} }],
    ['an empty id', { status: 200, body: { session_id: '' } }],
    ['an id that is not text', { status: 200, body: { session_id: 42 } }],
  ])('%s keeps the id it had', async (_name, reply) => {
    start();
    await beatArrives(1);
    server.respond(() => reply);
    vi.advanceTimersByTime(60_000);
    await beatArrives(2);
    server.respond(() => ({ status: 200, body: { session_id: 'hb-3' } }));
    vi.advanceTimersByTime(60_000);
    await beatArrives(3);
    expect(sentIds()).toEqual([null, 'hb-1', 'hb-1']);
  });

  it('keeps beating after the backend cannot be reached', async () => {
    server.respond(() => ({ status: 0, hangUp: true }));
    start();
    await beatArrives(1);
    vi.advanceTimersByTime(60_000);
    await beatArrives(2);
    // Reachable again: the same heartbeat carries on, still without an id, and keeps the one it gets.
    server.respond(() => ({ status: 200, body: { session_id: 'hb-back' } }));
    vi.advanceTimersByTime(60_000);
    await beatArrives(3);
    vi.advanceTimersByTime(60_000);
    await beatArrives(4);
    expect(sentIds()).toEqual([null, null, null, 'hb-back']);
  });

  it('forgets the id when stopped', async () => {
    start();
    await beatArrives(1);
    vi.advanceTimersByTime(60_000);
    await beatArrives(2);
    stop!();
    vi.advanceTimersByTime(120_000);
    await settle();
    expect(beats()).toHaveLength(2);
    start();
    await beatArrives(3);
    expect(sentIds()).toEqual([null, 'hb-1', null]);
  });

  it('an answer that arrives after the stop does not bring the id back', async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    server.respond(() => ({ status: 200, body: { session_id: 'late' } }));
    // hold the first answer until after the stop
    const slow = client.functions;
    const original = slow.invoke.bind(slow);
    const spy = vi.spyOn(slow, 'invoke').mockImplementationOnce(async (...args: Parameters<typeof original>) => {
      const r = await original(...args);
      await gate;
      return r;
    });
    start();
    await beatArrives(1);
    stop!();
    release();
    await settle();
    spy.mockRestore();
    start();
    await beatArrives(2);
    expect(sentIds()).toEqual([null, null]);
  });
});
