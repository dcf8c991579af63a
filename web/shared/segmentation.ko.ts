// Korean words: the platform cuts at spaces, so each piece is a whole eojeol with its
// particles and endings on (숲의, 입구야, 깨어났구나). The lists and the cards hold bare nouns and
// verbs in their 다 form, so the known-word lookup and a new card use the stem found here.
import type { Lexicon } from './lexicon';

const words = (list: string) => list.split(/\s+/u).filter(Boolean);

// Particles and the copula after a noun, longest first so 에서는 goes before 는.
const PARTICLES =
  words(`에서부터 에게서 한테서 으로부터 로부터 에서는 에서도 에서의 에게는 에게도 한테는 으로는 으로도 로는 로도
  까지는 까지도 부터는 이라도 라도 이라고 라고 이라는 라는 이라면 라면 이에요 예요 입니다 이었어 였어 이었다 였다 이었던 였던 이지만 지만
  이니까 이야 이여 이랑 랑 이나 이든 든 이고 이다 이지 이라 이면 이죠
  에서 에게 한테 께서 으로 까지 부터 처럼 보다 마저 조차 만큼 밖에 하고 이며 께 와 과 의 도 만 은 는 이 가 을 를 에 로 나 야 여 요 아 고 면 지 죠 다
  께서는 께는 따라 이잖아 잖아 이구나 구나 이네 이군 서부터는 서부터 서는 서도 서`).sort((a, b) => b.length - a.length);
// Particles that end few nouns: stripped even when the stem is not in any list.
const SURE_PARTICLES = new Set(
  words(`에서부터 에게서 한테서 으로부터 로부터 에서는 에서도 에서의 에게는 에게도 한테는 으로는 으로도 까지는 까지도 부터는
  이라도 이라고 이라는 이라면 이에요 입니다 이었어 이었다 이었던 에서 에게 한테 께서 으로 까지 부터 처럼 보다 마저 조차 만큼 밖에
  은 는 을 를 의 에 도 이야 야 이여 여 이 가 와 과 로 이랑 랑 이나 이고 이다 이지
  께 께서는 께는 따라 이잖아 이구나 이네 서부터는 서부터 서는 서도 서`),
);
// 서 is 에서 only after a place word (여기서); elsewhere it is a verb's ending (써서).
const PLACE_WORDS = new Set(words('여기 거기 저기 어디 이곳 그곳 저곳 이리 그리'));
// Particles that follow only a syllable without a final consonant, and those that follow
// only one with it (검을 is 검 + 을; 누군가 cannot be 누군 + 가).
const AFTER_VOWEL = new Set(
  words(`가 는 를 와 랑 야 여 나 라도 라고 라는 라면 예요 였어 였다 였던 든 며 잖아 구나 서부터는 서부터 서는 서도 서`),
);
const AFTER_CONSONANT = new Set(
  words(`이 은 을 과 이랑 이야 이여 이나 이라도 이라고 이라는 이라면 이에요 이었어 이었다 이었던 이든 이며 이지 이다 이라 이면 이죠 이잖아 이구나 이네 이군
  으로 으로부터 으로는 으로도`),
);
// 로 and its compounds follow a vowel or ㄹ (길로).
const RO = /^로/u;
// Bound nouns that an adnominal form stands before (볼 수, 먹을 것, 갈 때).
const BOUND_NOUNS = new Set(words('수 것 거 게 건 걸 때 줄 적 뿐 리 데 만큼 듯'));
// Contracted topic and object forms of pronouns (우린 is 우리는).
const CONTRACTED = new Map([
  ['우린', '우리'],
  ['난', '나'],
  ['넌', '너'],
  ['이건', '이것'],
  ['그건', '그것'],
  ['저건', '저것'],
  ['이걸', '이것'],
  ['그걸', '그것'],
  ['저걸', '저것'],
  ['뭘', '뭐'],
  ['내게', '나'],
  ['네게', '너'],
  ['제게', '저'],
  ['내겐', '나'],
]);

