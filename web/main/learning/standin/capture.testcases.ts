// Capture of translated lines into cards and practice sentences, with the real client
// library against the local backend.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EVENT_NAMES, type CapturedTranslation } from '../../../shared/events';
import { isJunkWord, STOP_WORDS } from '../../../shared/segmentation';
import type { StandinSuite } from '../testing/standinSuite';
import { vocabularyRig, type VocabularyRig as Rig } from '../testing/vocabularyRig';
import { settle, until } from '../../testing/stubServer';
import { levelWords } from '../common/gradedWordLists';
import { startCaptureListener } from '../vocabulary/captureListener';
import type { VocabularyStore } from '../vocabulary/vocabularyStore';
import type { PracticeSentence } from '../common/types';

/** Word and sentence capture against the suite's backend. */
export function describeCapture(suite: StandinSuite): void {
  const { admin, answerNextEnrichment, rig } = vocabularyRig(suite);
  afterEach(async () => {
    vi.useRealTimers();
    await admin('reset', {});
  });

  const rpcCalls = (r: Rig) => r.user.net.callsTo('/rest/v1/rpc/orlu_capture_words', 'POST');
  const terms = (r: Rig) =>
    r.store
      .getState()
      .cards.map((c) => c.term)
      .sort();

  async function storedSentences(r: Rig): Promise<PracticeSentence[]> {
    const { data, error } = await r.user.client.from('orlu_sentences').select('*').order('source_text');
    if (error) throw error;
    return data as PracticeSentence[];
  }

  const line = (text: string, translation: string, more: Partial<CapturedTranslation> = {}): CapturedTranslation => ({
    text,
    translation,
    sourceLang: 'en',
    targetLang: 'th',
    gameContext: '',
    ...more,
  });

  describe('word capture', () => {
    it('makes one card per new content word with the line it came from; meeting a word again counts it', async () => {
      const r = await rig();
      const text = 'The brave knight found the ancient sword, hmm.';
      await r.store.getState().capture(text, 'อัศวินผู้กล้าพบดาบโบราณ', 'en');
      expect(terms(r)).toEqual(['ancient', 'brave', 'found', 'knight', 'sword']);
      const sword = r.store.getState().cards.find((c) => c.term === 'sword')!;
      expect(sword).toMatchObject({
        lang: 'en',
        context: text,
        context_translation: 'อัศวินผู้กล้าพบดาบโบราณ',
        seen_count: 1,
        state: 0,
      });

      // A line whose words were all known counts the meeting but keeps the line and its translation.
      await r.store.getState().capture('A SWORD!', '', 'en');
      expect(r.store.getState().cards.find((c) => c.term === 'sword')).toMatchObject({
        seen_count: 2,
        context: text,
        context_translation: 'อัศวินผู้กล้าพบดาบโบราณ',
      });
      expect(r.store.getState().cards[0].term).toBe('sword');
      expect(rpcCalls(r).map((c) => (c.body as { p_words: { term: string }[] }).p_words.map((w) => w.term))).toEqual([
        ['brave', 'knight', 'found', 'ancient', 'sword'],
        ['sword'],
      ]);
    });

    it('an English word added by hand in capitals and met in a line is one card', async () => {
      const r = await rig();
      expect(await r.store.getState().add(' Dragon ', 'en', 'มังกร')).toEqual({ ok: true });
      await r.store.getState().capture('The dragon sleeps.', 'มังกรหลับ', 'en');
      expect(terms(r)).toEqual(['dragon', 'sleeps']);
      expect(r.store.getState().cards.find((c) => c.term === 'dragon')).toMatchObject({
        seen_count: 2,
        meaning: 'มังกร',
      });
      // A card stored in capitals before is met too.
      await r.user.client.from('orlu_cards').insert({ user_id: r.user.userId, lang: 'en', term: 'Knight' });
      await r.store.getState().capture('A knight sleeps.', 'อัศวินหลับ', 'en');
      expect(terms(r)).toEqual(['Knight', 'dragon', 'sleeps']);
      expect(r.store.getState().cards.find((c) => c.term === 'Knight')).toMatchObject({ seen_count: 2 });
    });

    it('leaves out the words of the chosen level; a line made only of them makes no procedure call', async () => {
      const r = await rig();
      await r.store.getState().setLevel('en', 'A1');
      await r.store.getState().capture('People think about the world.', 'ผู้คนคิดถึงโลก', 'en');
      expect(rpcCalls(r)).toEqual([]);
      await r.store.getState().capture('People think about the dragon.', 'ผู้คนคิดถึงมังกร', 'en');
      expect(rpcCalls(r).map((c) => c.body)).toEqual([
        {
          p_words: [
            {
              term: 'dragon',
              lang: 'en',
              context: 'People think about the dragon.',
              context_translation: 'ผู้คนคิดถึงมังกร',
            },
          ],
          // each capture's own key, so a repeat of it is counted once
          p_capture_id: expect.stringMatching(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/),
        },
      ]);
      expect(terms(r)).toEqual(['dragon']);
    });

    it('makes Japanese and Korean cards of whole words under their dictionary forms, each with the line as read', async () => {
      const r = await rig();
      const ja = 'やっと目を覚ましたのね。ここは霧の森の入り口よ。';
      await r.store.getState().capture(ja, 'ตื่นแล้วสินะ', 'ja');
      const ko = '드디어 깨어났구나. 여기는 안개 숲의 입구야.';
      await r.store.getState().capture(ko, 'ตื่นแล้วสินะ', 'ko');
      const made = rpcCalls(r).map((c) => (c.body as { p_words: { term: string; context: string }[] }).p_words);
      expect(made.map((words) => words.map((w) => w.term))).toEqual([
        ['やっと', '目', '覚ます', '霧', '森', '入口'],
        ['드디어', '깨어나다', '여기', '안개', '숲', '입구'],
      ]);
      expect(made[0].every((w) => w.context === ja) && made[1].every((w) => w.context === ko)).toBe(true);
    });

    it('a word no list knows becomes a card once enrichment gives its meaning and reading, which the card keeps; one without stays out', async () => {
      const r = await rig();
      await answerNextEnrichment([
        // A meaning without a reading is a guess at a word the dictionary does not know.
        { word: '数授', meaning: 'ศาสตราจารย์?', reading: null },
        { word: 'ヴィジュアルノベル', meaning: 'นิยายภาพ', reading: 'ゔぃじゅあるのべる' },
      ]);
      const text = '数授とヴィジュアルノベルを作った。';
      await r.store.getState().capture(text, 'ศาสตราจารย์กับฉันสร้างนิยายภาพ', 'ja');
      const asked = r.user.net.callsTo('/functions/v1/translate').map((c) => c.body);
      expect(asked).toEqual([
        {
          mode: 'enrich',
          source_lang: 'ja',
          target_lang: 'th',
          items: [
            { word: '数授', context: text },
            { word: 'ヴィジュアルノベル', context: text },
          ],
        },
      ]);
      // 作る waits: beside a kanji run no list knows (and enrichment does not), the line may be misread.
      expect(terms(r)).toEqual(['ヴィジュアルノベル']);
      const card = r.store.getState().cards.find((c) => c.term === 'ヴィジュアルノベル')!;
      expect(card).toMatchObject({ meaning: 'นิยายภาพ', reading: 'ゔぃじゅあるのべる', context: text });
      expect(card.enriched_at).toEqual(expect.any(String));
      const { data } = await r.user.client.from('orlu_cards').select('term, meaning').eq('term', 'ヴィジュアルノベル');
      expect(data).toEqual([{ term: 'ヴィジュアルノベル', meaning: 'นิยายภาพ' }]);

      // A word enrichment did not confirm is not asked about again; a second line still can.
      await r.store.getState().capture('数授の部屋はどこ？', 'ห้องศาสตราจารย์อยู่ไหน', 'ja');
      expect(r.user.net.callsTo('/functions/v1/translate')).toHaveLength(1);
      expect(terms(r)).toEqual(['どこ', 'ヴィジュアルノベル', '数授', '部屋']);
    });

    it('a kanji run enrichment confirms releases the listed words its line held back', async () => {
      const r = await rig();
      await answerNextEnrichment([{ word: '数授', meaning: 'ศาสตราจารย์', reading: 'すうじゅ' }]);
      await r.store.getState().capture('数授の部屋はどこですか？', 'ห้องศาสตราจารย์อยู่ไหน', 'ja');
      expect(terms(r)).toEqual(['どこ', '数授', '部屋']);
      const room = r.store.getState().cards.find((c) => c.term === '部屋')!;
      expect(room).toMatchObject({ context: '数授の部屋はどこですか？', context_translation: 'ห้องศาสตราจารย์อยู่ไหน' });
    });

    it('a confirmation that gets no answer leaves the word waiting, to be asked again with a later line', async () => {
      const r = await rig();
      await admin('fail', { function: 'translate', status: 500, times: 1 });
      await r.store.getState().capture('ヴィジュアルノベルを作った。', 'สร้างนิยายภาพ', 'ja');
      expect(terms(r)).toEqual(['作る']);
      await answerNextEnrichment([{ word: 'ヴィジュアルノベル', meaning: 'นิยายภาพ', reading: 'ゔぃじゅある' }]);
      await r.store.getState().capture('ヴィジュアルノベルを作った。', 'สร้างนิยายภาพ', 'ja');
      expect(r.user.net.callsTo('/functions/v1/translate')).toHaveLength(2);
      expect(terms(r)).toEqual(['ヴィジュアルノベル', '作る']);
    });

    it('a Japanese line of conjugated verbs within the chosen level makes no procedure call', async () => {
      const r = await rig();
      await r.store.getState().setLevel('ja', 'N1');
      await r.store.getState().capture('やっと目を覚ましたのね。早く行かなきゃ。', '', 'ja');
      expect(rpcCalls(r)).toEqual([]);
    });

    it.each([
      ['automatic capture is off', (s: VocabularyStore) => s.getState().setAutoCapture(false)],
      ['capture of the language is off', (s: VocabularyStore) => s.getState().setCaptureEnabled('en', false)],
    ])('stores neither words nor sentences when %s', async (_name, turnOff) => {
      const r = await rig();
      await turnOff(r.store);
      r.user.net.calls.length = 0;
      const captured = line('The dragon sleeps.', 'มังกรหลับ');
      await r.store.getState().capture(captured.text, captured.translation, 'en');
      await r.store.getState().captureSentences(captured);
      expect(r.user.net.calls).toEqual([]);
    });

    it.each([
      ['no connection', 'network' as const],
      ['a server error', 503],
    ])('a capture that meets %s is tried again until the backend takes it', async (_name, how) => {
      const r = await rig();
      r.user.net.failNext('/rest/v1/rpc/orlu_capture_words', how, 2);
      await r.store.getState().capture('The dragon sleeps.', 'มังกรหลับ', 'en');
      expect(terms(r)).toEqual([]);
      await until(() => terms(r).length === 2, 5000);
      expect(terms(r)).toEqual(['dragon', 'sleeps']);
      expect(rpcCalls(r)).toHaveLength(3);
    });

    it('a capture the backend refuses outright is not sent again', async () => {
      const r = await rig();
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
      r.user.net.failNext('/rest/v1/rpc/orlu_capture_words', 400);
      await r.store.getState().capture('The dragon sleeps.', 'มังกรหลับ', 'en');
      await settle(200);
      expect(rpcCalls(r)).toHaveLength(1);
      expect(warn).toHaveBeenCalled();
    });

    it('a capture still waiting at sign-out never reaches the next user', async () => {
      const r = await rig();
      r.user.net.failNext('/rest/v1/rpc/orlu_capture_words', 'network');
      await r.store.getState().capture('The dragon sleeps.', 'มังกรหลับ', 'en');
      r.store.getState().clear();
      await settle(200);
      expect(rpcCalls(r)).toHaveLength(1);
      const { data } = await r.user.client.from('orlu_cards').select('term');
      expect(data).toEqual([]);
    });

    it('the listener captures what the overlay sends and answers its request for the known words', async () => {
      const r = await rig();
      const stop = startCaptureListener(r.store, suite.host);
      r.store.setState({ levels: { en: 'A1' } });
      suite.fake.dispatch(EVENT_NAMES.capture, line('People think about the wyvern.', '  ผู้คนคิดถึงไวเวิร์น  '));
      await until(() => terms(r).length === 1);
      await until(() => r.user.net.callsTo('/rest/v1/orlu_sentences', 'POST').length === 1);
      expect(terms(r)).toEqual(['wyvern']);
      expect((await storedSentences(r)).map((s) => s.translation)).toEqual(['ผู้คนคิดถึงไวเวิร์น']);

      suite.fake.state.emitted.length = 0;
      suite.fake.dispatch(EVENT_NAMES.knownWordsRequest, {});
      const sent = suite.fake.emitted(EVENT_NAMES.knownWords);
      expect(sent).toHaveLength(1);
      expect(sent[0].target).toBe('overlay');
      expect((sent[0].payload as { byLang: Record<string, string[]> }).byLang.en).toHaveLength(
        levelWords('en', 'A1').size,
      );

      stop();
      suite.fake.dispatch(EVENT_NAMES.capture, line('The knight sleeps.', 'อัศวินหลับ'));
      await settle(150);
      expect(terms(r)).toEqual(['wyvern']);
    });

    it('a line under a name box gives cards and a sentence without the speaker; a reading that is not text gives neither', async () => {
      const r = await rig();
      // N5 knows 一緒 and 行く: 原っぱ is the sentence's one new word.
      r.store.setState({ levels: { ja: 'N5' } });
      const ja = (text: string) => line(text, 'ไปทุ่งหญ้าด้วยกันนะ', { sourceLang: 'ja' });
      const spoken = ja('エイリーン\n一緒に原っぱへ行こう。');
      await Promise.all([
        r.store.getState().capture(spoken.text, spoken.translation, 'ja'),
        r.store.getState().captureSentences(spoken),
      ]);
      expect(terms(r)).toEqual(['原っぱ']);
      expect((await storedSentences(r)).map((s) => [s.source_text, s.target_word])).toEqual([
        ['一緒に原っぱへ行こう。', '原っぱ'],
      ]);
      await r.store.getState().capture('##%&*@!ー=', 'x', 'ja');
      await r.store.getState().captureSentences(ja('##%&*@!ー='));
      expect(rpcCalls(r)).toHaveLength(1);
      expect(await storedSentences(r)).toHaveLength(1);
    });
  });

  // Content words of the A1 list: known once level A1 is chosen.
  const A1 = [...levelWords('en', 'A1')].filter((w) => w.length >= 4 && !STOP_WORDS.en.has(w) && !isJunkWord(w, 'en'));
  /** A sentence of `count` tokens whose one unknown word is the last. */
  const sentenceOf = (count: number) => [...A1.slice(0, count - 1), 'wyvern'].join(' ') + '.';

  describe('sentence capture', () => {
    async function sentenceRig() {
      const r = await rig();
      r.store.setState({ levels: { en: 'A1' } });
      return r;
    }

    it('stores sentences of 3 to 12 tokens, never of 2 or 13; marks do not count', async () => {
      const r = await sentenceRig();
      for (const n of [2, 3, 12, 13]) await r.store.getState().captureSentences(line(sentenceOf(n), `คำแปล ${n}`));
      await r.store.getState().captureSentences(line('People, think — wyvern!!', 'คำแปลมีเครื่องหมาย'));
      const rows = await storedSentences(r);
      expect(rows.map((s) => s.tokens.length).sort((a, b) => a - b)).toEqual([3, 3, 12]);
      expect(rows.find((s) => s.translation === 'คำแปลมีเครื่องหมาย')!.tokens).toEqual(['People', 'think', 'wyvern']);
    });

    it('stores one sentence with its trimmed translation, its tokens, its one new word as written and its hash', async () => {
      const r = await sentenceRig();
      const text = 'People think about the Wyvern.';
      await r.store.getState().captureSentences(line(text, '  ผู้คนคิดถึงไวเวิร์น \n', { gameContext: '  Dragon Quest  ' }));
      const [row] = await storedSentences(r);
      expect(row).toMatchObject({
        user_id: r.user.userId,
        source_lang: 'en',
        target_lang: 'th',
        source_text: text,
        translation: 'ผู้คนคิดถึงไวเวิร์น',
        tokens: ['People', 'think', 'about', 'the', 'Wyvern'],
        target_word: 'Wyvern',
        game_context: 'Dragon Quest',
        times_practiced: 0,
        last_practiced_at: null,
      });
      expect(row.text_hash).toMatch(/^[0-9a-f]{64}$/);
    });

    it('needs exactly one unknown word, and a Korean form of address is never it', async () => {
      const r = await rig();
      r.store.setState({ levels: { ko: 'A', en: 'A1' } });
      const ko = (text: string) => line(text, 'คำแปล', { sourceLang: 'ko' });
      await r.store.getState().captureSentences(ko('오늘 학교 선배'));
      await r.store.getState().captureSentences(ko('오늘 학교 드래곤'));
      await r.store.getState().captureSentences(line('People think about wyverns and dragons.', 'สองคำใหม่'));
      await r.store.getState().captureSentences(line('People think about the world.', 'ไม่มีคำใหม่'));
      expect((await storedSentences(r)).map((s) => [s.source_text, s.target_word])).toEqual([
        ['오늘 학교 드래곤', '드래곤'],
      ]);
    });

    it('keeps one row per sentence and pair of languages', async () => {
      const r = await sentenceRig();
      const text = sentenceOf(4);
      await r.store.getState().captureSentences(line(text, 'แปลครั้งแรก'));
      await r.store.getState().captureSentences(line(text, 'แปลครั้งที่สอง'));
      await r.store.getState().captureSentences(line(text, 'second', { targetLang: 'en' }));
      const rows = await storedSentences(r);
      expect(rows.map((s) => [s.target_lang, s.translation]).sort()).toEqual([
        ['en', 'second'],
        ['th', 'แปลครั้งแรก'],
      ]);
    });

    it('pairs the sentences of a longer line through the alignment of the translate function', async () => {
      const r = await sentenceRig();
      await r.store.getState().captureSentences(line(`${sentenceOf(3)}\n${sentenceOf(5)}`, 'ทั้งบรรทัด'));
      const align = r.user.net.callsTo('/functions/v1/translate');
      expect(align.map((c) => c.body)).toEqual([
        { mode: 'align', text: `${sentenceOf(3)}\n${sentenceOf(5)}`, source_lang: 'en', target_lang: 'th' },
      ]);
      const rows = await storedSentences(r);
      expect(rows.map((s) => [s.source_text, s.translation]).sort()).toEqual(
        [
          [sentenceOf(3), `[dev th] ${sentenceOf(3)}`],
          [sentenceOf(5), `[dev th] ${sentenceOf(5)}`],
        ].sort(),
      );
    });

    it('stores nothing when the alignment fails', async () => {
      const r = await sentenceRig();
      await admin('fail', { function: 'translate', status: 503, code: 'upstream_busy', times: 1 });
      await r.store.getState().captureSentences(line(`${sentenceOf(3)}\n${sentenceOf(5)}`, 'ทั้งบรรทัด'));
      expect(await storedSentences(r)).toEqual([]);
      expect(r.user.net.callsTo('/rest/v1/orlu_sentences', 'POST')).toEqual([]);
    });
  });
}
