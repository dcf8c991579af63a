import { beforeEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { createFakeHost, deferred, type FakeHost } from '../../shared/testing/fakeHost';
import { HomePage, SIGN_IN_FOR_SAMPLE, SAMPLE_SENTENCES } from './HomePage';
import { DEFAULT_APPEARANCE } from '../../shared/appearance';
import { useAppStore } from '../core/appStore';
import { seedStoredSession } from '../testing/session';

let fake: FakeHost;

beforeEach(() => {
  fake = createFakeHost({ label: 'main' });
  fake.reply('translator_stats', { hits: 0, misses: 0 });
  useAppStore.setState({
    sourceLang: 'ja',
    targetLang: 'th',
    overlayRunning: false,
    stats: { hits: 0, misses: 0 },
    cfg: DEFAULT_APPEARANCE,
  });
});

const card = (label: string) => screen.getByText(label).parentElement!;

describe('statistics', () => {
  it.each([
    [{ hits: 3, misses: 1 }, '4', '75%', '3 ครั้ง', '1'],
    [{ hits: 0, misses: 0 }, '0', '0%', '0 ครั้ง', '0'],
    [{ hits: 1, misses: 2 }, '3', '33%', '1 ครั้ง', '2'],
    [{ hits: 2, misses: 1 }, '3', '67%', '2 ครั้ง', '1'],
  ])('host counters %o show total %s, cache %s (%s) and %s API calls', async (stats, total, percent, hint, misses) => {
    fake.reply('translator_stats', stats);
    render(<HomePage />);
    await waitFor(() => expect(card('แปลทั้งหมด').textContent).toContain(total));
    expect(card('แปลทั้งหมด').textContent).toBe(`แปลทั้งหมด${total}ครั้งในเซสชันนี้`);
    expect(card('แคชช่วยได้').textContent).toBe(`แคชช่วยได้${percent}${hint}`);
    expect(card('เรียก API').textContent).toBe(`เรียก API${misses}ครั้งที่แปลจริง`);
    expect(card('คำศัพท์ที่เก็บ').textContent).toBe('คำศัพท์ที่เก็บ3ในคลัง (ตัวอย่าง)');
  });

  it('asks the host for the counters when it opens', async () => {
    render(<HomePage />);
    await waitFor(() => expect(fake.calls('translator_stats')).toHaveLength(1));
  });
});

describe('overlay state and source language', () => {
  it.each([
    [true, 'กำลังทำงาน', 'ปิดโอเวอร์เลย์'],
    [false, 'หยุดอยู่', 'เปิดโอเวอร์เลย์'],
  ])('overlay running=%s shows "%s" and offers "%s"', (running, badge, button) => {
    useAppStore.setState({ overlayRunning: running });
    render(<HomePage />);
    expect(screen.getByText(badge)).toBeTruthy();
    expect(screen.getByRole('button', { name: button })).toBeTruthy();
  });

  it('the big button switches the overlay through the host', async () => {
    fake.reply('overlay_visible', false);
    fake.reply('set_overlay_visible', null);
    render(<HomePage />);
    fireEvent.click(screen.getByRole('button', { name: 'เปิดโอเวอร์เลย์' }));
    await screen.findByRole('button', { name: 'ปิดโอเวอร์เลย์' });
    expect(fake.argsOf('set_overlay_visible')).toEqual([{ visible: true }]);
  });

  it('a language chip sets the source language and the sample sentence follows', () => {
    render(<HomePage />);
    fireEvent.click(screen.getByRole('button', { name: 'เกาหลี' }));
    expect(useAppStore.getState().sourceLang).toBe('ko');
    expect(screen.getByRole('button', { name: 'เกาหลี' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByTestId('sample-sentence').textContent).toBe(SAMPLE_SENTENCES.ko);
  });

  it('a language without a sample sentence uses the Japanese one', () => {
    useAppStore.setState({ sourceLang: 'th' });
    render(<HomePage />);
    expect(screen.getByTestId('sample-sentence').textContent).toBe(SAMPLE_SENTENCES.ja);
  });
});

describe('sample translation', () => {
  const tryIt = () => fireEvent.click(screen.getByRole('button', { name: 'ลองแปลตัวอย่าง' }));

  it('signed out: asks to sign in and calls nothing', async () => {
    render(<HomePage />);
    tryIt();
    expect((await screen.findByRole('alert')).textContent).toBe(SIGN_IN_FOR_SAMPLE);
    expect(fake.calls('translate_text')).toHaveLength(0);
    expect(screen.getByTestId('sample-result').textContent).toBe('กดปุ่มเพื่อลองแปล');
  });

  it('sends the sentence of the source language to Thai, whatever target the settings hold', async () => {
    seedStoredSession(localStorage, 'jwt-123');
    useAppStore.setState({ sourceLang: 'en', targetLang: 'ja' });
    fake.reply('translate_text', {
      text: 'ผลจะประกาศสัปดาห์หน้า',
      provider: 'backend',
      cached: false,
      source_lang: 'en',
      target_lang: 'th',
    });
    render(<HomePage />);
    expect(screen.getByTestId('sample-sentence').textContent).toBe('The results will be announced next week.');
    tryIt();
    await waitFor(() => expect(screen.getByTestId('sample-result').textContent).toBe('ผลจะประกาศสัปดาห์หน้า'));
    expect(fake.argsOf('translate_text')).toEqual([
      { text: 'The results will be announced next week.', sourceLang: 'en', targetLang: 'th', jwt: 'jwt-123' },
    ]);
    expect(screen.getByTestId('sample-source').textContent).toBe('backend · live');
  });

  it('a cached answer shows its provider followed by " · cache"', async () => {
    seedStoredSession();
    fake.reply('translate_text', { text: 'ต้องไปแล้ว', provider: 'gemini', cached: true });
    render(<HomePage />);
    tryIt();
    await waitFor(() => expect(screen.getByTestId('sample-source').textContent).toBe('gemini · cache'));
  });

  it.each([null, 'เริ่ม', { provider: 'backend' }])('a reply without a text (%o) shows nothing', async (reply) => {
    seedStoredSession();
    fake.reply('translate_text', reply);
    render(<HomePage />);
    tryIt();
    await waitFor(() => expect(fake.calls('translate_text')).toHaveLength(1));
    await waitFor(() =>
      expect(screen.getByRole('button', { name: 'ลองแปลตัวอย่าง' }).hasAttribute('disabled')).toBe(false),
    );
    expect(screen.queryByTestId('sample-source')).toBeNull();
    expect(screen.getByTestId('sample-result').textContent).toBe('กดปุ่มเพื่อลองแปล');
  });

  it('is disabled while it runs, and a failure clears the result without a message', async () => {
    seedStoredSession();
    fake.reply('translate_text', { text: 'ครั้งแรก', provider: 'backend', cached: false });
    render(<HomePage />);
    tryIt();
    await screen.findByText('ครั้งแรก');

    const pending = deferred<unknown>();
    fake.handle('translate_text', () => pending.promise);
    const statsCalls = fake.calls('translator_stats').length;
    tryIt();
    await waitFor(() =>
      expect(screen.getByRole('button', { name: 'ลองแปลตัวอย่าง' }).hasAttribute('disabled')).toBe(true),
    );
    pending.reject('network');
    await waitFor(() =>
      expect(screen.getByRole('button', { name: 'ลองแปลตัวอย่าง' }).hasAttribute('disabled')).toBe(false),
    );
    await waitFor(() => expect(screen.getByTestId('sample-result').textContent).toBe('กดปุ่มเพื่อลองแปล'));
    expect(screen.queryByRole('alert')).toBeNull();
    // the counters are read again after every attempt
    await waitFor(() => expect(fake.calls('translator_stats').length).toBe(statsCalls + 1));
  });

  it('a quick double click sends one translation', async () => {
    seedStoredSession();
    const pending = deferred<unknown>();
    fake.handle('translate_text', () => pending.promise);
    render(<HomePage />);
    tryIt();
    tryIt();
    await waitFor(() => expect(fake.calls('translate_text')).toHaveLength(1));
    tryIt();
    pending.resolve({ text: 'ต้องไปแล้ว', provider: 'backend', cached: false });
    await screen.findByText('ต้องไปแล้ว');
    expect(fake.calls('translate_text')).toHaveLength(1);
  });
});
