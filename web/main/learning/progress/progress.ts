// The figures of the progress page, all computed from the cards in memory.
import { SOURCE_LANGUAGES } from '../../../shared/languages';
import { isKnownCard } from '../common/knownWords';
import { CARD_STATE, type WordCard } from '../common/types';

export const BUCKETS = ['new', 'learning', 'review', 'known', 'suspended'] as const;
export type Bucket = (typeof BUCKETS)[number];

export const BUCKET_STYLE: Readonly<Record<Bucket, { label: string; color: string }>> = {
  new: { label: 'ใหม่', color: 'rgba(255,255,255,0.14)' },
  learning: { label: 'กำลังเรียน', color: '#818CF8' },
  review: { label: 'ทบทวน', color: '#6366F1' },
  known: { label: 'จำได้แล้ว', color: '#34D399' },
  suspended: { label: 'พักไว้', color: '#64748B' },
};

export const FORECAST_DAYS = 7;
const DAY_MS = 86_400_000;
/** Cards with a meaning that the exercises need before they can build an exercise worth doing. */
export const MIN_EXERCISE_CARDS = 4;

type BucketFields = Pick<WordCard, 'marked_known' | 'suspended' | 'state' | 'stability'>;

/** The first rule that holds: known before suspended, so a suspended card marked known counts as known. */
export function bucketOf(card: BucketFields): Bucket {
  if (isKnownCard(card)) return 'known';
  if (card.suspended) return 'suspended';
  if (card.state === CARD_STATE.Review) return 'review';
  if (card.state === CARD_STATE.Learning || card.state === CARD_STATE.Relearning) return 'learning';
  return 'new';
}

export interface LanguageFigures {
  total: number;
  known: number;
  learning: number;
}

export interface ProgressFigures {
  buckets: Record<Bucket, number>;
  byLang: Record<string, LanguageFigures>;
  /** Translations that known words spared: each meeting after the first. */
  saved: number;
  /** Reviews falling due on today and the six days after it. */
  forecast: number[];
  /** Source languages with at least one card, in the program's order. */
  languages: string[];
  /** Cards with a meaning, all languages. */
  exerciseReady: number;
}

/** Local midnight of the day `now` falls on. */
export const startOfLocalDay = (now: Date): Date => new Date(now.getFullYear(), now.getMonth(), now.getDate());

export function progressFigures(cards: readonly WordCard[], now: Date): ProgressFigures {
  const buckets: Record<Bucket, number> = { new: 0, learning: 0, review: 0, known: 0, suspended: 0 };
  const byLang: Record<string, LanguageFigures> = {};
  const forecast = Array.from({ length: FORECAST_DAYS }, () => 0);
  const dayStart = startOfLocalDay(now).getTime();
  let saved = 0;
  let exerciseReady = 0;
  for (const card of cards) {
    const bucket = bucketOf(card);
    buckets[bucket] += 1;
    const lang = (byLang[card.lang] ??= { total: 0, known: 0, learning: 0 });
    lang.total += 1;
    if (bucket === 'known') {
      lang.known += 1;
      saved += Math.max(0, (Number.isFinite(card.seen_count) ? card.seen_count : 1) - 1);
    } else if (bucket === 'learning') {
      lang.learning += 1;
    }
    if ((card.meaning ?? '').trim() !== '') exerciseReady += 1;
    if (!card.marked_known && !card.suspended) {
      const due = Date.parse(card.due);
      if (Number.isFinite(due)) {
        const day = Math.max(0, Math.floor((due - dayStart) / DAY_MS));
        if (day < FORECAST_DAYS) forecast[day] += 1;
      }
    }
  }
  const languages = SOURCE_LANGUAGES.filter((l) => Object.prototype.hasOwnProperty.call(byLang, l));
  return { buckets, byLang, saved, forecast, languages, exerciseReady };
}
