// The host's polling loop follows the overlay's state: it runs while realtime is on and not
// paused, over the region, in a source language with a local recognizer.
import type { Host } from '../../shared/host';
import { hasNoLocalPack, type OverlayStore } from './state';

export class HostLoop {
  private key = '';

  constructor(
    private readonly host: Host,
    private readonly store: OverlayStore,
    /** Called whenever the loop is (re)started, so the engine can notice a silent host. */
    private readonly started: () => void,
  ) {}

  /** Restarts or stops the loop whenever what it depends on changes. */
  follow(): void {
    const s = this.store.getState();
    const noPack = hasNoLocalPack(s.ocrLangs, s.sourceLang);
    const key = JSON.stringify([s.realtime.on, s.realtime.paused, s.region, s.sourceLang, noPack]);
    if (key === this.key) return;
    const first = this.key === '';
    this.key = key;
    if (first && !s.realtime.on) return;
    const region = s.region;
    const shouldRun = s.realtime.on && !s.realtime.paused && region !== null && !noPack;
    // Messages reach the host in the order they are posted, so no need to wait for the stop.
    this.host.invoke('stop_realtime').catch(() => {});
    if (shouldRun) {
      this.host.invoke('start_realtime', { ...region, lang: s.sourceLang }).catch(() => {});
      this.started();
    }
  }

  stop(): void {
    if (this.key !== '') this.host.invoke('stop_realtime').catch(() => {});
    this.key = '';
  }
}
