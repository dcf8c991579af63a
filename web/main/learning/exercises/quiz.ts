// Exercise items built from the word cards that have a meaning and from the captured
// practice sentences: choose the meaning, fill the blank, match words with meanings.
import { normalizeWord } from '../../../shared/segmentation';
import { isKnownCard } from '../common/knownWords';
import { shuffled, type RandomSource } from '../common/random';
import type { PracticeSentence, WordCard } from '../common/types';

/** Tries to build an item per exercise; each may give none. */
export const QUIZ_ATTEMPTS = 12;
export const MIN_PAIRS = 4;
export const MAX_PAIRS = 5;
export const MAX_WRONG_CHOICES = 3;
/** Practice sentences read for the fill-in items. */
export const QUIZ_SENTENCES = 200;
export const CLOZE_BLANK = '____';

export interface ChoicePayload {
  term: string;
  lang: string;
  reading: string | null;
  correct: string;
  choices: string[];
}

export interface ClozePayload {
  lang: string;
  prompt: string;
  translation: string;
  correct: string;
  choices: string[];
}

export interface MatchingPayload {
  lang: string;
  pairs: { term: string; meaning: string }[];
}

export type QuizItem =
  | { type: 'mc'; payload: ChoicePayload }
  | { type: 'cloze'; payload: ClozePayload }
  | { type: 'matching'; payload: MatchingPayload };

export type QuizSentence = Pick<PracticeSentence, 'source_text' | 'translation' | 'target_word' | 'source_lang'> & {
  tokens?: readonly string[] | null;
};

const WORD_CHAR = /[\p{L}\p{N}\p{M}]/u;

/**
 * Where the word stands in the sentence as a token of its own: "art" is not the end of
 * "Start", nor is 本 the end of 日本. The stored tokens say where words begin and end; a
 * sentence without them falls back to the first match that no letter touches, then to
 * the first match.
 */
export function wordSpan(text: string, word: string, tokens?: readonly string[] | null): [number, number] | null {
  if (tokens && tokens.length > 0) {
    let from = 0;
    for (const token of tokens) {
      const at = text.indexOf(token, from);
      if (at < 0) break;
      if (token === word) return [at, at + word.length];
      from = at + token.length;
    }
  }
  let first = -1;
  for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
    if (first < 0) first = at;
    const before = text.slice(0, at);
    const after = text.slice(at + word.length);
    const touches = WORD_CHAR.test(before.slice(-1)) || WORD_CHAR.test([...after][0] ?? '');
    if (!touches) return [at, at + word.length];
  }
  return first < 0 ? null : [first, first + word.length];
}

export interface QuizSources {
  cards: readonly WordCard[];
  sentences: readonly QuizSentence[];
  /** The known words of one language. */
  knownWords(lang: string): ReadonlySet<string>;
  lang: string | null;
  random: RandomSource;
}

const meaningOf = (c: Pick<WordCard, 'meaning'>) => (c.meaning ?? '').trim();

/** Distinct non-blank texts without `except`, first occurrence kept. */
function distinct(texts: Iterable<string>, except: string): string[] {
  const out: string[] = [];
  const seen = new Set<string>([except]);
  for (const t of texts) {
    if (t === '' || seen.has(t)) continue;
    seen.add(t);
    out.push(t);
  }
  return out;
}

/** The choice item for a card of the pool, or null when it has no wrong choice to offer. */
export function choiceItem(card: WordCard, pool: readonly WordCard[], random: RandomSource): QuizItem | null {
  const correct = meaningOf(card);
  if (correct === '') return null;
  const others = pool.filter((c) => c.id !== card.id && c.lang === card.lang && meaningOf(c) !== '');
  const known = others.filter(isKnownCard);
  // Meanings of words the learner knows are the fair wrong choices; strangers only when too few.
  const from = known.length >= MAX_WRONG_CHOICES ? known : others;
  const wrong = distinct(shuffled(from.map(meaningOf), random), correct).slice(0, MAX_WRONG_CHOICES);
  if (wrong.length === 0) return null;
  return {
    type: 'mc',
    payload: {
      term: card.term,
      lang: card.lang,
      reading: card.reading,
      correct,
      choices: shuffled([correct, ...wrong], random),
    },
  };
}

