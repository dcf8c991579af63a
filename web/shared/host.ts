// The bridge to the host program: commands, events, window operations and the opener.
// This is the only page module that knows the message format; everything else goes
// through the functions below (or the `Host` object, which the engines take injected).

type Envelope = { ok: true; value?: unknown } | { ok: false; error?: unknown };

interface BridgeMessage {
  kind: 'invoke' | 'shell';
  cmd: string;
  args: Record<string, unknown>;
}

interface MessageHandler {
  postMessage(message: unknown): Promise<unknown> | unknown;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { orlu?: MessageHandler } };
    __orlu_bridge__?: { dispatch(event: string, payload: unknown): void };
    __ORLU_WINDOW__?: string;
  }
}

export type Unlisten = () => void;
export type EventHandler<T = unknown> = (payload: T) => void;

/** What the engines need of the host; production code passes `host`, tests a fake. */
export interface Host {
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  listen<T = unknown>(event: string, handler: EventHandler<T>): Unlisten;
  emit(event: string, payload?: unknown): Promise<void>;
  emitTo(target: string, event: string, payload?: unknown): Promise<void>;
}

const asErrorString = (reason: unknown): string => {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  if (reason === undefined || reason === null) return 'unknown error';
  try {
    return typeof reason === 'object' ? JSON.stringify(reason) : String(reason);
  } catch {
    return String(reason);
  }
};

async function post(message: BridgeMessage): Promise<unknown> {
  const handler = typeof window === 'undefined' ? undefined : window.webkit?.messageHandlers?.orlu;
  if (!handler) throw 'host bridge unavailable';
  let reply: unknown;
  try {
    reply = await handler.postMessage(message);
  } catch (e) {
    throw asErrorString(e);
  }
  if (typeof reply !== 'object' || reply === null || !('ok' in reply)) throw 'invalid reply from host';
  const envelope = reply as Envelope;
  if (envelope.ok === true) return envelope.value === undefined ? null : envelope.value;
  // The error text goes to the caller unchanged: pages compare it with their error table.
  throw typeof envelope.error === 'string' ? envelope.error : asErrorString(envelope.error);
}

const shell = <T>(cmd: string, args: Record<string, unknown> = {}) => post({ kind: 'shell', cmd, args }) as Promise<T>;

export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return post({ kind: 'invoke', cmd, args }) as Promise<T>;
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

export function listen<T = unknown>(event: string, handler: EventHandler<T>): Unlisten {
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

export const appName = () => shell<string>('app.name');
export const appVersion = () => shell<string>('app.version');
export const appIdentifier = () => shell<string>('app.identifier');
export const windowLabel = () => shell<string>('window.label');

export async function openUrl(url: string): Promise<void> {
  await shell('opener.open_url', { url });
}

// ---- windows ------------------------------------------------------------------------

export interface PhysicalPosition {
  x: number;
  y: number;
}

export interface PhysicalSize {
  width: number;
  height: number;
}

export interface Monitor {
  position: PhysicalPosition;
  size: PhysicalSize;
  scaleFactor: number;
}

interface RawMonitor {
  position?: PhysicalPosition;
  size?: PhysicalSize;
  scale_factor?: number;
}

const toMonitor = (raw: unknown): Monitor | null => {
  if (typeof raw !== 'object' || raw === null) return null;
  const m = raw as RawMonitor;
  return {
    position: { x: m.position?.x ?? 0, y: m.position?.y ?? 0 },
    size: { width: m.size?.width ?? 0, height: m.size?.height ?? 0 },
    scaleFactor: typeof m.scale_factor === 'number' ? m.scale_factor : 1,
  };
};

/** The label the shell gave this page's window before any script ran. */
export function currentWindowLabel(): string {
  return (typeof window !== 'undefined' && window.__ORLU_WINDOW__) || '';
}

export class HostWindow {
  /** Without a label the operations act on the calling window. */
  constructor(readonly label?: string) {}

  private op<T>(name: string): Promise<T> {
    return shell<T>(`window.${name}`, this.label === undefined ? {} : { label: this.label });
  }

  show = () => this.op<null>('show').then(() => undefined);
  hide = () => this.op<null>('hide').then(() => undefined);
  close = () => this.op<null>('close').then(() => undefined);
  minimize = () => this.op<null>('minimize').then(() => undefined);
  maximize = () => this.op<null>('maximize').then(() => undefined);
  unmaximize = () => this.op<null>('unmaximize').then(() => undefined);
  toggleMaximize = () => this.op<null>('toggle_maximize').then(() => undefined);
  unminimize = () => this.op<null>('unminimize').then(() => undefined);
  setFocus = () => this.op<null>('set_focus').then(() => undefined);
  startDragging = () => this.op<null>('start_dragging').then(() => undefined);
  isMaximized = () => this.op<boolean>('is_maximized');
  isMinimized = () => this.op<boolean>('is_minimized');
  isVisible = () => this.op<boolean>('is_visible');
  isFocused = () => this.op<boolean>('is_focused');
  isFullscreen = () => this.op<boolean>('is_fullscreen');
  outerPosition = () => this.op<PhysicalPosition>('outer_position');
  innerPosition = () => this.op<PhysicalPosition>('inner_position');
  outerSize = () => this.op<PhysicalSize>('outer_size');
  innerSize = () => this.op<PhysicalSize>('inner_size');
  scaleFactor = () => this.op<number>('scale_factor');
  title = () => this.op<string>('title');
  currentMonitor = () => this.op<unknown>('current_monitor').then(toMonitor);
  primaryMonitor = () => this.op<unknown>('primary_monitor').then(toMonitor);
}

export const getCurrentWindow = () => new HostWindow();
export const getWindow = (label: string) => new HostWindow(label);

export async function availableMonitors(): Promise<Monitor[]> {
  const list = await shell<unknown>('window.available_monitors');
  return Array.isArray(list) ? list.map(toMonitor).filter((m): m is Monitor => m !== null) : [];
}