// Verb and adjective endings after the stem (the part the stem's last syllable does not hold).
const ENDINGS = new Set(
  words(`다 어 아 여 요 어요 아요 여요 었어 았어 였어 었어요 았어요 였어요 었다 았다 였다 었지 았지 었네 았네 었구나 았구나 었니 았니
  었습니다 았습니다 었고 았고 었는데 았는데 었던 았던 었을 았을 었으면 았으면 었잖아 았잖아 었거든 았거든
  구나 는구나 군 군요 는군요 네 네요 지 지요 죠 고 는 은 을 게 기 음 면 으면 서 어서 아서 니 니까 으니까 는데 은데 던 겠 겠어 겠다 겠네 겠지 겠어요 겠습니다
  습니다 습니까 니다 세요 으세요 셨어요 으셨어요 셨다 으셨다 십시오 으십시오 시오 자 려고 으려고 러 으러 도 어도 아도 야 어야 아야 라 어라 아라 거라 너라
  잖아 잖아요 거든 거든요 냐 느냐 으냐 니 나 나요 는지 은지 래 래요 대 대요 답니다 는다 ㄴ다 ㄴ다고 는다고 다고 다는 는다는 며 으며 려 으려 려는 으려는 면서 으면서 자마자 음을 자고 라고 냐고 려면 으려면
  지만 는데요 은데요 더라 더라고 던데 게요 을게 을게요 을까 을까요 까 까요 ㄹ게 마 렴 구요 고요 는걸 은걸 죠 지마 지마요 지 않아 지 않다
  어야지 아야지 어서요 아서요 어라 봐 봐요 보자 버려 버렸어 줘 줘요 주세요 어줘 아줘 어주세요 아주세요 있어 있다 있어요
  겠습니까 겠어요 야겠다 야겠어 어야겠다 아야겠다 래 래요 을래 을래요 게 게요 까 ㄹ까 렀다 렀어 렀어요 랐다 랐어 랐어요 러 라
  는 은 을 ㄴ ㄹ 는데 던 습니다 습니까 어요 아요 었습니다 았습니다 였습니다`),
);

// Interjections that spell like a verb's ending on a stem (참나 is no form of 참다).
const INTERJECTIONS = new Set(words('참나 어머나 아이고 맙소사 여어 에휴 어휴'));

const VERB_ALONE = new Map([
  ['해', '하다'],
  ['해요', '하다'],
  ['돼', '되다'],
  ['돼요', '되다'],
  // 거, the spoken 것, with the copula or a particle
  ['거야', '것'],
  ['거예요', '것'],
  ['거지', '것'],
  ['건', '것'],
  ['걸', '것'],
  ['거라', '것'],
  ['거라고', '것'],
  ['거란', '것'],
  // The copula standing alone after a quoted word ("비주얼"이란)
  ['이란', '이다'],
  ['이라는', '이다'],
  ['이라고', '이다'],
  ['이라', '이다'],
]);

// The copula on a noun that ends in a consonant (길이에요 is 길 + 이에요: 길이 "length" would
// take 예요).
const COPULA_AFTER_CONSONANT = /(?:이에요|이었어요|이었어|이었다|입니다|이야|이다|이지|이잖아|이라고|이라는|이란)$/u;
// 들어 before 봐 or 보다 is listening (듣다), and after what one hears.
const HEARD = new Set(words('말 이야기 얘기 소리 노래 음악 목소리'));
const TRIES = /^(?:봐|보|볼|봤|봅)/u;
// A verb after 나와 that goes on its own verb (나와 봐, 나와 줘): then 나와 is 나오다.
const AUXILIARY_AFTER = /^(?:봐|보|줘|주|버|있|서|야|라)/u;
// Pronouns read as such before a particle, not as a verb's modifier (나는 is "I", not 나다).
const PRONOUNS = new Set(words('나 너 저 우리 저희 너희 그 그녀 누구 무엇 뭐 여기 거기 저기 이것 그것 저것'));

const S_BASE = 0xac00;
const isSyllable = (ch: string) => {
  const cp = ch.codePointAt(0)!;
  return cp >= S_BASE && cp <= 0xd7a3;
};
interface Jamo {
  l: number;
  v: number;
  t: number;
}
const split = (ch: string): Jamo => {
  const i = ch.codePointAt(0)! - S_BASE;
  return { l: Math.floor(i / 588), v: Math.floor((i % 588) / 28), t: i % 28 };
};
const join = ({ l, v, t }: Jamo) => String.fromCodePoint(S_BASE + (l * 21 + v) * 28 + t);

