// The bridge to the host program: commands, events, window operations and the opener.
// This is the only page module that knows the message format; everything else goes
// through the functions below (or the `Host` object, which the engines take injected).
import type { CommandAnswer, CommandArgList, CommandName } from './commands';
import type { EventName, EventPayloads } from './wire';
import { rejectionText } from './errors';

type Envelope = { ok: true; value?: unknown } | { ok: false; error?: unknown };

interface BridgeMessage {
  kind: 'invoke' | 'shell';
  cmd: string;
  args: object;
}

interface MessageHandler {
  postMessage(message: unknown): Promise<unknown> | unknown;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { orlu?: MessageHandler } };
    __orlu_bridge__?: { dispatch(event: string, payload: unknown): void };
  }
}

export type Unlisten = () => void;
export type EventHandler<T = unknown> = (payload: T) => void;
/** What an event carries, by its name (wire.json). */
export type EventPayload<E extends EventName> = EventPayloads[E];

/** What the engines need of the host; production code passes `host`, tests a fake. */
export interface Host {
  invoke<K extends CommandName>(cmd: K, ...args: CommandArgList<K>): Promise<CommandAnswer<K>>;
  listen<E extends EventName>(event: E, handler: EventHandler<EventPayload<E>>): Unlisten;
  emit(event: string, payload?: unknown): Promise<void>;
  emitTo(target: string, event: string, payload?: unknown): Promise<void>;
}

async function post(message: BridgeMessage): Promise<unknown> {
  const handler = typeof window === 'undefined' ? undefined : window.webkit?.messageHandlers?.orlu;
  if (!handler) throw 'host bridge unavailable';
  let reply: unknown;
  try {
    reply = await handler.postMessage(message);
  } catch (e) {
    throw rejectionText(e);
  }
  if (typeof reply !== 'object' || reply === null || !('ok' in reply)) throw 'invalid reply from host';
  const envelope = reply as Envelope;
  if (envelope.ok === true) return envelope.value === undefined ? null : envelope.value;
  // The error text goes to the caller unchanged: pages compare it with their error table.
  throw typeof envelope.error === 'string' ? envelope.error : rejectionText(envelope.error);
}

const shell = <T>(cmd: string, args: object = {}) => post({ kind: 'shell', cmd, args }) as Promise<T>;

/** Calls a host command (commands.ts lists them); rejects with the host's error string. */
export function invoke<K extends CommandName>(cmd: K, ...args: CommandArgList<K>): Promise<CommandAnswer<K>> {
  return post({ kind: 'invoke', cmd, args: args[0] ?? {} }) as Promise<CommandAnswer<K>>;
}

// ---- events -------------------------------------------------------------------------

const listeners = new Map<string, Set<EventHandler>>();

function dispatch(event: string, payload: unknown): void {
  const set = listeners.get(event);
  if (!set) return;
  for (const handler of [...set]) {
    try {
      handler(payload);
    } catch (e) {
      // One faulty listener must not keep the event from the others.
      console.error(`[bridge] listener of ${event} failed:`, e);
    }
  }
}

if (typeof window !== 'undefined') {
  window.__orlu_bridge__ = { dispatch };
}

export function listen<E extends EventName>(event: E, handler: EventHandler<EventPayload<E>>): Unlisten {
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  const h = handler as EventHandler;
  set.add(h);
  return () => {
    const current = listeners.get(event);
    current?.delete(h);
    if (current && current.size === 0) listeners.delete(event);
  };
}

/** Delivered to every window, this one included. */
export async function emit(event: string, payload: unknown = null): Promise<void> {
  await shell('event.emit', { event, payload });
}

/** Delivered to the window with the given label only. */
export async function emitTo(target: string, event: string, payload: unknown = null): Promise<void> {
  await shell('event.emit_to', { target, event, payload });
}

export const host: Host = { invoke, listen, emit, emitTo };

// ---- application, opener ------------------------------------------------------------

export const appVersion = () => shell<string>('app.version');

export async function openUrl(url: string): Promise<void> {
  await shell('opener.open_url', { url });
}

// ---- windows ------------------------------------------------------------------------

export class HostWindow {
  /** Without a label the operations act on the calling window. */
  constructor(readonly label?: string) {}

  private op(name: string): Promise<void> {
    return shell<null>(`window.${name}`, this.label === undefined ? {} : { label: this.label }).then(() => undefined);
  }

  show = () => this.op('show');
  hide = () => this.op('hide');
  close = () => this.op('close');
  minimize = () => this.op('minimize');
  toggleMaximize = () => this.op('toggle_maximize');
  unminimize = () => this.op('unminimize');
  setFocus = () => this.op('set_focus');
  startDragging = () => this.op('start_dragging');
}

export const getCurrentWindow = () => new HostWindow();
export const getWindow = (label: string) => new HostWindow(label);
