// Test double of the host for component and engine tests: the real bridge module over a
// fake host side, so tests also exercise the message format.
import { host, type Host } from '../host';
import {
  installFakeBridge,
  type FakeBridgeConfig,
  type FakeBridgeState,
  type FakeCall,
  type FakeEmit,
  type FakeHandler,
} from './fakeBridge';

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

export function deferred<T = unknown>(): Deferred<T> {
  let resolve!: (v: T) => void;
  let reject!: (r: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export interface FakeHost {
  host: Host;
  state: FakeBridgeState;
  /** Every message the page sent, commands and shell operations. */
  calls(cmd?: string): FakeCall[];
  /** Argument objects of the host commands called by that name. */
  argsOf(cmd: string): Record<string, unknown>[];
  emitted(event?: string): FakeEmit[];
  handle(cmd: string, fn: FakeHandler): void;
  reply(cmd: string, value: unknown): void;
  fail(cmd: string, error: string): void;
  /** Host to page event. */
  dispatch(event: string, payload?: unknown): void;
}

export function createFakeHost(config: FakeBridgeConfig = {}): FakeHost {
  const state = installFakeBridge(window, config);
  return {
    host,
    state,
    calls: (cmd) => (cmd === undefined ? state.calls : state.calls.filter((c) => c.cmd === cmd)),
    argsOf: (cmd) => state.calls.filter((c) => c.kind === 'invoke' && c.cmd === cmd).map((c) => c.args),
    emitted: (event) => (event === undefined ? state.emitted : state.emitted.filter((e) => e.event === event)),
    handle: (cmd, fn) => {
      state.handlers[cmd] = fn;
    },
    reply: (cmd, value) => {
      delete state.handlers[cmd];
      state.replies[cmd] = { ok: true, value };
    },
    fail: (cmd, error) => {
      delete state.handlers[cmd];
      state.replies[cmd] = { ok: false, error };
    },
    dispatch: (event, payload = null) => state.dispatch(event, payload),
  };
}
