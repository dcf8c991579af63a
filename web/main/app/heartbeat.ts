// Tells the backend that a signed-in player is actually using the program, once a minute
// while there was input in the last three minutes.
import { host as defaultHost, type Host } from '../../shared/host';
import { EVENT_NAMES } from '../../shared/events';
import { supabase, type BackendClient } from '../core/backend';
import { useAuthStore } from '../account/authStore';

export const HEARTBEAT_INTERVAL_MS = 60_000;
export const ACTIVITY_WINDOW_MS = 180_000;
export const HEARTBEAT_FUNCTION = 'ol-heartbeat';

let lastActivity = Date.now();
let heartbeatSessionId: string | null = null;
// Bumped by every stop, so an answer that arrives after a stop cannot bring back the id.
let generation = 0;

export interface HeartbeatDeps {
  client?: BackendClient | null;
  hasSession?: () => boolean;
  host?: Host;
}

const DOM_EVENTS = ['mousemove', 'mousedown', 'keydown', 'wheel', 'touchstart'] as const;

export function startActivityHeartbeat(deps: HeartbeatDeps = {}): () => void {
  const client = deps.client === undefined ? supabase : deps.client;
  const hasSession = deps.hasSession ?? (() => useAuthStore.getState().session !== null);
  const h = deps.host ?? defaultHost;
  const mine = ++generation;

  const touch = () => {
    lastActivity = Date.now();
  };
  const options: AddEventListenerOptions = { passive: true };
  for (const name of DOM_EVENTS) window.addEventListener(name, touch, options);
  window.addEventListener('focus', touch, options);
  const unlistenTranslated = h.listen(EVENT_NAMES.translated, touch);

  const beat = async () => {
    if (!client || !hasSession()) return;
    if (Date.now() - lastActivity > ACTIVITY_WINDOW_MS) return;
    try {
      const { data, error } = await client.functions.invoke(HEARTBEAT_FUNCTION, {
        body: { session_id: heartbeatSessionId },
      });
      if (error || mine !== generation) return;
      const id = (data as { session_id?: unknown } | null)?.session_id;
      if (typeof id === 'string' && id !== '') heartbeatSessionId = id;
    } catch {
      // the next beat tries again
    }
  };

  void beat();
  const timer = setInterval(() => void beat(), HEARTBEAT_INTERVAL_MS);

  return () => {
    clearInterval(timer);
    for (const name of DOM_EVENTS) window.removeEventListener(name, touch, options);
    window.removeEventListener('focus', touch, options);
    unlistenTranslated();
    heartbeatSessionId = null;
    generation++;
  };
}
