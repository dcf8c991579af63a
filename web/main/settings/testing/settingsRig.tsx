// The settings page's tests: a fake host answering what the page asks at start, and the
// helpers every section's tests use.
import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';
import { createFakeHost, type FakeHost } from '../../../shared/testing/fakeHost';
import { DEFAULT_APPEARANCE } from '../../../shared/appearance';
import type { LogInfo } from '../../../shared/commands';
import { useAppStore } from '../../core/appStore';
import { SettingsPage } from '../SettingsPage';

const PACK_KEYS = ['en-US', 'ja', 'ko', 'zh-Hans-CN', 'zh-Hant-TW'];
export const packsStatus = (over: Record<string, unknown> = {}, installed: string[] = ['en-US']) => ({
  supported: true,
  packs: PACK_KEYS.map((key) => ({ key, installed: installed.includes(key) })),
  installing_key: null,
  installing_secs: null,
  last_key: null,
  last_status: null,
  timeout_secs: 900,
  ...over,
});
export const LOG: LogInfo = {
  dir: '/home/p/.local/share/com.orlu.app/logs',
  file: '/home/p/.local/share/com.orlu.app/logs/orlu.log',
  exists: true,
  bytes: 120,
  last_error: null,
};

/** A fresh fake host for every test, handed to `use`; the page's store reset to one state. */
export function useSettingsRig(use: (fake: FakeHost) => void): void {
  // Each test renders a whole page; on a loaded machine the first one also pays for the imports.
  vi.setConfig({ testTimeout: 20_000 });
  beforeEach(() => {
    const fake = createFakeHost({ label: 'main' });
    fake.reply('ocr_available_languages', ['en-US', 'th']);
    fake.reply('ocr_packs_status', packsStatus());
    fake.reply('update_support', { supported: true, version: '1.0.11' });
    fake.reply('log_info', LOG);
    useAppStore.setState({
      sourceLang: 'ja',
      targetLang: 'th',
      gameContext: '',
      honorificMode: true,
      cfg: { ...DEFAULT_APPEARANCE },
      ocrLangs: [],
    });
    use(fake);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllEnvs();
  });
}

export const onDesktop = (desktop: 'windows' | 'linux') => vi.stubEnv('VITE_ORLU_DESKTOP', desktop);

/** Lets pending promise chains finish; timers may be fake. */
export const flush = () =>
  act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
export const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

export async function renderPage() {
  const view = render(<SettingsPage />);
  await flush();
  return view;
}

export const row = (label: string) => screen.getByText(label).closest('.border-b, .last\\:border-b-0') as HTMLElement;
