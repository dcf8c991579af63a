// The learner's word cards and per-language settings, with every action that reads or
// writes them in the backend, the capture of translated lines and the known words handed
// to the overlay.
import { create } from 'zustand';
import { host as defaultHost } from '../../../shared/host';
import { EVENT_NAMES, type CapturedTranslation } from '../../../shared/events';
import { readStored, STORAGE_KEYS, writeStored } from '../../../shared/storage';
import { normalizeWord, splitSentences } from '../../../shared/segmentation';
import { currentUserId, supabase } from '../../core/backend';
import { OVERLAY_LABEL } from '../../core/overlayLink';
import { levelWords } from '../common/gradedWordLists';
import { knownWordsByLang, knownWordSets, wordLexicon } from '../common/knownWords';
import { readAllCards } from './cardRows';
import { createStoredQueue, type AttemptOutcome } from '../../core/storedQueue';
import {
  deleteCardRow,
  insertCardReadBack,
  patchCardRow,
  readLearnerSettings,
  sendStudyWrite,
  updateCardReadBack,
  updateCardRow,
  upsertLearnerSettings,
} from './vocabularyApi';
import { forgetStudyJobs, gradeKey, isStudyWrite, newCaptureId, STUDY_QUEUE_KEY, type StudyWrite } from './studyQueue';
import { onSignOut } from '../../core/signOut';
import { createCaptureRules } from '../captureRules';
import { alignSentences, sentenceRows, type SentencePair } from './sentences';
import { confirmByEnrichment, enrichInChunks, needsEnrichment } from './enrichment';
import { dueQueue, gradeChanges } from '../review/scheduler';
import {
  emptySchedule,
  type ActionResult,
  type CaptureItem,
  type NewPracticeSentence,
  type WordCard,
} from '../common/types';
import type { VocabularyDeps, VocabularyStore, VocabularyStoreState } from './vocabularyState';

export type { VocabularyDeps, VocabularyStore, VocabularyStoreState } from './vocabularyState';

export const ADD_MESSAGES = {
  notConfigured: 'ยังไม่ได้ตั้งค่าระบบบัญชี',
  missingInput: 'กรอกคำและภาษาก่อน',
  signedOut: 'เข้าสู่ระบบก่อนเพิ่มคำ',
  updateFailed: 'บันทึกไม่สำเร็จ ลองใหม่',
  insertFailed: 'เพิ่มคำไม่สำเร็จ ลองใหม่',
} as const;

const DEFAULT_RETRY_DELAYS_MS = [3_000, 15_000, 60_000, 300_000];

const failure = (message: string): ActionResult => ({ ok: false, message });

