import { create, type StoreApi, type UseBoundStore } from 'zustand';
import type { Session, User } from '@supabase/supabase-js';
import { host as defaultHost, type Host } from '../../shared/host';
import { EVENT_NAMES } from '../../shared/events';
import { dropStoredSession, supabase, type BackendClient } from '../core/backend';
import { authErrorText, messageOf } from './authErrors';
import { OVERLAY_LABEL } from '../core/overlayLink';
import { runSignOutHooks } from '../core/signOut';

export type AuthResult = { ok: true; needsVerification?: boolean } | { ok: false; message: string };

export const NOT_CONFIGURED_MESSAGE = 'ยังไม่ได้ตั้งค่าระบบบัญชี (ขาดคีย์ Supabase)';
const NOT_CONFIGURED: AuthResult = { ok: false, message: NOT_CONFIGURED_MESSAGE };

export interface AuthStoreState {
  ready: boolean;
  session: Session | null;
  user: User | null;
  init(): Promise<void>;
  signUp(email: string, password: string): Promise<AuthResult>;
  verifyOtp(email: string, code: string): Promise<AuthResult>;
  resendOtp(email: string): Promise<AuthResult>;
  signIn(email: string, password: string): Promise<AuthResult>;
  requestPasswordReset(email: string): Promise<AuthResult>;
  verifyRecoveryOtp(email: string, code: string): Promise<AuthResult>;
  updatePassword(password: string): Promise<AuthResult>;
  signOut(): Promise<void>;
}

export interface AuthStoreDeps {
  client: BackendClient | null;
  host?: Host;
  /** Forgets the client's stored session without the server. */
  dropSession?: () => void;
  /** Forgets what the features keep for the player (the writes still waiting for the backend). */
  forgetQueued?: () => void;
}

export type AuthStore = UseBoundStore<StoreApi<AuthStoreState>>;

/** Hands the access token (or its absence) to the overlay, which sends it with each translation. */
export function sendAuthToken(session: Session | null, h: Host = defaultHost): void {
  h.emitTo(OVERLAY_LABEL, EVENT_NAMES.authToken, { token: session?.access_token ?? null }).catch(() => {});
}

const failure = (error: unknown): AuthResult => ({ ok: false, message: authErrorText(messageOf(error)) });

// A reset request must not reveal whether an account exists: only errors the player can
// act on (too many requests, no connection) are shown.
const RESET_VISIBLE_ERRORS = ['rate limit', 'too many', 'network', 'fetch'];

export function createAuthStore({
  client,
  host = defaultHost,
  dropSession = dropStoredSession,
  forgetQueued = runSignOutHooks,
}: AuthStoreDeps): AuthStore {
  let started = false;
  const send = (session: Session | null) => sendAuthToken(session, host);

  // One service call: its error or its exception becomes the Thai text.
  const attempt = async (call: (c: BackendClient) => Promise<{ error: unknown }>): Promise<AuthResult> => {
    if (!client) return NOT_CONFIGURED;
    try {
      const { error } = await call(client);
      return error ? failure(error) : { ok: true };
    } catch (e) {
      return failure(e);
    }
  };

  return create<AuthStoreState>()((set) => ({
    ready: false,
    session: null,
    user: null,

    init: async () => {
      if (started) return;
      started = true;
      if (!client) {
        set({ ready: true });
        return;
      }
      const apply = (session: Session | null) => {
        set({ session, user: session?.user ?? null, ready: true });
        send(session);
      };
      client.auth.onAuthStateChange((_event, session) => apply(session));
      host.listen(EVENT_NAMES.authTokenRequest, () => {
        client.auth.getSession().then(
          ({ data }) => send(data.session),
          () => send(null),
        );
      });
      try {
        const { data } = await client.auth.getSession();
        apply(data.session);
      } catch {
        apply(null);
      }
    },

    signUp: async (email, password) => {
      if (!client) return NOT_CONFIGURED;
      try {
        const { data, error } = await client.auth.signUp({ email, password });
        if (error) return failure(error);
        return { ok: true, needsVerification: !data.session };
      } catch (e) {
        return failure(e);
      }
    },

    verifyOtp: (email, code) => attempt((c) => c.auth.verifyOtp({ email, token: code, type: 'signup' })),
    resendOtp: (email) => attempt((c) => c.auth.resend({ email, type: 'signup' })),
    signIn: (email, password) => attempt((c) => c.auth.signInWithPassword({ email, password })),

    requestPasswordReset: async (email) => {
      if (!client) return NOT_CONFIGURED;
      try {
        const { error } = await client.auth.resetPasswordForEmail(email);
        if (!error) return { ok: true };
        const m = messageOf(error).toLowerCase();
        return RESET_VISIBLE_ERRORS.some((f) => m.includes(f)) ? failure(error) : { ok: true };
      } catch (e) {
        return failure(e);
      }
    },

    verifyRecoveryOtp: (email, code) => attempt((c) => c.auth.verifyOtp({ email, token: code, type: 'recovery' })),
    updatePassword: (password) => attempt((c) => c.auth.updateUser({ password })),

    signOut: async () => {
      if (!client) return;
      // Signing out is the one way a player gives up what waits for the backend.
      forgetQueued();
      let cleared = false;
      try {
        const { error } = await client.auth.signOut();
        cleared = !error;
      } catch {
        cleared = false;
      }
      // The client keeps its stored session when the logout request fails; the player
      // asked to be signed out, so forget it here and tell the overlay either way.
      if (!cleared) dropSession();
      set({ session: null, user: null });
      send(null);
    },
  }));
}

export const useAuthStore: AuthStore = createAuthStore({ client: supabase });
