// The sentence practice, exercise and progress pages on the page's own stores.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { useAppStore } from '../core/appStore';
import { ProgressPage } from './progress/ProgressPage';
import { QuizPage } from './exercises/QuizPage';
import { WordbankPage } from './sentencePractice/WordbankPage';
import { useQuizStore } from './exercises/quizStore';
import { useVocabularyStore } from './vocabulary/vocabularyStore';
import { useWordbankStore } from './sentencePractice/wordbankStore';
import { makeCard } from './testing/cards';
import { resetPageStores, signInAs } from './testing/pageRig';
import { seededRandom, shuffled } from './common/random';
import type { QuizItem } from './exercises/quiz';
import type { PracticeSentence, WordCard } from './common/types';

const initialWordbank = useWordbankStore.getState();
const initialQuiz = useQuizStore.getState();

afterEach(() => {
  resetPageStores();
  useWordbankStore.setState(initialWordbank, true);
  useQuizStore.setState(initialQuiz, true);
});

const quietFetch = () =>
  useVocabularyStore.setState({ fetch: vi.fn(async () => {}), enrichCards: vi.fn(async () => {}) });

describe('the progress page', { timeout: 20_000 }, () => {
  function open(
    cards: WordCard[],
    counts: { count?: number; countByLang?: Record<string, number> } = {},
    levels: Record<string, string> = {},
  ) {
    signInAs();
    quietFetch();
    useVocabularyStore.setState({ cards, levels });
    useWordbankStore.setState({
      fetchCount: vi.fn(async () => {}),
      count: counts.count ?? 0,
      countByLang: counts.countByLang ?? {},
    });
    render(<ProgressPage />);
  }
  const launcher = (id: string) => within(screen.getByTestId(id)).getByRole('button');

  it.each([
    { meanings: 3, enabled: false },
    { meanings: 4, enabled: true },
  ])('offers the exercises with $meanings words that have a meaning: $enabled', ({ meanings, enabled }) => {
    open(
      Array.from({ length: meanings }, (_, i) => makeCard({ meaning: `m${i}`, due: '2099-01-01T00:00:00Z', state: 2 })),
    );
    expect((launcher('launch-exercises') as HTMLButtonElement).disabled).toBe(!enabled);
    // Nothing due, no sentence: the other two launchers wait.
    expect((launcher('launch-review') as HTMLButtonElement).disabled).toBe(true);
    expect((launcher('launch-sentences') as HTMLButtonElement).disabled).toBe(true);
  });

  it('launches a page for all languages or for one', () => {
    open([makeCard({ lang: 'ja' }), makeCard({ lang: 'ko' })], { count: 3, countByLang: { ko: 3 } });
    fireEvent.click(launcher('launch-review'));
    expect(useAppStore.getState()).toMatchObject({ page: 'recall', learnLang: null });
    const ko = within(screen.getByTestId('lang-card-ko'));
    expect((ko.getByRole('button', { name: 'ทบทวน 1' }) as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(ko.getByRole('button', { name: 'ฝึก 3' }));
    expect(useAppStore.getState()).toMatchObject({ page: 'exercise', learnLang: 'ko' });
    expect(
      (within(screen.getByTestId('lang-card-ja')).getByRole('button', { name: 'ฝึก 0' }) as HTMLButtonElement).disabled,
    ).toBe(true);
  });

  it('names the chosen level of each language, or that none is chosen', () => {
    open([makeCard({ lang: 'ja' })], {}, { ja: 'N3' });
    expect(screen.getByTestId('level-ja').textContent).toBe('ญี่ปุ่น: N3 · พื้นฐาน ~3,427 คำ');
    expect(screen.getByTestId('level-ko').textContent).toBe('เกาหลี: ยังไม่ตั้งระดับ');
  });

  it('shows the suspended words apart and the savings of known ones', () => {
    open([makeCard({ suspended: true }), makeCard({ marked_known: true, seen_count: 1_235 })]);
    expect(screen.getByTestId('suspended-note').textContent).toBe('มี 1 คำที่พักไว้ (ตอบผิดบ่อย) ยังไม่ถือว่ารู้ ยังแปลให้อยู่');
    expect(screen.getByText('~1,234')).toBeTruthy();
  });

  it('counts a card due once the clock passes its time, across midnight too, with the cards unchanged', () => {
    vi.useFakeTimers({ now: new Date(2026, 11, 16, 23, 59, 30), toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    try {
      open([makeCard({ state: 2, stability: 3, due: new Date(2026, 11, 17, 0, 0, 40).toISOString() })]);
      expect((launcher('launch-review') as HTMLButtonElement).disabled).toBe(true);
      act(() => void vi.advanceTimersByTime(2 * 60_000));
      expect((launcher('launch-review') as HTMLButtonElement).disabled).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });

  it('asks the player to sign in, and shows where to start without cards', async () => {
    render(<ProgressPage />);
    expect(screen.getByTestId('progress-signed-out')).toBeTruthy();
    act(() => signInAs());
    quietFetch();
    await act(async () => {});
    expect(screen.getByTestId('progress-empty')).toBeTruthy();
  });
});

const sentence = (fields: Partial<PracticeSentence> = {}): PracticeSentence => ({
  id: 's1',
  user_id: 'u',
  source_lang: 'ja',
  target_lang: 'th',
  source_text: '雨が雨を呼ぶ',
  translation: 'ฝนเรียกฝน',
  tokens: ['雨', 'が', '雨', 'を', '呼ぶ'],
  target_word: '呼ぶ',
  text_hash: '0'.repeat(64),
  game_context: null,
  times_practiced: 0,
  last_practiced_at: null,
  ...fields,
});

describe('the sentence practice page', { timeout: 20_000 }, () => {
  function play(batch: PracticeSentence[], cards: WordCard[] = []) {
    signInAs();
    quietFetch();
    useVocabularyStore.setState({ cards });
    useWordbankStore.setState({
      status: 'playing',
      batch,
      queue: batch.map((s) => s.id),
      total: batch.length,
      attempted: new Set(),
      start: vi.fn(async () => {}),
      fetchCount: vi.fn(async () => {}),
    });
    return render(<WordbankPage />);
  }
  const bank = () => within(screen.getByTestId('tile-bank'));
  const line = () => within(screen.getByTestId('answer-line'));
  /** Places tiles by text; of equal tiles, the `pick`-th free one. */
  const place = (texts: string[], pick = 0) => {
    for (const t of texts) {
      const free = bank()
        .getAllByRole('button', { name: t })
        .filter((b) => !(b as HTMLButtonElement).disabled);
      fireEvent.click(free[Math.min(pick, free.length - 1)]);
    }
  };
  const check = () => fireEvent.click(screen.getByRole('button', { name: 'ตรวจ' }));

  it('accepts either of two equal tiles in either place', () => {
    play([sentence()]);
    // The second free 雨 first: the tiles differ, the texts are the same.
    place(['雨', 'が', '雨', 'を', '呼ぶ'], 1);
    check();
    expect(screen.getByTestId('answer-box').dataset.right).toBe('true');
    expect(screen.getByText('ถูกต้อง!')).toBeTruthy();
  });

  it('checks only a full line, takes tiles back, and shows the answer when wrong', () => {
    play([
      sentence(),
      sentence({ id: 's2', source_text: '竜が来た', tokens: ['竜', 'が', '来た'], target_word: '竜' }),
    ]);
    expect((screen.getByRole('button', { name: 'ตรวจ' }) as HTMLButtonElement).disabled).toBe(true);
    place(['が']);
    fireEvent.click(line().getByRole('button', { name: 'が' }));
    expect(screen.getByText('แตะคำด้านล่างเพื่อเรียงประโยค')).toBeTruthy();
    place(['を', '雨', 'が', '雨', '呼ぶ']);
    check();
    expect(screen.getByTestId('answer-box').textContent).toContain('ยังไม่ถูก');
    expect(screen.getByTestId('answer-box').textContent).toContain('เฉลย: 雨が雨を呼ぶ');
    // After the check nothing moves.
    expect(
      line()
        .getAllByRole('button', { name: 'を' })
        .every((b) => (b as HTMLButtonElement).disabled),
    ).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'ต่อไป' }));
    expect(useWordbankStore.getState().queue).toEqual(['s2', 's1']);
    expect(screen.getByTestId('sentence-translation').textContent).toBe('ฝนเรียกฝน');
    expect(screen.getByTestId('run-progress').textContent).toBe('0/2');
  });

  it('lets the player overrule a wrong verdict, with a diagnostic line', () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    play([sentence()]);
    place(['が', '雨', '雨', 'を', '呼ぶ']);
    check();
    fireEvent.click(screen.getByRole('button', { name: 'คำตอบผมควรถูก' }));
    expect(log).toHaveBeenCalledWith(
      `[wordbank_should_be_correct] ${JSON.stringify({ source_text: '雨が雨を呼ぶ', answer: ['が', '雨', '雨', 'を', '呼ぶ'], expected: ['雨', 'が', '雨', 'を', '呼ぶ'] })}`,
    );
    expect(useWordbankStore.getState()).toMatchObject({ status: 'done', firstTryCorrect: 0, combo: 0 });
    expect(screen.getByTestId('wordbank-done').textContent).toContain('ฝึกแล้ว 1 ประโยค · เจอคำใหม่ 1 คำ');
    expect(log).toHaveBeenCalledWith(
      `[wordbank_session_complete] ${JSON.stringify({ reviewed: 1, newWords: 1, firstTryCorrect: 0, maxCombo: 0 })}`,
    );
  });

  it('marks target tiles and shows "no meaning yet" for a word without a card, asking nothing', () => {
    play([sentence()]);
    const infos = bank().getAllByRole('button', { name: 'ดูความหมาย' });
    expect(infos).toHaveLength(1);
    fireEvent.click(infos[0]);
    expect(screen.getByTestId('meaning-text').textContent).toBe('ยังไม่มีความหมาย');
    expect(useVocabularyStore.getState().enrichCards).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId('meaning-popup'));
    expect(screen.queryByTestId('meaning-popup')).toBeNull();
  });

  it('fills in the meaning of a card that has none, showing that it is loading', async () => {
    const card = makeCard({ term: '呼ぶ', lang: 'ja' });
    play([sentence()], [card]);
    let finish!: () => void;
    const enrich = vi.fn(() => new Promise<void>((r) => (finish = r)));
    useVocabularyStore.setState({ enrichCards: enrich });
    fireEvent.click(bank().getByRole('button', { name: 'ดูความหมาย' }));
    expect(screen.getByTestId('meaning-text').textContent).toBe('กำลังโหลด…');
    expect(enrich).toHaveBeenCalledWith([card]);
    await act(async () => {
      useVocabularyStore.setState({ cards: [{ ...card, meaning: 'เรียก', reading: 'よぶ', enriched_at: 'now' }] });
      finish();
    });
    expect(screen.getByTestId('meaning-text').textContent).toBe('เรียก');
    expect(screen.getByText('よぶ')).toBeTruthy();
  });

  it('offers the level tip in the empty view until closed', () => {
    signInAs();
    quietFetch();
    useWordbankStore.setState({ status: 'empty', start: vi.fn(async () => {}) });
    render(<WordbankPage />);
    expect(screen.getByTestId('wordbank-empty').textContent).toContain('เก็บแล้ว 0 ประโยค');
    fireEvent.click(within(screen.getByTestId('level-tip')).getByRole('button', { name: 'ปิด' }));
    expect(screen.queryByTestId('level-tip')).toBeNull();
  });

  it('starts with the chosen language when opened and resets when left', () => {
    signInAs();
    quietFetch();
    useAppStore.setState({ learnLang: 'ko' });
    const start = vi.fn(async () => {});
    useWordbankStore.setState({ start });
    const view = render(<WordbankPage />);
    expect(start).toHaveBeenCalledWith('ko');
    expect(screen.getByText('กำลังเตรียมประโยค… · เฉพาะภาษาเกาหลี')).toBeTruthy();
    useWordbankStore.setState({ status: 'loading' });
    view.unmount();
    expect(useWordbankStore.getState().status).toBe('idle');
  });
});