const T = { none: 0, d: 7, n: 4, r: 8, m: 16, b: 17, ss: 20, h: 27 } as const;
const V = { a: 0, ae: 1, eo: 4, yeo: 6, o: 8, wa: 9, wae: 10, oe: 11, u: 13, wo: 14, eu: 18, i: 20 } as const;
const L_NG = 11;
const L_H = 18;

/**
 * Stems whose 다 form a verb or adjective may come from, once `tail` (an ending, or nothing) is
 * cut off after `head`. The head's last syllable may hold the start of the ending (했, 간, 갈,
 * 갑니다) or a contracted vowel (봐, 줘, 돼, 켜, 해).
 */
function stemVariants(head: string, tail: string): string[] {
  const chars = Array.from(head);
  const last = chars[chars.length - 1];
  if (!last || !isSyllable(last)) return [head];
  const before = chars.slice(0, -1).join('');
  const out = [head];
  const add = (s: string) => {
    if (s && !out.includes(s)) out.push(s);
  };
  const j = split(last);
  const open: Jamo[] = [j];
  const fused =
    (j.t === T.ss && !tail.startsWith('었') && !tail.startsWith('았')) ||
    (j.t === T.b && tail.startsWith('니')) ||
    (j.t === T.m && tail === '') ||
    ((j.t === T.n || j.t === T.r) && (tail === '' || /^(?:데|지|가|다|게|까|래|걸|거)/u.test(tail)));
  if (fused) {
    const o = { ...j, t: T.none };
    open.push(o);
    add(before + join(o));
    if (j.t !== T.r) add(before + join({ ...j, t: T.r })); // ㄹ-stems drop their ㄹ (산, 압니다 from 살다, 알다)
  }
  if (j.t === T.r && /^[어아으었았]/u.test(tail)) add(before + join({ ...j, t: T.d })); // 들어 from 듣다
  if (j.t === T.r && /^[러라렀랐]/u.test(tail)) add(before + join({ ...j, t: T.none }) + '르'); // 몰라 from 모르다
  if (j.t === T.n && fused) add(before + join({ ...j, t: T.h })); // 그런 from 그렇다
  for (const o of open) {
    if (o.t !== T.none) continue;
    const swap = (v: number, t: number = T.none) => add(before + join({ l: o.l, v, t }));
    // The connective vowel itself (먹어, 먹었 before their endings)
    if (o.l === L_NG && (o.v === V.eo || o.v === V.a || o.v === V.yeo) && before) add(before);
    if (o.v === V.wa) swap(V.o);
    if (o.v === V.wo) swap(V.u);
    if (o.v === V.wae) swap(V.oe);
    if (o.v === V.yeo) swap(V.i);
    if (o.v === V.ae && o.l === L_H) swap(V.a);
    if (o.v === V.eo || o.v === V.a) swap(V.eu); // 써, 바빠 from 쓰다, 바쁘다
    if (o.v === V.ae) {
      swap(V.eo, T.h); // 그래 from 그렇다
      swap(V.a, T.h);
    }
    // 마, 아세요 from 말다, 알다: a ㄹ-stem drops its ㄹ before ㄴ, ㅂ, ㅅ and at the end, never
    // before 다, 고, 지, 게 or 기 (느다 is no form of 늘다).
    if (!KEEPS_R_BEFORE.test(tail)) swap(o.v, T.r);
    if (o.l === L_NG && (o.v === V.wo || o.v === V.wa || o.v === V.u) && before) {
      // 추워, 고마워, 무서운 from 춥다, 고맙다, 무섭다
      const pc = Array.from(before);
      const p = pc[pc.length - 1];
      if (isSyllable(p) && split(p).t === T.none) add(pc.slice(0, -1).join('') + join({ ...split(p), t: T.b }));
    }
  }
  return out;
}

const KEEPS_R_BEFORE = /^[다고지게기]/u;

