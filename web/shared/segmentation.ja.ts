// Japanese words over the platform's segmenter. ICU's dictionary cuts conjugations and
// loanwords apart (覚|ま|した, ポー|ション) and glues particles on (の森), and two ICU versions
// cut ambiguous text differently. So a run of Japanese script is cut here by a cheapest-path
// search of its own: known words (also through their conjugations), particles and auxiliaries,
// whole katakana runs, kanji runs with their okurigana. ICU only proposes hiragana words that
// nothing else explains.
import { setLexicon, type Lexicon } from './lexicon';

export interface JaPiece {
  text: string;
  /** The dictionary form when a known word explains the piece, else the piece itself. */
  normalized: string;
  /** Particles, auxiliaries and leftovers: never content. */
  functional: boolean;
  /** A single character that no word explains. */
  stray: boolean;
}

type Kind = 'kanji' | 'hira' | 'kata' | 'other';

function kindOf(ch: string): Kind {
  const cp = ch.codePointAt(0)!;
  if (cp === 0x30fc) return 'kata'; // ー is told apart by the run it extends (see runKinds)
  if (cp >= 0x3041 && cp <= 0x309f) return 'hira';
  if ((cp >= 0x30a1 && cp <= 0x30ff) || (cp >= 0x31f0 && cp <= 0x31ff) || (cp >= 0xff66 && cp <= 0xff9f)) return 'kata';
  if ((cp >= 0x4e00 && cp <= 0x9fff) || cp === 0x3005 || cp === 0x3006 || cp === 0x30f6 || /\p{sc=Han}/u.test(ch))
    return 'kanji';
  return 'other';
}

export const isJapaneseChar = (ch: string): boolean => kindOf(ch) !== 'other';

// Particles, the copula, auxiliaries and the forms of する/いる/ある that stand after a word.
const FUNCTION_WORDS = new Set(
  `は が を に で と へ の も や か ね よ な さ わ ぞ ぜ て た だ し ば
  から まで より ので のに けど けれど けれども でも って とか など なんて ばかり だけ しか ほど くらい ぐらい こそ さえ まま ながら
  たら なら かな かしら かも かい じゃ じゃない じゃん です でした でしょう だろう だった だって でも では には とは にも へも
  ます ました ません ましょう ない なかった なく なくて ください くれ ちゃ ねえ よね わよ のよ のね のか のだ んだ んです
  する した して します しました しません しない しなかった しよう しろ される させる すれば しちゃ
  いる いた います いました いない いて ある あった あります ありました あって あれば だから それで
  という といった として について によって にとって ずつ ぞよ かね かよ さあ ほら ねぇ ものの によると によれば しなさい なさい
  こと もの これ それ あれ この その あの ここ そこ そして しかし たち さん さま くん ちゃん
  ありません ありませんでした できる できない できます できた できなかった できません できれば
  よう ようだ ような ように みたい みたいな みたいに らしい そう そうだ どの しまう しまった しまいました ちゃった じゃった
  だと でしょ でしょう させる させない させて させた させます させられる
  すぎ すぎる すぎた すぎて すぎない すぎます すぎました えっと えーと っけ だっけ`
    .split(/\s+/u)
    .filter(Boolean),
);
const FUNCTION_WORD = setLexicon(FUNCTION_WORDS);

// A case particle may follow a bare kanji noun; other function words after a bare kanji run
// are nearly always its okurigana or inflection (来|て|ね is 来てね).
const CASE_PARTICLES = new Set(
  `は が を に で と へ の も や から まで より か って とか など だけ しか ほど には では とは にも`.split(/\s+/u),
);
// Kana with which an inflection goes on rather than a new word starts.
const GOES_ON = new Set([
  'て',
  'で',
  'た',
  'だ',
  'ま',
  'し',
  'っ',
  'ゃ',
  'ゅ',
  'ょ',
  'ぁ',
  'ぃ',
  'ぅ',
  'ぇ',
  'ぉ',
  'ー',
]);
// する after a kanji compound makes a verb of it (攻撃|する).
const SURU = /^(?:する|した|して|します|しました|しません|しない|しなかった|しよう|しろ|される|させる|すれば|しちゃ)/u;