describe('the exercise page', { timeout: 20_000 }, () => {
  function play(items: QuizItem[]) {
    signInAs();
    quietFetch();
    useQuizStore.setState({
      status: 'playing',
      items,
      index: 0,
      correct: 0,
      start: vi.fn(async () => {}),
      shuffled: (l) => shuffled(l, seededRandom(3)),
    });
    render(<QuizPage />);
  }

  it('counts a matching with one mistake as wrong although it ends complete', () => {
    vi.useFakeTimers();
    const pairs = ['竜', '剣', '城', '村'].map((term, i) => ({ term, meaning: `m${i}` }));
    play([{ type: 'matching', payload: { lang: 'ja', pairs } }]);
    const term = (t: string) => screen.getAllByTestId('match-term').find((b) => b.textContent === t)!;
    const meaning = (m: string) => screen.getAllByTestId('match-meaning').find((b) => b.textContent === m)!;
    // A meaning with no term chosen does nothing.
    fireEvent.click(meaning('m0'));
    fireEvent.click(term('竜'));
    fireEvent.click(meaning('m1'));
    expect(meaning('m1').dataset.state).toBe('mismatch');
    expect(term('竜').dataset.state).toBe('open');
    act(() => vi.advanceTimersByTime(500));
    expect(meaning('m1').dataset.state).toBe('open');
    pairs.forEach((p) => {
      fireEvent.click(term(p.term));
      fireEvent.click(meaning(p.meaning));
    });
    expect(screen.getByTestId('answer-box').textContent).toContain('จับคู่ครบ (พลาด 1)');
    fireEvent.click(screen.getByRole('button', { name: 'ถัดไป' }));
    expect(useQuizStore.getState()).toMatchObject({ status: 'done', correct: 0 });
    expect(screen.getByTestId('quiz-done').textContent).toContain('ฝึกแล้ว 1 ข้อ · ถูก 0/1');
    vi.useRealTimers();
  });

  it('answers a choice at the first click only', () => {
    play([
      {
        type: 'mc',
        payload: { term: '竜', lang: 'ja', reading: 'りゅう', correct: 'มังกร', choices: ['ดาบ', 'มังกร', 'ปราสาท'] },
      },
      {
        type: 'cloze',
        payload: { lang: 'ja', prompt: '____が来た', translation: 'มังกรมา', correct: '竜', choices: ['竜', '剣'] },
      },
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'ดาบ' }));
    fireEvent.click(screen.getByRole('button', { name: 'มังกร' }));
    const states = screen.getAllByTestId('choice').map((b) => [b.textContent, b.dataset.state]);
    expect(states).toEqual([
      ['ดาบ', 'wrong'],
      ['มังกร', 'right'],
      ['ปราสาท', 'dim'],
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'ถัดไป' }));
    expect(screen.getByText('เติมคำ · ญี่ปุ่น')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '剣' }));
    expect(screen.getByTestId('answer-box').textContent).toBe('เฉลย: 竜ถัดไป');
    expect(screen.getByTestId('run-progress').textContent).toBe('1/2');
  });
});
