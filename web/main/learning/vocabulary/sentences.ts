// Practice sentences from translated lines: a sentence of 3 to 12 tokens with exactly one
// word the player does not know yet becomes a sentence to rebuild from word tiles.
import type { BackendClient } from '../../core/backend';
import { isJunkWord, segmentWords, type Lexicon } from '../../../shared/segmentation';
import type { NewPracticeSentence } from '../common/types';

export const MIN_SENTENCE_TOKENS = 3;
export const MAX_SENTENCE_TOKENS = 12;

/** Korean forms of address: too much a matter of who speaks to be a sentence's one new word. */
export const FORMS_OF_ADDRESS: ReadonlySet<string> = new Set(
  ['오빠', '언니', '형', '누나', '선배', '막내', '아저씨', '아줌마'].map((w) => w.normalize('NFC')),
);

export interface SentencePair {
  src: string;
  tgt: string;
}

const hex = (bytes: ArrayBuffer) => Array.from(new Uint8Array(bytes), (b) => b.toString(16).padStart(2, '0')).join('');

/** SHA-256 of the NFC sentence, a NUL, the source code, ">" and the target code, in hex. */
export async function sentenceTextHash(sentence: string, sourceLang: string, targetLang: string): Promise<string> {
  const data = new TextEncoder().encode(`${sentence.normalize('NFC')}\u0000${sourceLang}>${targetLang}`);
  return hex(await crypto.subtle.digest('SHA-256', data));
}

/** The sentence pairs of a line that the translate function aligned; [] on any failure. */
export async function alignSentences(
  client: BackendClient,
  text: string,
  sourceLang: string,
  targetLang: string,
): Promise<SentencePair[]> {
  try {
    const { data, error } = await client.functions.invoke('translate', {
      body: { mode: 'align', text, source_lang: sourceLang, target_lang: targetLang },
    });
    const pairs = !error && typeof data === 'object' && data !== null ? (data as { pairs?: unknown }).pairs : undefined;
    if (!Array.isArray(pairs)) return [];
    const str = (v: unknown) => (typeof v === 'string' ? v : '');
    return pairs
      .map((p) => (typeof p === 'object' && p !== null ? p : {}) as Record<string, unknown>)
      .map((p) => ({ src: str(p.src), tgt: str(p.tgt) }))
      .filter((p) => p.src !== '' && p.tgt !== '');
  } catch {
    return [];
  }
}

const HAS_LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;

export interface SentenceRowInput {
  pair: SentencePair;
  sourceLang: string;
  targetLang: string;
  gameContext: string;
  known: ReadonlySet<string>;
  /** The words the segmenter may take the sentence's pieces for. */
  lexicon?: Lexicon;
}

/** The row of one sentence pair, or null when the pair makes no practice sentence. */
export async function sentenceRow({
  pair,
  sourceLang,
  targetLang,
  gameContext,
  known,
  lexicon,
}: SentenceRowInput): Promise<Omit<NewPracticeSentence, 'user_id'> | null> {
  if (pair.src.trim() === '' || pair.tgt.trim() === '') return null;
  const segments = segmentWords(pair.src, sourceLang, lexicon);
  const tokens = segments.filter((s) => HAS_LETTER_OR_DIGIT.test(s.text)).map((s) => s.text);
  if (tokens.length < MIN_SENTENCE_TOKENS || tokens.length > MAX_SENTENCE_TOKENS) return null;
  const unknown = segments.filter(
    (s) =>
      s.isContent &&
      !isJunkWord(s.normalized, sourceLang) &&
      !FORMS_OF_ADDRESS.has(s.normalized.normalize('NFC')) &&
      !known.has(s.normalized),
  );
  if (unknown.length !== 1) return null;
  const context = gameContext.trim();
  return {
    source_lang: sourceLang,
    target_lang: targetLang,
    source_text: pair.src,
    translation: pair.tgt,
    tokens,
    target_word: unknown[0].text,
    text_hash: await sentenceTextHash(pair.src, sourceLang, targetLang),
    game_context: context === '' ? null : context,
  };
}

/** The rows of a line's sentence pairs, each sentence once. */
export async function sentenceRows(
  pairs: readonly SentencePair[],
  input: Omit<SentenceRowInput, 'pair'>,
): Promise<Omit<NewPracticeSentence, 'user_id'>[]> {
  const rows = new Map<string, Omit<NewPracticeSentence, 'user_id'>>();
  for (const pair of pairs) {
    let row: Omit<NewPracticeSentence, 'user_id'> | null = null;
    try {
      row = await sentenceRow({ pair, ...input });
    } catch {
      row = null; // no digest available: nothing to store
    }
    if (row && !rows.has(row.text_hash)) rows.set(row.text_hash, row);
  }
  return [...rows.values()];
}