// Deinflection: suffix rules from a conjugated form back to its dictionary form, chained.
// Types: 'any' the form as read, 'd' a dictionary-like form, 's' a continuative stem, 't' a te-form.
type Ty = 'any' | 'd' | 's' | 't';
interface Rule {
  from: string;
  to: string;
  in: readonly Ty[];
  out: Ty;
}
const RULES: Rule[] = [];
const rule = (pairs: string, inTypes: readonly Ty[], out: Ty) => {
  for (const pair of pairs.split(/\s+/u).filter(Boolean)) {
    const [from, to = ''] = pair.split(':');
    RULES.push({ from, to, in: inTypes, out });
  }
};
const ANY_D: readonly Ty[] = ['any', 'd'];
// Polite forms leave the continuative stem.
rule(
  'なさい: ます: ました: ません: ませんでした: ましょう: まして: ませ: たい: たかった: たくない: たくて: ながら: そう: すぎる: やすい: にくい: かた:',
  ANY_D,
  's',
);
// Continuative stem to the dictionary form; ichidan stems only once a stem is certain.
rule('き:く ぎ:ぐ し:す ち:つ に:ぬ び:ぶ み:む り:る い:う', ['any', 's'], 'd');
rule(':る し:する き:くる :い', ['s'], 'd');
// The honorific verbs in -aru keep an い in their stem (いらっしゃいます, ください).
rule('しゃい:しゃる さい:さる', ['any', 's'], 'd');
// Te- and ta-forms.
rule(
  'して:す いて:く いで:ぐ って:く って:う って:つ って:る んで:ぬ んで:ぶ んで:む て:る して:する きて:くる',
  ['any', 't'],
  'd',
);
rule(
  'した:す いた:く いだ:ぐ った:く った:う った:つ った:る んだ:ぬ んだ:ぶ んだ:む た:る した:する きた:くる',
  ANY_D,
  'd',
);
// Verbs that continue a te-form, and their contractions.
rule(
  'ちゃう:て ちまう:て じゃう:で とく:て どく:で たら:た だら:だ たり:た だり:だ ' +
    // each with its voiced twin after ん and い (読んでいる, 泳いでみる)
    'ている てる ていく てく てくる ておく てしまう ておる てある てみる てみせる てあげる てくれる てもらう てて ては ても'
      .split(' ')
      .flatMap((aux) => [`${aux}:て`, `${aux.replace('て', 'で')}:で`])
      .join(' '),
  ANY_D,
  't',
);
rule('たら:た だら:だ たり:た だり:だ', ANY_D, 'd');
// Negatives: ない is an adjective, so its own forms come back to ない first.
rule(
  'かない:く がない:ぐ さない:す たない:つ なない:ぬ ばない:ぶ まない:む らない:る わない:う ない:る しない:する こない:くる ず:ない ずに:ない なきゃ:ない なくちゃ:ない なけりゃ:ない なければ:ない ないで:ない なかった:ない なくて:ない',
  ANY_D,
  'd',
);
// Adjectives.
rule('かった:い くて:い く:い くない:い ければ:い かろう:い さ:い', ANY_D, 'd');
// よい lives on only in its forms; the lists hold it as いい.
rule('よかった:いい よくない:いい よければ:いい よくて:いい', ANY_D, 'd');
// Potential, passive and causative.
rule(
  'える:う ける:く げる:ぐ せる:す てる:つ ねる:ぬ べる:ぶ める:む れる:る られる:る かれる:く がれる:ぐ される:す たれる:つ ばれる:ぶ まれる:む われる:う かせる:く がせる:ぐ させる:す たせる:つ ばせる:ぶ ませる:む らせる:る わせる:う させる:る させる:する できる:する ' +
    // the short causative passive (行かされる)
    'かされる:く がされる:ぐ たされる:つ ばされる:ぶ まされる:む らされる:る わされる:う',
  ANY_D,
  'd',
);
// Volitional, conditional and imperative.
rule(
  'おう:う こう:く ごう:ぐ そう:す とう:つ のう:ぬ ぼう:ぶ もう:む ろう:る よう:る しよう:する こよう:くる えば:う けば:く げば:ぐ せば:す てば:つ ねば:ぬ べば:ぶ めば:む れば:る ろ:る け:く れ:る しろ:する こい:くる',
  ANY_D,
  'd',
);