const HONORIFIC = new Set(words('시 셨 세 실 신 십 셔'));
const AFTER_CONNECTIVE = new Set(words('도 서 야 요'));

/** The dictionary forms (다 forms) a conjugated eojeol may come from, longest stem first. */
export function koreanVerbForms(word: string): string[] {
  const chars = Array.from(word);
  const out: string[] = [];
  for (let k = chars.length; k >= 1; k--) {
    const head = chars.slice(0, k).join('');
    const tail = chars.slice(k).join('');
    if (tail !== '' && !ENDINGS.has(tail)) continue;
    // 도, 서, 야, 요 stand for 어도, 어서... only after a vowel (가도, 먹어도): 말도 is 말 + 도.
    if (AFTER_CONNECTIVE.has(tail) && isSyllable(chars[k - 1]) && split(chars[k - 1]).t !== T.none) continue;
    // 까 asks after the ㄹ of the ending (갈까, 할까요): 아니까 is 알다 with 니까, not 아니다.
    if ((tail === '까' || tail === '까요') && !(isSyllable(chars[k - 1]) && split(chars[k - 1]).t === T.r)) continue;
    const stems = stemVariants(head, tail);
    // The honorific 시 (셨, 세, 실, 신, 십, 셔) before the ending: 쉬시겠습니까, 오셨습니다, 가세요.
    const last = chars[k - 1];
    if (k >= 2 && HONORIFIC.has(last)) {
      let bare = chars.slice(0, k - 1).join('');
      if (bare.endsWith('으') && bare.length > 1) bare = bare.slice(0, -1);
      stems.push(`${chars.slice(0, k - 1).join('')}시`, ...stemVariants(bare, '시'));
    }
    for (const stem of stems) {
      const form = `${stem}다`;
      if (!out.includes(form)) out.push(form);
      // 공부했어: the verb 공부하다, or just the noun 공부; 무서워해: also 무섭다
      if (stem.endsWith('하') && stem.length > 1) {
        const noun = stem.slice(0, -1);
        if (!out.includes(noun)) out.push(noun);
        for (const v of stemVariants(noun, '')) if (v !== noun && !out.includes(`${v}다`)) out.push(`${v}다`);
      }
    }
  }
  return out;
}

/** Whether the particle can follow this stem: some want a final consonant before them, some none. */
function fitsParticle(stem: string, particle: string): boolean {
  const last = stem[stem.length - 1];
  if (!last || !isSyllable(last)) return true;
  const t = split(last).t;
  if (particle.startsWith('서')) return PLACE_WORDS.has(stem);
  if (AFTER_VOWEL.has(particle)) return t === T.none;
  if (AFTER_CONSONANT.has(particle)) return t !== T.none;
  if (RO.test(particle)) return t === T.none || t === T.r;
  return true;
}

const VERB_ENDING_PAIRS = new Set(words('는지 은지 는데 은데'));

/** A noun with its particles cut off, longest stem first. */
function nounForms(word: string): { stem: string; particle: string }[] {
  const out: { stem: string; particle: string }[] = [];
  const strip = (w: string, depth: number, outer: string) => {
    for (const p of PARTICLES) {
      if (w.length <= p.length || !w.endsWith(p)) continue;
      // 그리는지, 먹는데: a verb's ending, not a topic particle with another after it.
      if (VERB_ENDING_PAIRS.has(p + outer)) continue;
      const stem = w.slice(0, -p.length);
      if (!fitsParticle(stem, p)) continue;
      out.push({ stem, particle: p });
      if (stem.endsWith('들') && stem.length > 1) out.push({ stem: stem.slice(0, -1), particle: `들${p}` });
      if (depth < 1) strip(stem, depth + 1, p);
    }
  };
  strip(word, 0, '');
  return out.sort((a, b) => b.stem.length - a.stem.length);
}

/**
 * The form under which an eojeol is looked up and stored: itself when known, else its noun
 * without particles or its verb's 다 form when the lexicon knows that, else the noun without
 * a particle that hardly ends a noun, else the eojeol as read.
 */
export interface KoreanContext {
  /** The eojeol before, as read. */
  prev?: string;
  /** The eojeol after, as read. */
  next?: string;
}

