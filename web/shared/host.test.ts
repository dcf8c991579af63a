import { afterEach, describe, expect, it, vi } from 'vitest';
import { appVersion, emit, emitTo, getCurrentWindow, getWindow, invoke, listen, openUrl } from './host';
import { createFakeHost } from './testing/fakeHost';

afterEach(() => {
  delete (window as { webkit?: unknown }).webkit;
});

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('host bridge', () => {
  it('sends commands as invoke messages and answers their value', async () => {
    const fake = createFakeHost();
    fake.reply('os_info', { build: 0, is_windows_11: false });
    await expect(invoke('os_info')).resolves.toEqual({ build: 0, is_windows_11: false });
    await invoke('remember_target', { fx: 0.1, fy: 0.2, fw: 0.3, fh: 0.4 }).catch(() => {});
    expect(fake.calls().map(({ kind, cmd, args }) => ({ kind, cmd, args }))).toEqual([
      { kind: 'invoke', cmd: 'os_info', args: {} },
      { kind: 'invoke', cmd: 'remember_target', args: { fx: 0.1, fy: 0.2, fw: 0.3, fh: 0.4 } },
    ]);
  });

  it.each([
    ['a kind code', 'target_lost'],
    ['a step and reason', 'engine: no recognizer'],
    ['an unknown command', 'Command nope not found'],
  ])('rejects with %s unchanged', async (_, error) => {
    const fake = createFakeHost();
    fake.fail('ping', error);
    await expect(invoke('ping')).rejects.toBe(error);
  });

  it.each([
    ['no bridge', undefined, 'host bridge unavailable'],
    ['a reply that is no envelope', () => Promise.resolve(42), 'invalid reply from host'],
    ['a throwing handler', () => Promise.reject(new Error('boom')), 'boom'],
    ['an envelope with a non-string error', () => Promise.resolve({ ok: false, error: { code: 1 } }), '{"code":1}'],
  ])('turns %s into a string rejection', async (_, post, text) => {
    if (post) (window as { webkit?: unknown }).webkit = { messageHandlers: { orlu: { postMessage: post } } };
    await expect(invoke('ping')).rejects.toBe(text);
  });

  it('answers null for an ok envelope without value', async () => {
    (window as { webkit?: unknown }).webkit = {
      messageHandlers: { orlu: { postMessage: () => Promise.resolve({ ok: true }) } },
    };
    await expect(invoke('stop_realtime')).resolves.toBeNull();
  });

  it('delivers host events to listeners until they unlisten, past a failing one', async () => {
    createFakeHost();
    const seen: unknown[] = [];
    const bad = listen('click-through-changed', () => {
      throw new Error('bad listener');
    });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const off = listen('click-through-changed', (p) => seen.push(p));
    window.__orlu_bridge__!.dispatch('click-through-changed', false);
    off();
    bad();
    window.__orlu_bridge__!.dispatch('click-through-changed', true);
    expect(seen).toEqual([false]);
    expect(error).toHaveBeenCalledTimes(1);
  });

  it('emits through the shell; a broadcast also reaches this window', async () => {
    const fake = createFakeHost({ label: 'overlay' });
    const got: unknown[] = [];
    const off = listen('ol://translated', (p) => got.push(p));
    await emit('ol://translated');
    await emitTo('main', 'ol://capture', { text: 'a' });
    await flush();
    off();
    expect(fake.calls().map((c) => [c.cmd, c.args])).toEqual([
      ['event.emit', { event: 'ol://translated', payload: null }],
      ['event.emit_to', { target: 'main', event: 'ol://capture', payload: { text: 'a' } }],
    ]);
    expect(got).toEqual([null]);
  });

  it('names the window only when one is given', async () => {
    const fake = createFakeHost();
    await getCurrentWindow().hide();
    await getWindow('main').unminimize();
    expect(fake.calls().map((c) => [c.cmd, c.args])).toEqual([
      ['window.hide', {}],
      ['window.unminimize', { label: 'main' }],
    ]);
  });

  it('reads the version and opens links', async () => {
    const fake = createFakeHost({ label: 'main', version: '1.0.11' });
    await expect(appVersion()).resolves.toBe('1.0.11');
    await openUrl('https://example.org/');
    expect(fake.calls('opener.open_url')[0].args).toEqual({ url: 'https://example.org/' });
  });
});