// The rules in a trie of their suffixes read backwards, each node's rules in the order of
// RULES: a form finds its rules by walking its last few characters, with no strings made.
const TYPE_BIT: Readonly<Record<Ty, number>> = { any: 1, d: 2, s: 4, t: 8 };
interface IndexedRule extends Rule {
  order: number;
  inMask: number;
}
interface SuffixNode {
  rules: IndexedRule[];
  next: Map<number, SuffixNode>;
}
const SUFFIXES: SuffixNode = { rules: [], next: new Map() };
RULES.forEach((r, order) => {
  let node = SUFFIXES;
  for (let k = r.from.length - 1; k >= 0; k--) {
    const c = r.from.charCodeAt(k);
    let child = node.next.get(c);
    if (!child) node.next.set(c, (child = { rules: [], next: new Map() }));
    node = child;
  }
  node.rules.push({ ...r, order, inMask: r.in.reduce((m, t) => m | TYPE_BIT[t], 0) });
});

// Rules that only add to a stem (見 to 見る).
const STEM_RULES = SUFFIXES.rules;

/** The rules that take a suffix off this form of this type, in the order of RULES. */
function rulesFor(text: string, type: Ty): IndexedRule[] {
  const bit = TYPE_BIT[type];
  const found: IndexedRule[] = [];
  let node: SuffixNode | undefined = SUFFIXES;
  // A rule never takes the whole form, unless it puts another in its place (よかった: いい).
  for (let k = text.length - 1; k >= 0; k--) {
    node = node.next.get(text.charCodeAt(k));
    if (!node) break;
    for (const r of node.rules) if (r.inMask & bit && (k > 0 || r.to.length > 1)) found.push(r);
  }
  if (found.length > 1) found.sort((x, y) => x.order - y.order);
  return found;
}

const DICTIONARY_END = /[うくぐすつぬぶむるい]$/u;

export interface Form {
  text: string;
  type: Ty;
  /** Rules applied to reach it. */
  depth: number;
}

/** The forms a conjugated word may come from, nearest first (the word itself included). */
export function deinflect(word: string): Form[] {
  const out: Form[] = [{ text: word, type: 'any', depth: 0 }];
  // The types each text was reached as.
  const seen = new Map<string, number>([[word, TYPE_BIT.any]]);
  const apply = (form: Form, rules: readonly IndexedRule[] | undefined) => {
    if (!rules) return;
    for (const r of rules) {
      const text = form.text.slice(0, form.text.length - r.from.length) + r.to;
      const types = seen.get(text) ?? 0;
      if (types & TYPE_BIT[r.out]) continue;
      seen.set(text, types | TYPE_BIT[r.out]);
      out.push({ text, type: r.out, depth: form.depth + 1 });
    }
  };
  for (let i = 0; i < out.length && out.length < 64; i++) {
    apply(out[i], rulesFor(out[i].text, out[i].type));
    if (out[i].type === 's') apply(out[i], STEM_RULES);
  }
  return out;
}

/** A kanji word written without the kana between its kanji (入り口 as 入口) in some lists. */
function withoutInnerKana(chars: readonly string[], kinds: readonly Kind[], from: number, to: number): string | null {
  let out = '';
  let dropped = false;
  for (let i = from; i < to; i++) {
    const inner =
      kinds[i] === 'hira' &&
      i > from &&
      i < to - 1 &&
      kinds[i - 1] === 'kanji' &&
      kinds[i + 1] === 'kanji' &&
      !NOUN_PARTICLES.has(chars[i]);
    if (inner) dropped = true;
    else out += chars[i];
  }
  return dropped ? out : null;
}