const hasFinal = (syllable: string | undefined, t: number) =>
  syllable !== undefined && isSyllable(syllable) && split(syllable).t === t;

// 그럴, 이런 and their kin before a noun are the adjectives 그렇다, 이렇다 far more often than
// the verbs 그러다, 이러다.
const PRO_VERBS = new Map([
  ['이러다', '이렇다'],
  ['그러다', '그렇다'],
  ['저러다', '저렇다'],
]);

export function koreanWordForm(word: string, lexicon: Lexicon | undefined, context: KoreanContext = {}): string {
  const form = readWordForm(word, lexicon, context);
  const adjective = PRO_VERBS.get(form);
  const last = Array.from(word).at(-1);
  if (adjective && (hasFinal(last, T.n) || hasFinal(last, T.r)) && lexicon?.has(adjective)) return adjective;
  return form;
}

// Adverbs of degree that go with a verb (가득 차 있다 is 차다 "to be full", not the noun 차).
const VERB_ADVERBS = new Set(words('가득 꽉 텅 활짝 잔뜩'));
const AFTER_CONNECTIVE_FORM = /^(?:있|버리|버렸|버려|보|봐|주|줘)/u;

/** A listed noun at the end of the stem (비디오게임 ends in 게임), or the stem itself. */
function endsInListed(stem: string, lexicon: Lexicon): boolean {
  const chars = Array.from(stem);
  for (let k = 0; k <= chars.length - 2; k++) {
    const tail = chars.slice(k).join('');
    if (lexicon.has(tail) && !tail.endsWith('다')) return true;
  }
  return false;
}

