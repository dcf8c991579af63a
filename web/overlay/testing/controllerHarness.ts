// Builds a controller over the fake host for engine tests.
import { vi } from 'vitest';
import { createFakeHost, type FakeHost } from '../../shared/testing/fakeHost';
import { realTimers } from '../engine/clock';
import { OverlayController, type OverlayWindows } from '../engine/controller';

export interface Harness {
  fake: FakeHost;
  ctl: OverlayController;
  windows: { [K in keyof OverlayWindows]: ReturnType<typeof vi.fn> };
  logs: string[];
  reports: number;
  stop(): void;
  /** Lets pending bridge replies and zero-delay deliveries run. */
  settle(): Promise<void>;
}

export function makeHarness(opts: { token?: string | null; start?: boolean; ocrLangs?: string[] } = {}): Harness {
  const fake = createFakeHost({ label: 'overlay' });
  fake.reply('ocr_available_languages', opts.ocrLangs ?? []);
  fake.reply('os_info', { build: 0, is_windows_11: false });
  fake.reply('set_interactive_regions', null);
  fake.reply('start_realtime', null);
  fake.reply('stop_realtime', null);
  fake.reply('remember_target', { found: true, state: 'found' });
  const windows = {
    hideOverlay: vi.fn(() => Promise.resolve()),
    showMain: vi.fn(() => Promise.resolve()),
    openUrl: vi.fn(() => Promise.resolve()),
  };
  const logs: string[] = [];
  const ctl = new OverlayController({
    host: fake.host,
    windows,
    clock: { now: () => Date.now() },
    timers: realTimers,
    storage: window.localStorage,
    pageWidth: 1280,
    log: (l) => logs.push(l),
  });
  const h: Harness = {
    fake,
    ctl,
    windows,
    logs,
    reports: 0,
    stop: () => {},
    settle: async () => {
      for (let i = 0; i < 10; i++) {
        if (vi.isFakeTimers()) await vi.advanceTimersByTimeAsync(0);
        else await new Promise((r) => setTimeout(r, 0));
      }
    },
  };
  ctl.setRegionReporter(() => {
    h.reports += 1;
  });
  if (opts.start !== false) h.stop = ctl.start();
  if (opts.token !== null) ctl.store.setState({ token: opts.token ?? 'jwt-1' });
  return h;
}

export const REGION = { fx: 0.1, fy: 0.2, fw: 0.3, fh: 0.1 };