export function createVocabularyStore({
  client,
  host = defaultHost,
  storage,
  now = () => new Date(),
  retryDelaysMs = DEFAULT_RETRY_DELAYS_MS,
  captureRules = createCaptureRules(),
}: VocabularyDeps): VocabularyStore {
  // Bumped by `clear`: an answer that arrives after a sign-out belongs to nobody on screen.
  let epoch = 0;
  // Fetches overlap when lines are captured quickly; an older read never replaces a newer one.
  let fetchesStarted = 0;
  let newestApplied = 0;
  let fetchesRunning = 0;

  const userId = () => currentUserId(client);

  const send = async (owner: string, write: StudyWrite): Promise<AttemptOutcome> =>
    client ? sendStudyWrite(client, owner, write) : 'drop';

  const retries = createStoredQueue<StudyWrite>({
    storageKey: STUDY_QUEUE_KEY,
    isWrite: isStudyWrite,
    label: 'vocabulary',
    delaysMs: retryDelaysMs,
    currentOwner: userId,
    run: send,
    storage,
    onDone: () => void store.getState().fetch(),
    onUnsaved: (unsaved) => store.setState({ queueUnsaved: unsaved }),
  });

  // Sends a write now; when it fails for a passing reason it waits in the queue.
  const write = (owner: string, w: StudyWrite): Promise<AttemptOutcome> => retries.send(owner, w);

  // Updates one of the user's cards; true only when the backend reports the row changed.
  const updateCard = async (id: string, changes: Partial<WordCard>): Promise<boolean> => {
    if (!client) return false;
    const uid = await userId();
    return uid ? updateCardRow(client, uid, id, changes) : false;
  };

  const patchCard = (id: string, patch: Partial<WordCard>) =>
    store.setState((s) => ({ cards: s.cards.map((c) => (c.id === id ? { ...c, ...patch } : c)) }));

  // Flips a flag on screen at once and takes it back when the backend does not save it;
  // false when there was no such card to flip.
  const flip = async (id: string, field: 'marked_known' | 'suspended'): Promise<boolean> => {
    const card = store.getState().cards.find((c) => c.id === id);
    if (!card || !client) return false;
    const before = card[field];
    patchCard(id, { [field]: !before });
    const saved = await updateCard(id, { [field]: !before, updated_at: now().toISOString() });
    if (!saved) patchCard(id, { [field]: before });
    return true;
  };

  const upsertSettings = (row: Record<string, unknown>) => upsertLearnerSettings(client!, row);

  let knownSets = knownWordSets();

  const store = create<VocabularyStoreState>()((set, get) => ({
    cards: [],
    loading: false,
    autoCapture: readStored(STORAGE_KEYS.autoCapture, storage) !== '0',
    levels: {},
    captureEnabled: {},
    queueUnsaved: false,

    fetch: async () => {
      if (!client) return;
      const started = epoch;
      const seq = ++fetchesStarted;
      fetchesRunning += 1;
      set({ loading: true });
      let cards: WordCard[] | null = null;
      try {
        const uid = await userId();
        // The player's own writes left over from an earlier session go now.
        if (uid && started === epoch) retries.activate(uid);
        cards = uid ? await readAllCards(client, uid) : null;
      } catch {
        cards = null;
      } finally {
        fetchesRunning -= 1;
      }
      const current = started === epoch && seq > newestApplied;
      if (current && cards) {
        newestApplied = seq;
        set({ cards, loading: fetchesRunning > 0 });
        get().pushKnown();
      } else {
        set({ loading: fetchesRunning > 0 });
      }
    },

    fetchLevels: async () => {
      if (!client) return;
      const started = epoch;
      const uid = await userId();
      if (!uid) return;
      const settings = await readLearnerSettings(client, uid);
      // the settings stay as they were when the read fails
      if (!settings || started !== epoch) return;
      set(settings);
      get().pushKnown();
    },

    setLevel: async (lang, level) => {
      if (!client) return;
      const uid = await userId();
      if (!uid) return;
      set((s) => ({ levels: { ...s.levels, [lang]: level } }));
      await upsertSettings({ user_id: uid, lang, level, updated_at: now().toISOString() });
      get().pushKnown();
    },

    clearLevel: async (lang) => {
      if (!client) return;
      const uid = await userId();
      if (!uid) return;
      set((s) => {
        const levels = { ...s.levels };
        delete levels[lang];
        return { levels };
      });
      await upsertSettings({ user_id: uid, lang, level: null, updated_at: now().toISOString() });
      get().pushKnown();
    },

    setCaptureEnabled: async (lang, on) => {
      if (!client) return;
      const uid = await userId();
      if (!uid) return;
      set((s) => ({ captureEnabled: { ...s.captureEnabled, [lang]: on } }));
      await upsertSettings({ user_id: uid, lang, capture_enabled: on, updated_at: now().toISOString() });
    },

    add: async (rawTerm, rawLang, rawMeaning) => {
      if (!client) return failure(ADD_MESSAGES.notConfigured);
      const lang = rawLang.trim();
      // In the form capture gives it: "Dragon" typed by hand and "dragon" met in a line are one card.
      const term = normalizeWord(rawTerm, lang);
      if (!term || !lang) return failure(ADD_MESSAGES.missingInput);
      const uid = await userId();
      if (!uid) return failure(ADD_MESSAGES.signedOut);
      const existing = get().cards.find((c) => c.lang === lang && normalizeWord(c.term, lang) === term);
      const at = now();
      if (existing) {
        const row = await updateCardReadBack(client, uid, existing.id, {
          seen_count: existing.seen_count + 1,
          updated_at: at.toISOString(),
        });
        if (!row) return failure(ADD_MESSAGES.updateFailed);
        set((s) => ({ cards: s.cards.map((c) => (c.id === row.id ? row : c)) }));
        return { ok: true };
      }
      const meaning = rawMeaning.trim();
      const row = await insertCardReadBack(client, {
        user_id: uid,
        term,
        lang,
        meaning: meaning === '' ? null : meaning,
        meaning_lang: 'th',
        ...emptySchedule(at),
      });
      if (!row) return failure(ADD_MESSAGES.insertFailed);
      set((s) => ({ cards: [row, ...s.cards.filter((c) => c.id !== row.id)] }));
      return { ok: true };
    },

    toggleKnown: async (id) => {
      if (await flip(id, 'marked_known')) get().pushKnown();
    },

    toggleSuspended: async (id) => {
      await flip(id, 'suspended');
    },

    remove: async (id) => {
      const cards = get().cards;
      const at = cards.findIndex((c) => c.id === id);
      if (at < 0 || !client) return;
      const card = cards[at];
      set({ cards: cards.filter((c) => c.id !== id) });
      const uid = await userId();
      if (uid && (await deleteCardRow(client, uid, id))) return;
      // Back where it was, without undoing what changed on the other cards meanwhile.
      set((s) => {
        if (s.cards.some((c) => c.id === id)) return {};
        const next = [...s.cards];
        next.splice(Math.min(at, next.length), 0, card);
        return { cards: next };
      });
    },

    setAutoCapture: (on) => {
      writeStored(STORAGE_KEYS.autoCapture, on ? '1' : '0', storage);
      set({ autoCapture: on });
    },

    capture: async (text, translation, lang) => {
      const s = get();
      if (!client || !s.autoCapture || s.captureEnabled[lang] === false) return;
      const uid = await userId();
      if (!uid) return;
      const level = Object.prototype.hasOwnProperty.call(get().levels, lang) ? get().levels[lang] : undefined;
      const levelSet = level ? levelWords(lang, level) : null;
      const lexicon = wordLexicon(get().cards, lang);
      const picked = captureRules.pick(text, lang, lexicon);
      const words = picked.words.filter((w) => !levelSet?.has(w));
      const confirmable = picked.confirmable.filter((w) => !levelSet?.has(w));
      const storeWords = (terms: readonly string[]) =>
        write(uid, {
          kind: 'words',
          items: terms.map((term): CaptureItem => ({ term, lang, context: text, context_translation: translation })),
          captureId: newCaptureId(),
        });
      if (words.length > 0) {
        const outcome = await storeWords(words);
        if (outcome === 'done') await get().fetch();
        else if (outcome === 'drop') console.warn('[vocabulary] the backend refused the words of a line');
      }
      if (confirmable.length === 0) return;
      const answered = await confirmByEnrichment(client, lang, confirmable, text, (rest) =>
        captureRules.unasked(lang, rest),
      );
      const sure = answered.map((a) => a.term);
      // The listed words that the confirmed words alone held back are sure now too.
      const freed = captureRules.confirmed(text, lang, lexicon, sure).filter((w) => !levelSet?.has(w));
      if (sure.length === 0 || (await storeWords([...sure, ...freed])) !== 'done') return;
      await get().fetch();
      // The answer is the new card's enrichment: it need not be asked for again.
      const at = now().toISOString();
      for (const { term, answer } of answered) {
        const card = get().cards.find((c) => c.lang === lang && c.term === term && needsEnrichment(c));
        if (!card) continue;
        const changes = { ...answer, enriched_at: at };
        patchCard(card.id, changes);
        await updateCard(card.id, changes);
      }
    },

    captureSentences: async ({ text, translation, sourceLang, targetLang, gameContext }) => {
      const s = get();
      if (!client || !s.autoCapture || s.captureEnabled[sourceLang] === false) return;
      const whole = translation.trim();
      if (whole === '' || !sourceLang || !targetLang) return;
      const lexicon = wordLexicon(get().cards, sourceLang);
      // Only a line read whole, without its name box.
      const spoken = captureRules.wholeText(text, sourceLang, lexicon);
      if (spoken === null) return;
      const sentences = splitSentences(spoken, sourceLang);
      if (sentences.length === 0) return;
      const pairs: SentencePair[] =
        sentences.length === 1
          ? [{ src: sentences[0], tgt: whole }]
          : await alignSentences(client, spoken, sourceLang, targetLang);
      if (pairs.length === 0) return;
      const known = get().knownWordSet(sourceLang);
      const rows = await sentenceRows(pairs, { sourceLang, targetLang, gameContext, known, lexicon });
      if (rows.length === 0) return;
      const uid = await userId();
      if (!uid) return;
      const payload: NewPracticeSentence[] = rows.map((r) => ({ ...r, user_id: uid }));
      await write(uid, { kind: 'sentences', rows: payload });
    },

    grade: async (id, rating) => {
      const card = get().cards.find((c) => c.id === id);
      if (!card || !client) return;
      let changes;
      try {
        changes = gradeChanges(card, rating, now());
      } catch (e) {
        // A row whose schedule the scheduler cannot read stays as it is rather than
        // taking the review down; it comes up again in the next run.
        console.warn('[vocabulary] cannot schedule card', id, e);
        return;
      }
      patchCard(id, changes);
      get().pushKnown();
      const uid = await userId();
      if (!uid) {
        // The session cannot be read now: the grade waits for the player it was given by.
        const owner = retries.owner;
        if (owner) retries.add(owner, { kind: 'grade', key: gradeKey(id), cardId: id, changes });
        return;
      }
      // A grade of this card still waiting or on its way goes first; this one follows it.
      // A grade that meets no row: the card is gone, the backend's cards are the truth.
      if ((await write(uid, { kind: 'grade', key: gradeKey(id), cardId: id, changes })) === 'drop') await get().fetch();
    },

    enrichCards: async (cards, onProgress, shouldStop) => {
      const candidates = cards.filter(needsEnrichment);
      if (candidates.length === 0 || !client) {
        onProgress?.(0, 0);
        return;
      }
      const uid = await userId();
      if (!uid) return;
      const started = epoch;
      await enrichInChunks({
        client,
        uid,
        cards: candidates,
        onProgress,
        shouldStop,
        isCurrent: () => started === epoch,
        apply: patchCard,
        write: (id, changes) => patchCardRow(client, uid, id, changes),
        now,
      });
    },

    pushKnown: () => {
      const { cards, levels } = get();
      host.emitTo(OVERLAY_LABEL, EVENT_NAMES.knownWords, knownWordsByLang(cards, levels)).catch(() => {});
    },

    clear: () => {
      epoch += 1;
      retries.suspend();
      knownSets = knownWordSets();
      set({ cards: [], loading: false, levels: {}, captureEnabled: {} });
      host.emitTo(OVERLAY_LABEL, EVENT_NAMES.knownWords, { byLang: {} }).catch(() => {});
    },

    knownCount: () => get().cards.reduce((n, c) => (c.marked_known ? n + 1 : n), 0),

    dueQueue: () => dueQueue(get().cards, now()),

    knownWordSet: (lang) => knownSets(get().cards, get().levels, lang),
  }));
  return store;
}

export const useVocabularyStore: VocabularyStore = createVocabularyStore({ client: supabase });
onSignOut(() => forgetStudyJobs());

/** Sentence capture of one translated line, with the page's store. */
export const captureSentences = (captured: CapturedTranslation) =>
  useVocabularyStore.getState().captureSentences(captured);

/** The known words of one language, from the page's cards and chosen levels. */
export const knownWordSet = (lang: string): ReadonlySet<string> => useVocabularyStore.getState().knownWordSet(lang);