// A number and its counter are two words (百|枚|手, not 百枚手), unless the list has them as one (一人).
const NUMERALS = new Set(Array.from('一二三四五六七八九十百千万億〇零何'));
const COUNTERS = new Set(Array.from('枚人匹階回個本冊台杯歳才年月日時分秒度番頭羽軒件円名倍週段点通着足隻機発割話章'));
// Counters of a span or a rank, one word after their number (何|時間, 三|年間, 二|回目).
const SPAN_COUNTERS = new Set(['時間', '年間', '週間', '日間', '分間', '秒間', '人目', '回目', '番目', '度目']);
// Kanji some words are written with in kana (友だち, 子ども), as the lists spell them.
const KANA_ENDINGS: readonly [string, string][] = [
  ['だち', '達'],
  ['ども', '供'],
];
// Nouns a verb's stem makes with the kanji after it (考え事, 作り方, 忘れ物).
const STEM_NOUN_SUFFIXES = new Set(Array.from('事方物者手場所屋'));
// A continuative stem ending in these, with a particle after it, is a noun (魔法使いが, 助けを).
const STEM_NOUN = /^\p{sc=Han}+\p{sc=Hiragana}?[いきぎしちにびみりえけげせねべめれ]$/u;
const NOUN_PARTICLES = new Set(Array.from('がをはにでとのもへや'));
// Verbs that make compound verbs after another verb's stem (助け出す, 読み終わる).
export const COMPOUNDING_VERBS = new Set(
  `出す 出る 込む 続ける 始める 終わる 終る 終える 合う 切る 上げる 上がる 直す 返す 付ける 回る 回す 過ぎる 抜く 尽くす 戻す 落とす 慣れる 忘れる 逃す 取る 掛ける 続く 出せる`.split(
    ' ',
  ),
);

// Kana that a guessed verb's okurigana never start with: they are particles there (音楽|の|ついた).
// Not が: 怖がる, 嫌がる.
const GUESS_NEVER_STARTS = new Set(Array.from('をのはにでともへな'));
// Kanji that stand before a verb as a word of their own, not as the first half of a compound (今|帰る).
const NO_VERB_PREFIX = new Set(Array.from('今再全最各毎両'));

const MAX_WORD = 10;
// Piece costs of the cheapest path: known words and function words are cheap, guesses dear.
const COST = {
  loneKanji: 6.5,
  afterBare: 25,
  known: 5,
  func: 5,
  bare: 12,
  compound: 9,
  conj: 24,
  platform: 20,
  stray: 40,
} as const;

/** Kana after the kanji of a dictionary form, as verbs and adjectives have them (覚える, 美しい). */
function plausibleOkurigana(form: string, kanjiLength: number): boolean {
  const kana = Array.from(form).slice(kanjiLength);
  if (kana.length === 0 || GUESS_NEVER_STARTS.has(kana[0]) || !DICTIONARY_END.test(form)) return false;
  // Of the verbs in ぬ only 死ぬ is left.
  if (form.endsWith('ぬ') && !form.startsWith('死')) return false;
  return kana.length <= 2 || (kana.length <= 4 && form.endsWith('しい'));
}

/** Of the dictionary forms the lexicon knows, the longest (足りる before 足る from 足りません). */
function knownForm(forms: readonly Form[], has: (w: string) => boolean): string | undefined {
  let best: string | undefined;
  for (const f of forms) {
    const listed = has(f.text) ? f.text : f.type === 'd' ? shortOkurigana(f.text) : undefined;
    if (f.type === 'd' && listed && has(listed) && (!best || listed.length > best.length)) best = listed;
  }
  // A te-form is no word of its own (ついて is つく's, not a card).
  return best ?? forms.find((f) => f.type === 's' && has(f.text))?.text;
}