function readWordForm(word: string, lexicon: Lexicon | undefined, context: KoreanContext): string {
  if (!/\p{sc=Hangul}/u.test(word) || INTERJECTIONS.has(word)) return word;
  // The commonest forms of 하다 and 되다 alone, rather than the nouns they spell (해 "sun").
  const bare = VERB_ALONE.get(word) ?? CONTRACTED.get(word);
  if (bare) return bare;
  const lastSyllable = Array.from(word).at(-1);
  // Before 수, 것, 때...: a verb's adnominal form (보여 줄 수 is 주다, not the noun 줄).
  const afterNumber = context.prev !== undefined && NUMBER_WORDS.has(context.prev);
  if (
    lexicon &&
    !afterNumber &&
    context.next !== undefined &&
    isBoundNoun(context.next) &&
    (hasFinal(lastSyllable, T.r) || hasFinal(lastSyllable, T.n))
  ) {
    const verb = koreanVerbForms(word).find((f) => f.endsWith('다') && f !== `${word}다` && lexicon.has(f));
    if (verb) return verb;
  }
  if (lexicon) {
    const copula = COPULA_AFTER_CONSONANT.exec(word);
    const noun = copula ? word.slice(0, copula.index) : '';
    const end = Array.from(noun).at(-1);
    if (end && isSyllable(end) && split(end).t !== T.none && lexicon.has(noun)) return noun;
    // 나와 with more of the sentence after it is 나 with its particle (나와 같다), at the end
    // of one the imperative of 나오다.
    if (word === '나와' && context.next !== undefined && !AUXILIARY_AFTER.test(context.next)) return '나';
    const prevStem = context.prev === undefined ? '' : (nounForms(context.prev)[0]?.stem ?? context.prev);
    if (
      /^들(?:어|었|으)/u.test(word) &&
      lexicon.has('듣다') &&
      ((context.next !== undefined && TRIES.test(context.next)) || HEARD.has(context.prev ?? '') || HEARD.has(prevStem))
    )
      return '듣다';
  }
  if (lexicon && context.prev !== undefined && VERB_ADVERBS.has(context.prev) && context.next !== undefined) {
    const verb = koreanVerbForms(word).find((f) => f.endsWith('다') && lexicon.has(f));
    if (verb && AFTER_CONNECTIVE_FORM.test(context.next)) return verb;
  }
  if (lexicon?.has(word)) return word;
  // 질문들: the plural on a listed noun of two syllables or more (만들 is a verb's stem).
  const plural = word.endsWith('들') ? word.slice(0, -1) : '';
  if (lexicon && Array.from(plural).length >= 2 && lexicon.has(plural) && !plural.endsWith('다')) return plural;
  const nouns = nounForms(word);
  // After 이, 그, 저, or with a verb after it, 검을 and 검은 are a noun with its particle: a
  // verb's modifier would stand before a noun.
  const caseNoun = nouns.find(
    (n) => CASE_ENDINGS.has(n.particle) && Array.from(n.stem).length === Array.from(word).length - 1,
  );
  if (caseNoun && lexicon && context.next !== undefined && !isBoundNoun(context.next)) {
    const determined = context.prev !== undefined && DETERMINERS.has(context.prev);
    const verbAfter =
      !looksLikeNoun(context.next, lexicon) &&
      koreanVerbForms(context.next).some((f) => f.endsWith('다') && lexicon.has(f));
    // An unlisted stem only of one syllable: a longer one may hold a particle of its own (마을에는).
    const plausible = lexicon.has(caseNoun.stem) || Array.from(caseNoun.stem).length === 1;
    if (
      plausible &&
      (determined ||
        (verbAfter && (caseNoun.particle === '을' || caseNoun.particle === '를' || lexicon.has(caseNoun.stem))))
    )
      return caseNoun.stem;
  }
  if (lexicon) {
    // The longest known stem is the likeliest reading (사이에 is 사이, not 사 + 이에); on a tie
    // the verb (가요 is 가다).
    let best: string | null = null;
    let bestScore = -1;
    const consider = (form: string, score: number) => {
      if (lexicon.has(form) && score > bestScore) {
        best = form;
        bestScore = score;
      }
    };
    // A known noun with an object or topic particle is the noun (검을, 성 안은), not a verb's
    // modifier (검은 그림자: black), unless a noun follows the topic form with no 이/그/저 before.
    const nextIsNoun = context.next !== undefined && looksLikeNoun(context.next, lexicon);
    const determined = context.prev !== undefined && DETERMINERS.has(context.prev);
    for (const n of nouns) {
      const syllables = Array.from(n.stem).length;
      // 여기는 is 여기 + 는 rather than 여기다's modifier
      const sure = SURE_PARTICLES.has(n.particle) && (syllables >= 2 || PRONOUNS.has(n.stem));
      const objectOrTopic =
        n.particle === '을' ||
        n.particle === '를' ||
        ((n.particle === '은' || n.particle === '는') && (determined || !nextIsNoun));
      consider(n.stem, syllables + (sure ? 1 : 0) + (objectOrTopic ? 1 : 0));
    }
    const dropsR = hasFinal(lastSyllable, T.r) || /[갈줄할볼올살알]/u.test(word);
    for (const f of koreanVerbForms(word)) {
      // 갈게, 줄래: the ㄹ is the ending's (가다, 주다), more often than a stem's own (갈다).
      const stem = Array.from(f.slice(0, -1));
      const keepsR = dropsR && hasFinal(stem.at(-1), T.r) && Array.from(word).length > stem.length;
      // 사는, 사니까: a ㄹ-stem that dropped its ㄹ before ㄴ (살다) rather than the open stem
      // (사다); 가다 is the one open stem far commoner than its ㄹ twin.
      const chars = Array.from(word);
      const at = stem.length - 1;
      const droppedR =
        hasFinal(stem.at(-1), T.r) &&
        hasFinal(chars[at], T.none) &&
        split(chars[at]).v === split(stem[at]).v &&
        /^[는니네]/u.test(chars[at + 1] ?? '') &&
        f !== '갈다';
      // 가는 is 가다 going, seldom 가늘다 thin: a ㄹ-stem that swallows the whole eojeol loses to
      // the stem with its ending.
      const swallowed = hasFinal(stem.at(-1), T.r) && stem.length === chars.length && !lexicon.has(word);
      consider(
        f,
        Array.from(f).length -
          1 +
          (f.endsWith('다') ? 0.5 : 0) -
          (keepsR ? 0.25 : 0) +
          (droppedR ? 0.1 : 0) -
          (swallowed ? 1.1 : 0),
      );
    }
    if (best !== null) return best;
  }
  const guessed = unknownVerb(word, lexicon);
  if (guessed) return guessed;
  // An unlisted verb's modifier before a bound noun (녹아내리는 것): a noun with its topic
  // particle hardly stands there.
  const stem = word.endsWith('는') ? word.slice(0, -1) : '';
  if (Array.from(stem).length >= 2 && !stem.endsWith('다') && context.next !== undefined && isBoundNoun(context.next))
    return `${stem}다`;
  const sures = nouns.filter((n) => SURE_PARTICLES.has(n.particle) && Array.from(n.stem).length >= 2);
  // 비디오게임이야 is 비디오게임 with the copula, not 비디오게임이 with 야: a stem ending in a
  // listed noun is the likelier cut.
  const sure = (lexicon && sures.find((n) => endsInListed(n.stem, lexicon))) || sures[0];
  if (!sure) return word;
  // 왕비님께: the honorific 님 after a listed noun goes with the particle.
  if (sure.stem.endsWith('님') && lexicon?.has(sure.stem.slice(0, -1))) return sure.stem.slice(0, -1);
  // 병사들은: the plural goes too
  return Array.from(sure.stem).length >= 3 && sure.stem.endsWith('들') ? sure.stem.slice(0, -1) : sure.stem;
}

