// Which words the player knows: cards learnt or marked, plus every word of the chosen
// level of each language. The overlay skips lines made only of these and dims them.
import type { KnownWords } from '../../../shared/knownWords';
import { unionLexicon, type Lexicon } from '../../../shared/lexicon';
import { normalizeWord } from '../../../shared/segmentation';
import { GRADED_WORD_LISTS, levelWords } from './gradedWordLists';
import { CARD_STATE, type WordCard } from './types';

/** A Review card this stable (in days) is remembered well enough to count as known. */
export const KNOWN_STABILITY_DAYS = 21;

export type KnownCardFields = Pick<WordCard, 'marked_known' | 'state' | 'stability'>;

export function isKnownCard(card: KnownCardFields): boolean {
  return card.marked_known === true || (card.state === CARD_STATE.Review && card.stability >= KNOWN_STABILITY_DAYS);
}

type CardWords = Pick<WordCard, 'term' | 'lang'> & KnownCardFields;

/** Per language, the known words in insertion order: cards in list order, then level words. */
function knownSetsByLang(
  cards: readonly CardWords[],
  levels: Readonly<Record<string, string>>,
): Map<string, Set<string>> {
  const sets = new Map<string, Set<string>>();
  const setOf = (lang: string) => {
    let set = sets.get(lang);
    if (!set) {
      set = new Set();
      sets.set(lang, set);
    }
    return set;
  };
  for (const card of cards) {
    if (isKnownCard(card)) setOf(card.lang).add(normalizeWord(card.term, card.lang));
  }
  for (const [lang, level] of Object.entries(levels)) {
    const words = levelWords(lang, level);
    if (words.size === 0) continue;
    const set = setOf(lang);
    for (const w of words) set.add(w);
  }
  return sets;
}

/** The payload of the known words for the overlay; a language only with at least one word. */
export function knownWordsByLang(cards: readonly CardWords[], levels: Readonly<Record<string, string>>): KnownWords {
  const byLang: Record<string, string[]> = {};
  for (const [lang, set] of knownSetsByLang(cards, levels)) byLang[lang] = [...set];
  return { byLang };
}

/** The known words of one language. */
export function knownWordsOf(
  cards: readonly CardWords[],
  levels: Readonly<Record<string, string>>,
  lang: string,
): ReadonlySet<string> {
  const level = Object.prototype.hasOwnProperty.call(levels, lang) ? levels[lang] : undefined;
  const fromLevel = level ? levelWords(lang, level) : new Set<string>();
  let set: Set<string> | null = null;
  for (const card of cards) {
    if (card.lang !== lang || !isKnownCard(card)) continue;
    const w = normalizeWord(card.term, lang);
    if (fromLevel.has(w)) continue;
    set ??= new Set(fromLevel);
    set.add(w);
  }
  // No known card beyond the level: the cached level set serves as it is.
  return set ?? fromLevel;
}

/** A known-word set per language, built again only when the cards or the levels change. */
export function knownWordSets(): (
  cards: readonly WordCard[],
  levels: Readonly<Record<string, string>>,
  lang: string,
) => ReadonlySet<string> {
  let memo: {
    cards: readonly WordCard[];
    levels: Readonly<Record<string, string>>;
    sets: Map<string, ReadonlySet<string>>;
  } | null = null;
  return (cards, levels, lang) => {
    if (!memo || memo.cards !== cards || memo.levels !== levels) memo = { cards, levels, sets: new Map() };
    let set = memo.sets.get(lang);
    if (!set) {
      set = knownWordsOf(cards, levels, lang);
      memo.sets.set(lang, set);
    }
    return set;
  };
}

/**
 * The words the segmenter may take a line's pieces for: every word of the language's graded
 * list, whatever the chosen level, and the terms of the player's own cards.
 */
export function wordLexicon(cards: readonly Pick<WordCard, 'term' | 'lang'>[], lang: string): Lexicon {
  const list = Object.prototype.hasOwnProperty.call(GRADED_WORD_LISTS, lang) ? GRADED_WORD_LISTS[lang] : undefined;
  const listed = list && list.levels.length > 0 ? levelWords(lang, list.levels[list.levels.length - 1]) : null;
  const own = new Set<string>();
  for (const card of cards) if (card.lang === lang) own.add(normalizeWord(card.term, lang));
  return unionLexicon(listed, own);
}