/** The spelling some lists give with the わ of the okurigana left out (終わる as 終る). */
function shortOkurigana(form: string): string | undefined {
  const m = /^(\p{sc=Han}+)わる$/u.exec(form);
  return m ? `${m[1]}る` : undefined;
}

interface Edge {
  end: number;
  cost: number;
  normalized: string;
  functional: boolean;
  bare: boolean;
}

/**
 * Cuts one run of Japanese script (kanji, kana) into pieces. `platformEnds` maps a start
 * position to the ends of the platform's word-like pieces that start there; `forms` keeps the
 * deinflections of a run between two cuts of it.
 */
export function cutJapaneseRun(
  run: string,
  lexicon: Lexicon | undefined,
  platformEnds: ReadonlyMap<number, readonly number[]>,
  forms: Map<string, Form[]> = new Map(),
): JaPiece[] {
  const chars = Array.from(run);
  const n = chars.length;
  const kinds = chars.map(kindOf);
  // ー takes the kind of what it lengthens (すごーい is hiragana, ポーション katakana).
  for (let i = 0; i < n; i++) if (chars[i] === 'ー' && i > 0) kinds[i] = kinds[i - 1];
  // Code units stand for code points unless the run has characters beyond the BMP.
  const slice =
    run.length === n ? (a: number, b: number) => run.slice(a, b) : (a: number, b: number) => chars.slice(a, b).join('');
  // Kana between two kanji (入り口) at or after each position, for the spelling without them.
  const innerKanaFrom = new Array<number>(n + 1).fill(n);
  for (let k = n - 2; k >= 1; k--) {
    innerKanaFrom[k] =
      kinds[k] === 'hira' && kinds[k - 1] === 'kanji' && kinds[k + 1] === 'kanji' ? k : innerKanaFrom[k + 1];
  }
  const has = (w: string) => lexicon?.has(w) === true;

  // Where a conjugated word may end: the end of a kana stretch, or where a particle or a
  // known word starts (not where an inflection goes on: て, た, ます...).
  const mayEnd = new Array<boolean>(n + 1).fill(false);
  mayEnd[n] = true;
  for (let j = 1; j < n; j++) {
    if (kinds[j] !== kinds[j - 1] && kinds[j - 1] === 'hira') mayEnd[j] = true;
    else if (kinds[j] === 'hira' && !GOES_ON.has(chars[j])) {
      for (let l = 1; l <= 4 && j + l <= n && !mayEnd[j]; l++) {
        const next = slice(j, j + l);
        if (FUNCTION_WORD.has(next) || (l > 1 && has(next))) mayEnd[j] = true;
      }
    }
  }
  // Runs of numerals, and the counter right after one, stand apart from the kanji around them.
  const numeral = chars.map((c, k) => kinds[k] === 'kanji' && NUMERALS.has(c));
  const counter = chars.map((c, k) => k > 0 && numeral[k - 1] && !numeral[k] && COUNTERS.has(c));
  const bareEnd = (i: number) => {
    let e = i;
    if (numeral[i]) {
      while (e < n && numeral[e]) e++;
      return e;
    }
    if (counter[i]) return i + 1;
    while (e < n && kinds[e] === 'kanji' && !numeral[e]) e++;
    return e;
  };
  // Where a word may end: also before the quoting って after a te-form (泣かないで|って).
  for (let j = 2; j < n; j++) if (chars[j] === 'っ' && chars[j + 1] === 'て' && chars[j - 1] === 'で') mayEnd[j] = true;
  const deinflected = (w: string) => {
    let f = forms.get(w);
    if (!f) forms.set(w, (f = deinflect(w)));
    return f;
  };

  const edgesFrom = (i: number): Edge[] => {
    const edges: Edge[] = [];
    const push = (end: number, cost: number, normalized: string, functional = false, bare = false) =>
      edges.push({ end, cost, normalized, functional, bare });
    if (kinds[i] === 'kata') {
      let j = i;
      while (j < n && kinds[j] === 'kata') j++;
      const w = slice(i, j);
      push(j, COST.known, w);
      return edges;
    }
    let kanjiEnd = i;
    while (kanjiEnd < n && kinds[kanjiEnd] === 'kanji') kanjiEnd++;
    // A conjugated word starts at a kanji, or with its kana after something else, a particle
    // (がわかった) or where a word may end (守らなければ|ならない), never inside its own okurigana.
    const mayConjugate =
      kinds[i] === 'kanji' ||
      i === 0 ||
      kinds[i - 1] === 'kata' ||
      CASE_PARTICLES.has(chars[i - 1]) ||
      (kinds[i - 1] === 'hira' && mayEnd[i] && chars[i] !== 'を');
    // How far a word may reach: not past を, nor past more than two kana between kanji
    // (引っ越す, 思い出す, but not 霧の森の).
    let reach = n;
    for (let k = i + 1, kana = 0; k < n && k <= i + MAX_WORD; k++) {
      if (chars[k] === 'を') {
        reach = k;
        break;
      }
      if (kinds[k] === 'hira') kana++;
      else if (kinds[k] === 'kanji' && kana > 2) {
        reach = k;
        break;
      } else kana = 0;
    }
    for (let j = Math.min(reach, i + MAX_WORD); j > i; j--) {
      if (kinds[j - 1] === 'kata' || (j < n && kinds[j] === 'kata' && kinds[j - 1] === 'kata')) continue;
      const w = slice(i, j);
      if (FUNCTION_WORD.has(w)) {
        push(j, COST.func, w, true);
        continue;
      }
      // A counter is one word with its number or one of its own (一|日|中, not 一|日中).
      if (counter[i] && j - i > 1) {
        if (SPAN_COUNTERS.has(w)) push(j, COST.known, w);
        continue;
      }
      // After こんな or a noun's の, ところで is ところ with its particle, not "by the way".
      if (w === 'ところで' && (chars[i - 1] === 'な' || chars[i - 1] === 'の')) continue;
      // A stem at the end of its run, before a comma or the line's end, is the verb going on
      // to the next clause (ゲームを作り、), not the noun of the same spelling.
      const verb = j === n && STEM_TEXT.test(w) && lexicon ? knownForm(deinflected(w), has) : undefined;
      // An ichidan stem is certain before a compounding verb in kana (投げ|かける).
      if (
        STEM_TEXT.test(w) &&
        !has(w) &&
        has(`${w}る`) &&
        KANA_COMPOUNDING_STARTS.some((k) => slice(j, j + k.length) === k)
      ) {
        push(j, COST.known + 1, `${w}る`);
        continue;
      }
      if (verb && verb !== w && has(w)) {
        push(j, COST.known, verb);
        continue;
      }
      if (has(w)) {
        // One kanji out of a longer run is seldom a word of its own there (宝|箱 is 宝箱), but
        // a number's counter is.
        // 中 after a time or a place is its suffix (一日|中).
        const lone =
          j - i === 1 &&
          kinds[i] === 'kanji' &&
          !counter[i] &&
          !numeral[i] &&
          chars[i] !== '中' &&
          (kinds[i - 1] === 'kanji' || kinds[j] === 'kanji');
        push(j, lone ? COST.loneKanji : COST.known, w);
        continue;
      }
      const variant = innerKanaFrom[i + 1] < j - 1 ? withoutInnerKana(chars, kinds, i, j) : null;
      if (variant && has(variant)) {
        push(j, COST.known, variant);
        continue;
      }
      const kanaEnding = kinds[i] === 'kanji' ? KANA_ENDINGS.find(([kana]) => w.endsWith(kana)) : undefined;
      const spelled = kanaEnding ? w.slice(0, -kanaEnding[0].length) + kanaEnding[1] : null;
      if (spelled && has(spelled)) {
        push(j, COST.known, spelled);
        continue;
      }
      if (!mayConjugate || kinds[j - 1] !== 'hira' || !mayEnd[j] || j - i < 2) continue;
      const candidates = deinflected(w);
      const found = lexicon ? knownForm(candidates, has) : undefined;
      // A stem before a particle that no list has as a verb's form is a noun as written.
      const nounStem = j < n && NOUN_PARTICLES.has(chars[j]) && STEM_NOUN.test(w);
      if (found) {
        // A little dearer than the word as listed: 申し訳|ありません, not 申し|訳ありません.
        push(j, COST.known + 1, found);
        continue;
      }
      if (nounStem) {
        push(j, COST.conj - 4, w);
        continue;
      }
      if (kinds[i] !== 'kanji' || kanjiEnd >= j || !kinds.slice(kanjiEnd, j).every((k) => k === 'hira')) continue;
      const kanjiLength = kanjiEnd - i;
      const guesses = candidates.filter((f) => f.type !== 's' && plausibleOkurigana(f.text, kanjiLength));
      if (guesses.length === 0) continue;
      // A compound whose last kanji with the kana is a known verb (旅 + 立った) is that verb's
      // compound (旅立つ).
      let compound: string | undefined;
      // Only where the kanji run starts: inside one (一日|中|歩き) the kanji before belong elsewhere.
      for (
        let k = i + 1;
        k === i + 1 &&
        kinds[i - 1] !== 'kanji' &&
        !NO_VERB_PREFIX.has(chars[i]) &&
        k < kanjiEnd &&
        lexicon &&
        !compound;
        k++
      ) {
        const rest = slice(k, j);
        const tail = has(rest) ? rest : knownForm(deinflected(rest), has);
        if (tail) compound = slice(i, k) + tail;
      }
      if (compound) {
        push(j, COST.compound, compound);
        continue;
      }
      // An unknown word: its dictionary form when the fewest rules leave only one with the
      // fewest kana (覚ました: 覚ます), else as read (立った may be 立つ or 立る).
      const nearest = Math.min(...guesses.map((g) => g.depth));
      const near = guesses.filter((g) => g.depth === nearest);
      const fewest = Math.min(...near.map((g) => g.text.length));
      const shortest = [...new Set(near.filter((g) => g.text.length === fewest).map((g) => g.text))];
      push(j, COST.conj, shortest.length === 1 ? shortest[0] : w);
    }
    if (kinds[i] === 'kanji') {
      const end = bareEnd(i);
      push(end, numeral[i] ? COST.known + 1 : counter[i] ? COST.known : COST.bare, slice(i, end), false, true);
    }
    for (const end of platformEnds.get(i) ?? []) {
      if (end > i && end <= n && chars.slice(i, end).every((_, k) => kinds[i + k] === 'hira'))
        push(end, COST.platform, slice(i, end));
    }
    push(i + 1, COST.stray, chars[i], kinds[i] === 'hira');
    return edges;
  };

  // Cheapest path; the state remembers whether the last piece was a bare kanji run. Cell
  // 2 * position + state, in flat arrays: this runs for every run of every line read.
  const cost = new Array<number>(2 * (n + 1)).fill(Infinity);
  const prev = new Array<number>(2 * (n + 1)).fill(-1);
  const prevBare = new Array<number>(2 * (n + 1)).fill(0);
  const edgeOf = new Array<Edge | null>(2 * (n + 1)).fill(null);
  cost[0] = 0;
  for (let i = 0; i < n; i++) {
    if (cost[2 * i] === Infinity && cost[2 * i + 1] === Infinity) continue;
    const edges = edgesFrom(i);
    for (let afterBare = 0; afterBare < 2; afterBare++) {
      const here = cost[2 * i + afterBare];
      if (here === Infinity) continue;
      for (const e of edges) {
        let c = e.cost;
        if (afterBare && kinds[i] === 'hira') {
          // Kana right after an unknown kanji run are mostly its okurigana: only a case
          // particle, or する after a compound, stands apart from it cheaply.
          const w = slice(i, e.end);
          const bare = edgeOf[2 * i + afterBare];
          const bareLen = bare ? Array.from(bare.normalized).length : 0;
          const suru = bareLen >= 2 && SURU.test(w);
          if (!CASE_PARTICLES.has(w) && !suru) c += COST.afterBare;
        }
        const cell = 2 * e.end + (e.bare ? 1 : 0);
        const total = here + c;
        if (total < cost[cell]) {
          cost[cell] = total;
          prev[cell] = i;
          prevBare[cell] = afterBare;
          edgeOf[cell] = e;
        }
      }
    }
  }
  const pieces: JaPiece[] = [];
  let pos = n;
  let state = cost[2 * n] <= cost[2 * n + 1] ? 0 : 1;
  while (pos > 0) {
    const cell = 2 * pos + state;
    const e = edgeOf[cell]!;
    pieces.push({
      text: slice(prev[cell], pos),
      normalized: e.normalized,
      functional: e.functional,
      stray: e.cost === COST.stray,
    });
    pos = prev[cell];
    state = prevBare[cell];
  }
  return pieces.reverse();
}