/** The fill-in item for a sentence, or null when its word is missing from it or nothing can stand beside it. */
export function clozeItem(
  sentence: QuizSentence,
  knownWords: ReadonlySet<string>,
  random: RandomSource,
): QuizItem | null {
  const correct = sentence.target_word.trim();
  if (correct === '') return null;
  const span = wordSpan(sentence.source_text, correct, sentence.tokens);
  if (!span) return null;
  const prompt = sentence.source_text.slice(0, span[0]) + CLOZE_BLANK + sentence.source_text.slice(span[1]);
  // Known words are stored normalized: "dragon" beside the answer "Dragon" would be two
  // right answers that look alike.
  const answerForm = normalizeWord(correct, sentence.source_lang);
  const wrong = distinct(shuffled([...knownWords], random), correct)
    .filter((w) => w !== answerForm)
    .slice(0, MAX_WRONG_CHOICES);
  if (wrong.length === 0) return null;
  return {
    type: 'cloze',
    payload: {
      lang: sentence.source_lang,
      prompt,
      translation: sentence.translation,
      correct,
      choices: shuffled([correct, ...wrong], random),
    },
  };
}

/** The matching item of the first language with four unused cards, and the cards it used. */
export function matchingItem(
  unused: readonly WordCard[],
  random: RandomSource,
): { item: QuizItem; used: WordCard[] } | null {
  const groups = new Map<string, WordCard[]>();
  for (const c of unused) {
    const g = groups.get(c.lang);
    if (g) g.push(c);
    else groups.set(c.lang, [c]);
  }
  const group = [...groups.values()].find((g) => g.length >= MIN_PAIRS);
  if (!group) return null;
  const pairs: { term: string; meaning: string }[] = [];
  const terms = new Set<string>();
  const meanings = new Set<string>();
  for (const c of shuffled(group, random)) {
    const term = c.term.trim();
    const meaning = meaningOf(c);
    if (term === '' || meaning === '' || terms.has(term) || meanings.has(meaning)) continue;
    terms.add(term);
    meanings.add(meaning);
    pairs.push({ term, meaning });
    if (pairs.length === MAX_PAIRS) break;
  }
  if (pairs.length < MIN_PAIRS) return null;
  const used = pairs.map((p) => group.find((c) => c.term.trim() === p.term)!);
  return { item: { type: 'matching', payload: { lang: group[0].lang, pairs } }, used };
}

/** One exercise: twelve tries, each of a kind picked with equal chance; 0 to 12 items. */
export function buildQuizItems({ cards, sentences, knownWords, lang, random }: QuizSources): QuizItem[] {
  const pool = cards.filter((c) => meaningOf(c) !== '' && (lang === null || c.lang === lang));
  const sentencePool = sentences.filter((s) => lang === null || s.source_lang === lang);
  const usedCards = new Set<string>();
  const usedSentences = new Set<string>();
  const items: QuizItem[] = [];
  const kinds = ['mc', 'cloze', 'matching'] as const;
  for (let i = 0; i < QUIZ_ATTEMPTS; i++) {
    const kind = kinds[Math.min(kinds.length - 1, Math.floor(random() * kinds.length))];
    if (kind === 'mc') {
      const card = shuffled(pool, random).find((c) => !usedCards.has(c.id));
      const item = card ? choiceItem(card, pool, random) : null;
      if (card && item) {
        usedCards.add(card.id);
        items.push(item);
      }
    } else if (kind === 'cloze') {
      const sentence = shuffled(sentencePool, random).find((s) => !usedSentences.has(s.source_text));
      const item = sentence ? clozeItem(sentence, knownWords(sentence.source_lang), random) : null;
      if (sentence && item) {
        usedSentences.add(sentence.source_text);
        items.push(item);
      }
    } else {
      const built = matchingItem(
        pool.filter((c) => !usedCards.has(c.id)),
        random,
      );
      if (built) {
        for (const c of built.used) usedCards.add(c.id);
        items.push(built.item);
      }
    }
  }
  return items;
}