/** A bound noun, bare or with its particle or copula (거야, 수가, 때는). */
function isBoundNoun(eojeol: string): boolean {
  if (BOUND_NOUNS.has(eojeol)) return true;
  const first = Array.from(eojeol)[0];
  const rest = eojeol.slice(first.length);
  return BOUND_NOUNS.has(first) && PARTICLES.includes(rest) && fitsParticle(first, rest);
}

const DETERMINERS = new Set(words('이 그 저 이런 그런 저런 어느 무슨 이번'));
const NUMBER_WORDS = new Set(words('한 두 세 네 다섯 여섯 일곱 여덟 아홉 열 스무 백 천 몇'));
const CASE_ENDINGS = new Set(words('을 를 은 는'));

/** A known noun, bare or with a particle that sits on nouns only. */
function looksLikeNoun(eojeol: string, lexicon: Lexicon): boolean {
  if (lexicon.has(eojeol)) return !eojeol.endsWith('다');
  if (eojeol.endsWith('들') && Array.from(eojeol).length >= 3 && lexicon.has(eojeol.slice(0, -1))) return true;
  return nounForms(eojeol).some((n) => SURE_PARTICLES.has(n.particle) && lexicon.has(n.stem) && !n.stem.endsWith('다'));
}

// An unlisted verb whose ending leaves no doubt where the stem ends: a ㅕ that contracts 이 +
// 어 (물리쳐, 던져서, 물리쳤다), after two syllables or more.
const CONTRACTED_YEO = /^(.+)([가-힣])(요|서|도|야|라|줘|줘요|)$/u;
const CONTRACTED_YEOT = /^(.+)([가-힣])(다|어|어요|습니다|지만|고|던|는데)$/u;

// An unlisted 하다 adjective or verb before a noun (우유부단한 사람), of two syllables or more.
const HA_MODIFIER = /^([가-힣]{2,})한$/u;

// A listed noun made a verb with 하다, its 하 carrying the ending (플레이할, 작동할, 프러포즈할지).
const HA_VERB = /^([가-힣]{2,}?)(하|할|한|해|했|합)(.*)$/u;

function unknownVerb(word: string, lexicon?: Lexicon): string | null {
  const ha = HA_MODIFIER.exec(word);
  if (ha) return `${ha[1]}하다`;
  const made = HA_VERB.exec(word);
  if (made && lexicon?.has(made[1]) && (made[3] === '' || ENDINGS.has(made[3]))) return `${made[1]}하다`;
  for (const [re, t] of [
    [CONTRACTED_YEO, T.none],
    [CONTRACTED_YEOT, T.ss],
  ] as const) {
    const m = re.exec(word);
    if (!m || !isSyllable(m[2])) continue;
    const j = split(m[2]);
    if (j.v !== V.yeo || j.t !== t || j.l === L_NG || Array.from(m[1]).length < 2) continue;
    return `${m[1]}${join({ l: j.l, v: V.i, t: T.none })}다`;
  }
  return null;
}
