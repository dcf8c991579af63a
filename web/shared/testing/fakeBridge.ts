// A stand-in for the host side of the page bridge, used by component tests (jsdom) and
// by browser tests, where it is handed to the page as an init script. It must therefore
// stay one self-contained function: no imports, no references to anything outside it.

export interface FakeReply {
  ok: boolean;
  value?: unknown;
  error?: string;
}

export interface FakeBridgeConfig {
  /** The window label the shell would inject. */
  label?: string;
  version?: string;
  /** Fixed answers per command name (invoke and shell commands alike). */
  replies?: Record<string, FakeReply>;
}

export interface FakeCall {
  kind: 'invoke' | 'shell';
  cmd: string;
  args: Record<string, unknown>;
  at: number;
}

export interface FakeEmit {
  event: string;
  payload: unknown;
  target: string | null;
}

export type FakeHandler = (args: Record<string, unknown>) => unknown;

export interface FakeBridgeState {
  calls: FakeCall[];
  emitted: FakeEmit[];
  replies: Record<string, FakeReply>;
  handlers: Record<string, FakeHandler>;
  label: string;
  /** Host to page: what the shell does with evaluate_javascript. */
  dispatch(event: string, payload?: unknown): void;
}

export function installFakeBridge(win: Window & typeof globalThis, config: FakeBridgeConfig = {}): FakeBridgeState {
  const label = config.label ?? 'overlay';
  const state: FakeBridgeState = {
    calls: [],
    emitted: [],
    replies: { ...(config.replies ?? {}) },
    handlers: {},
    label,
    dispatch(event: string, payload: unknown = null) {
      const bridge = (win as unknown as { __orlu_bridge__?: { dispatch(e: string, p: unknown): void } })
        .__orlu_bridge__;
      if (bridge) bridge.dispatch(event, payload);
    },
  };
  const deliverLater = (event: string, payload: unknown) => {
    win.setTimeout(() => state.dispatch(event, payload), 0);
  };
  const shellDefaults = (cmd: string, args: Record<string, unknown>): FakeReply | undefined => {
    switch (cmd) {
      case 'app.version':
        return { ok: true, value: config.version ?? '0.0.0' };
      case 'event.emit':
        state.emitted.push({ event: String(args.event), payload: args.payload ?? null, target: null });
        deliverLater(String(args.event), args.payload ?? null);
        return { ok: true, value: null };
      case 'event.emit_to':
        state.emitted.push({ event: String(args.event), payload: args.payload ?? null, target: String(args.target) });
        if (args.target === label) deliverLater(String(args.event), args.payload ?? null);
        return { ok: true, value: null };
      case 'opener.open_url':
        return { ok: true, value: null };
    }
    if (cmd.startsWith('window.')) return { ok: true, value: null };
    return undefined;
  };
  const handler = {
    async postMessage(message: unknown) {
      const m = message as { kind: 'invoke' | 'shell'; cmd: string; args?: Record<string, unknown> };
      const args = m.args ?? {};
      state.calls.push({ kind: m.kind, cmd: m.cmd, args, at: Date.now() });
      const custom = state.handlers[m.cmd];
      if (custom) {
        try {
          const value = await custom(args);
          return { ok: true, value: value === undefined ? null : value };
        } catch (e) {
          return { ok: false, error: typeof e === 'string' ? e : e instanceof Error ? e.message : String(e) };
        }
      }
      const fixed = state.replies[m.cmd];
      if (fixed) return fixed;
      if (m.kind === 'shell')
        return shellDefaults(m.cmd, args) ?? { ok: false, error: `shell command ${m.cmd} not allowed` };
      return { ok: false, error: `Command ${m.cmd} not found` };
    },
  };
  const w = win as unknown as Record<string, unknown>;
  w.webkit = { messageHandlers: { orlu: handler } };
  w.__ORLU_WINDOW__ = label;
  w.__fakeHost = state;
  return state;
}
