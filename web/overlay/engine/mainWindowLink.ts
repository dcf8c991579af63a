// The hand-over with the main window: what it holds for the overlay (the sign-in, the game
// context, the glossary, the honorific mode, the known words, the languages and the
// appearance) arrives as events, and the overlay asks for each at start. A request sent
// before the main window listens is lost, so unanswered ones are repeated.
import { sanitizeAppearance } from '../../shared/appearance';
import { EVENT_NAMES, type EventName } from '../../shared/events';
import { sanitizeGlossary } from '../../shared/glossary';
import type { EventHandler, EventPayload, Host, Unlisten } from '../../shared/host';
import { isRecord } from '../../shared/json';
import { knownWordSets } from '../../shared/knownWords';
import { TimerSlot, type Timers } from './clock';
import type { OverlayState, OverlayStore } from './state';

/** Requests to the main window, each with the event that answers it. */
const HANDOVER = [
  [EVENT_NAMES.authTokenRequest, EVENT_NAMES.authToken],
  [EVENT_NAMES.knownWordsRequest, EVENT_NAMES.knownWords],
  [EVENT_NAMES.gameContextRequest, EVENT_NAMES.gameContext],
  [EVENT_NAMES.glossaryRequest, EVENT_NAMES.glossary],
  [EVENT_NAMES.honorificModeRequest, EVENT_NAMES.honorificMode],
] as const;
export const HANDOVER_RETRY_MS = [2000, 4000, 8000];

export interface MainWindowLinkDeps {
  host: Host;
  timers: Timers;
  store: OverlayStore;
  setSourceLang(lang: string): void;
  setTargetLang(lang: string): void;
  /** What changes every translation (the context, the glossary, the honorific mode) makes cached ones stale. */
  translationsChanged(): void;
}

export class MainWindowLink {
  private readonly timer: TimerSlot;
  private readonly answered = new Set<string>();

  constructor(private readonly deps: MainWindowLinkDeps) {
    this.timer = new TimerSlot(deps.timers);
  }

  private get state(): OverlayState {
    return this.deps.store.getState();
  }

  private set(partial: Partial<OverlayState>): void {
    this.deps.store.setState(partial);
  }

  /** Listens and sends the first requests; answers the stop. */
  start(): () => void {
    const { host } = this.deps;
    const on = <E extends EventName>(event: E, fn: EventHandler<EventPayload<E>>): Unlisten => host.listen(event, fn);
    const mark = (event: string) => this.answered.add(event);
    const offs: Unlisten[] = [
      on(EVENT_NAMES.setSourceLang, (p) => {
        if (isRecord(p) && typeof p.lang === 'string') this.deps.setSourceLang(p.lang);
      }),
      on(EVENT_NAMES.setTargetLang, (p) => {
        if (isRecord(p) && typeof p.lang === 'string') this.deps.setTargetLang(p.lang);
      }),
      on(EVENT_NAMES.overlayConfig, (p) => this.set({ appearance: sanitizeAppearance(p) })),
      on(EVENT_NAMES.authToken, (p) => {
        mark(EVENT_NAMES.authToken);
        const token = isRecord(p) && typeof p.token === 'string' && p.token !== '' ? p.token : null;
        this.set({ token });
      }),
      on(EVENT_NAMES.gameContext, (p) => {
        mark(EVENT_NAMES.gameContext);
        const context = isRecord(p) && typeof p.context === 'string' ? p.context : '';
        if (context !== this.state.gameContext) {
          this.set({ gameContext: context });
          this.deps.translationsChanged();
        }
      }),
      on(EVENT_NAMES.glossary, (p) => {
        mark(EVENT_NAMES.glossary);
        const terms = sanitizeGlossary(isRecord(p) ? p.terms : undefined);
        const json = JSON.stringify(terms);
        if (json !== this.state.glossaryJson) {
          this.set({ glossary: terms, glossaryJson: json });
          this.deps.translationsChanged();
        }
      }),
      on(EVENT_NAMES.honorificMode, (p) => {
        mark(EVENT_NAMES.honorificMode);
        if (isRecord(p) && typeof p.honorific === 'boolean' && p.honorific !== this.state.honorific) {
          this.set({ honorific: p.honorific });
          this.deps.translationsChanged();
        }
      }),
      on(EVENT_NAMES.knownWords, (p) => {
        mark(EVENT_NAMES.knownWords);
        this.set({ knownWords: knownWordSets(p) });
      }),
    ];
    this.sendRequests(0);
    return () => {
      for (const off of offs) off();
      this.timer.cancel();
    };
  }

  private sendRequests(attempt: number): void {
    for (const [request, answer] of HANDOVER) {
      if (attempt === 0 || !this.answered.has(answer)) this.deps.host.emitTo('main', request, {}).catch(() => {});
    }
    if (attempt < HANDOVER_RETRY_MS.length) {
      this.timer.arm(HANDOVER_RETRY_MS[attempt], () => {
        if (HANDOVER.some(([, answer]) => !this.answered.has(answer))) this.sendRequests(attempt + 1);
      });
    }
  }
}