const STEM_TEXT = /^\p{sc=Han}+[いきぎしちにびみりえけげせねべめれ]$/u;

// Compounding verbs written in kana (話し|かける, 飛び|こむ).
const KANA_COMPOUNDING_VERBS = new Set(
  'かける だす こむ あう きる つづける はじめる おわる なおす かえす つける まわる ぬく とる あげる あがる'.split(' '),
);
const KANA_COMPOUNDING_STARTS = [...KANA_COMPOUNDING_VERBS].map((v) => v.slice(0, -1)).filter((v) => v.length >= 2);
const DICTIONARY_VERB = /[うくぐすつぬぶむる]$/u;

const joined = (text: string, normalized: string): JaPiece => ({ text, normalized, functional: false, stray: false });

/**
 * A verb's stem and a compounding verb after it are one verb (助け|出さなければ is 助け出す,
 * 引き|摺る is 引き摺る), and a stem with a noun-making kanji after it is one noun (考え|事).
 */
export function joinCompoundVerbs(pieces: readonly JaPiece[], lexicon?: Lexicon): JaPiece[] {
  const out: JaPiece[] = [];
  for (const p of pieces) {
    const last = out[out.length - 1];
    const afterStem = last !== undefined && !last.functional && STEM_TEXT.test(last.text);
    const joins = afterStem && !p.functional && /^\p{sc=Han}/u.test(p.text);
    // A verb no list knows after a stem is the second half of a compound, not a word of its own.
    const unknownVerb =
      joins && lexicon !== undefined && !lexicon.has(p.normalized) && DICTIONARY_VERB.test(p.normalized);
    if (joins && (COMPOUNDING_VERBS.has(p.normalized) || unknownVerb)) {
      out[out.length - 1] = joined(last.text + p.text, last.text + p.normalized);
    } else if (afterStem && !p.functional && KANA_COMPOUNDING_VERBS.has(p.normalized)) {
      out[out.length - 1] = joined(last.text + p.text, last.text + p.normalized);
    } else if (afterStem && /^あ(?:って|った|う|い|え|わな)/u.test(p.text)) {
      // ある cannot stand right after a verb's stem: that is 合う in kana (助け|あって).
      out[out.length - 1] = joined(last.text + p.text, `${last.text}あう`);
    } else if (afterStem && last.normalized === last.text && STEM_NOUN_SUFFIXES.has(p.text)) {
      out[out.length - 1] = joined(last.text + p.text, last.text + p.text);
    } else if (joins && STEM_TEXT.test(p.text) && p.normalized === p.text) {
      // Two stems are a noun of both (聞き|覚え is 聞き覚え).
      out[out.length - 1] = joined(last.text + p.text, last.text + p.text);
    } else out.push(p);
  }
  return out;
}
