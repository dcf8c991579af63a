// Game lines, written for this table, with the words a new player's cards should hold
// ("a/b": either form is right; "~x": a misread that may wait, never a card at once). Each line
// goes through what capture does with it: the segmenter with the lexicon of a player who has no
// cards yet, the speaker's name box (⏎ is the line break after it), junk and misread readings.
// Judged per line (only right words) and per word (content words that are wrong).
import { describe, expect, it } from 'vitest';
import { createCaptureRules } from './captureRules';
import { wordLexicon } from './common/knownWords';

const JA = `
魔法使いが森に住んでいる。 | 魔法使い 森 住む
誰かが村を襲ったらしい。 | 誰か 村 襲う
金貨を百枚手に入れた。 | 金貨 百 枚 手 入れる
捕まった仲間を助け出すぞ。 | 捕まる 仲間 助け出す/助ける
早く助け出さなければならない。 | 早い/早く 助け出す/助ける なる
先生がいらっしゃいました。 | 先生 いらっしゃる
どうぞ召し上がってください。 | どうぞ 召し上がる
社長はもうお帰りになりました。 | 社長 もう 帰る/お帰り なる
少々お待ちください。 | 少々 待つ/お待ちください
お名前を教えていただけますか？ | 名前 教える いただく
りんごを三つ買ってきた。 | りんご 三つ 買う
兵士が五人、門の前に立っていた。 | 兵士 五 人 門 前 立つ
二階の部屋で寝ている。 | 二 階 部屋 寝る
もう三回も失敗した。 | もう 三 回 失敗
猫が二匹いる。 | 猫 二 匹
一日中歩き続けた。 | 一日中/一日/一 日 中 歩き続ける/歩く 続ける
思い出した、あの日のことを。 | 思い出す 日
この話し合いは長引きそうだ。 | 話し合い 長引く
お祭りの日は晴れだった。 | 祭り/お祭り 日 晴れ
帰りが遅くなってごめんね。 | 帰り 遅い なる ごめん
行きたくなかったけど、行かされた。 | 行く
食べられないほど辛い。 | 食べる 辛い
見せてもらってもいいですか？ | 見せる もらう いい
忘れてしまいたかった。 | 忘れる しまう
泣かないでって言ったのに。 | 泣く 言う
あの建物の中に入ってはいけない。 | 建物 中 入る いける/いけない
手紙を読み終わったら返事を書こう。 | 手紙 読み終わる/読み終る/読む 返事 書く
どこへ行っても同じだった。 | どこ 行く 同じ
嘘をついてしまったんです。 | 嘘 つく しまう
窓を閉めておいてくれる？ | 窓 閉める おく くれる
こんなところで何をしているの？ | こんな ところ 何
体が動かなくなった。 | 体 動く なる
彼は何も知らなかったようだ。 | 彼 何 知る よう
その箱は開けないほうがいいよ。 | 箱 開ける ほう いい
いつか必ず戻ってくる。 | いつか 必ず 戻る くる
寒くて眠れなかった。 | 寒い 眠る
あなたに会えてよかった。 | あなた 会う いい
本当に申し訳ありません。 | 本当に/本当 申し訳
その声は聞き覚えがある。 | 声 聞き覚え/聞く
みんなで夕ご飯を食べよう。 | みんな 夕ご飯/夕飯 食べる
アリス⏎ねえ、聞いてる？ | ねえ 聞く
エイリーン⏎あのさ、ちょっと話があるんだけど。 | あのさ ちょっと 話
先生⏎静かにしなさい。授業を始めます。 | 先生 静か 授業 始める
シルビー⏎一緒に帰ろうよ。 | 一緒 帰る
リョウ⏎最近、全然集中できないんだ。 | 最近 全然 集中 できる
僕⏎質問があります。 | 質問
店主⏎いらっしゃい！何にしますか？ | いらっしゃい 何
カイト⏎アリス、こっちだ！ | アリス こっち
彼女の言葉が心配で眠れない。 | 彼女 言葉 心配 眠る
教授の研究室はどこですか？ | 教授 研究室 どこ
この問題は難しすぎる。 | 問題 難しい
駅までどのくらいかかりますか？ | 駅 どのくらい かかる
明日は雨が降るかもしれない。 | 明日 雨 降る しれる/かもしれない
君のことをずっと待っていた。 | 君 ずっと 待つ
お前には関係ない。 | お前 関係
ここで働かせてください。 | 働く
あの子は歌がとても上手だ。 | 子 歌 とても 上手
さっきの話、覚えてる？ | さっき 話 覚える
ちょっと手伝ってくれない？ | ちょっと 手伝う くれる
お腹いっぱいで動けない。 | お腹 いっぱい 動く
この道を真っすぐ行けば駅に着く。 | 道 真っすぐ 行く 駅 着く
適切な言葉が見つからない。 | 適切 言葉 見つかる
気にすることはないよ。 | 気 する
ふ配しないで、すぐ戻るから。 | すぐ 戻る
数授の部屋はどこですか？ | ~数授 部屋 どこ
次間があります。 | ~次間
僕ーーー本当にごめん。 | 僕 本当 ごめん
シルビーーあのさ、今日ひま？ | あのさ 今日 ひま/暇
シルビー本7/今日は休みだよ。 | 本 今日 休み
プロポデズしたの？ | ~プロポデズ
今日は雨が降っでいる。 | 今日 雨 降る
料理の作り方を教えて。 | 料理 作り方/作る 教える
毎日ゲームを作り、友だちに見せた。 | 毎日 ゲーム 作る 友達/友だち 見せる
気にしすぎだよ。 | 気 する
えっと、何だっけ？ | 何
三時間も待っていた。 | 三 時間 待つ
昨日は考え事をしていた。 | 昨日 考え事
二人で助けあって生きてきた。 | 二人 助けあう/助ける 生きる
後ろから話しかけられた。 | 後ろ 話しかける/話す
彼に声をかけてみた。 | 彼 声 かける
回復業を三つ持っている。 | 回復 ~業 三つ 持つ
宿題が終わらなかっ中川た | 宿題 ~わら ~中 ~川
朝五士シルバー | ~朝 ~五 ~シルバー
あの日のことうプ | ~日 ~こつ
必ず勝ってみせる。 | 必ず 勝つ
`;

const KO = `
이 검을 받아라. | 검 받다
성 안은 조용했다. | 성 안 조용하다
이 검은 아버지의 것이다. | 검 아버지
동굴에 들어가면 돌아올 수 없어. | 동굴 들어가다 돌아오다
여기서부터는 혼자 가야 해. | 여기 혼자 가다
무서운 이야기는 싫어. | 무섭다 이야기 싫다
몬스터를 물리쳐 주세요! | 몬스터 물리치다 주다
여기서 잠깐 쉬시겠습니까? | 여기 잠깐 쉬다
지도를 보여 줄 수 있어? | 지도 보이다/보여주다 주다
선생님께서 교실에 오셨습니다. | 선생님 교실 오다
할머니께서는 아직 주무세요. | 할머니 아직 주무시다
손님, 무엇을 드시겠어요? | 손님 무엇 드시다/들다
이 물건을 사시겠습니까? | 물건 사다
언제 출발하실 거예요? | 언제 출발하다/출발
사과 세 개만 주세요. | 사과 세/셋 개 주다
병사 두 명이 문을 지키고 있다. | 병사 두/둘 명 문 지키다
금화 백 개를 모았어. | 금화 백 개 모으다
벌써 세 번이나 졌어. | 벌써 세/셋 번 지다
나는 열 살 때 이 마을에 왔다. | 나 열 살 때 마을 오다
눈이 내리기 시작했다. | 눈 내리다 시작하다/시작
밤에는 밖에 나가지 마. | 밤 밖 나가다 말다
길을 잃어버렸어. | 길 잃어버리다
배를 타고 섬으로 갔다. | 배 타다 섬 가다
말을 타고 달려 왔다. | 말 타다 달리다 오다
그 책을 다 읽어 버렸어. | 책 다 읽다 버리다
친구를 만나고 싶었는데 시간이 없었어. | 친구 만나다 싶다 시간
결국 그 문을 열어야 했다. | 결국 문 열다
사실은 아무것도 몰랐어요. | 사실 아무것 모르다
그렇게 말하지 않았잖아. | 그렇게/그렇다 말하다 않다
빨리 도망가야겠다. | 빨리 도망가다
다 괜찮을 거예요. | 다 괜찮다
같이 가 줄래? | 같이 가다 주다
편지를 써서 보냈어요. | 편지 쓰다 보내다
어디로 가시는 길이에요? | 어디 가다 길
창문을 닫아 주시겠어요? | 창문 닫다 주다
하늘이 점점 밝아졌다. | 하늘 점점 밝다/밝아지다
아직 늦지 않았어요. | 아직 늦다 않다
저는 이 학교 학생입니다. | 저 학교 학생
그 사람을 믿을 수 없어. | 사람 믿다
우리는 숲을 지나 강에 도착했다. | 우리 숲 지나다 강 도착하다/도착
엄마가 만든 음식이 제일 맛있어. | 엄마 만들다 음식 제일 맛있다
그때 누군가 뒤에서 불렀다. | 그때 누군가 뒤 부르다
너무 추워서 잠을 못 잤어. | 너무 춥다 잠 못 자다
오늘따라 바람이 차갑네. | 오늘 바람 차갑다
기다려, 나도 같이 갈게! | 기다리다 나 같이 가다
정말 아름다운 곳이구나. | 정말 아름답다 곳
앨리스⏎어서 와, 여기가 우리 집이야. | 어서 오다 여기 우리 집
민수⏎나 배고파. 뭐 좀 먹자. | 나 배고프다 뭐 좀 먹다
기사 단장⏎모두 성문 앞으로 모여라! | 모두 성문 앞 모이다
하나⏎오빠, 이것 좀 봐! | 오빠 이것 좀 보다
앨리스⏎민수야, 빨리 와! | 민수 빨리 오다
노인⏎젊은이, 이 산을 조심하게. | 젊은이 산 조심하다/조심
상인⏎좋은 물건 많아요. 구경하세요. | 좋다 물건 많다 구경하다/구경
레오⏎그건 내 잘못이야. 미안해. | 그것 내/나 잘못 미안하다
문을 열어⏐주세요. | 문 열다 주다
이건 진짜 비밀이야. | 이것 진짜 비밀
드디어 찾았다, 잃어버린 반지! | 드디어 찾다 잃어버리다 반지
그는 조용히 고개를 끄덕였다. | 조용히 고개 끄덕이다
우린 친구잖아. | 우리 친구
왕비님께 전해 드릴게요. | 왕비 전하다 드리다
여러분, 준비됐습니까? | 여러분 준비되다/준비
내 말 좀 들어 봐. | 내/나 말 좀 듣다 보다
다음에 또 만나요. | 다음 또 만나다
그건 안 돼ㅛ. | 그것 안 되다
0l제 가자. | ~제 가다
민수——너 어디 가? | 너 어디 가다
앨리스:빨리 와! | 빨리 오다
괜찮아요?? /// | 괜찮다
이l 검을 받아. | 검 받다
우리가 사는 마을은 조용해. | 우리 살다 마을 조용하다
너도 나와 같은 생각이야? | 너 나 같다 생각
밖으로 빨리 나와! | 밖 빨리 나오다
내 이야기 좀 들어 봐. | 내/나 이야기 좀 듣다 보다
여기가 우리 집이에요. | 여기 우리 집
비가 올 거라고 했어. | 비 오다
그 사람은 학생이었어. | 사람 학생
가는 길이야. | 가다 길
네가 아니까 괜찮아. | 너/네 알다 괜찮다
이건 "보물"이란 뜻이야. | 이것 보물 뜻
우유부단한 사람은 싫어. | 우유부단하다 사람 싫다
`;

interface Row {
  text: string;
  right: Set<string>;
  expected: string[][];
  mayWait: Set<string>;
}

const table = (src: string): Row[] =>
  src
    .trim()
    .split('\n')
    .map((row) => {
      const [text, words] = row.split(' | ');
      const all = words.trim().split(/\s+/u).filter(Boolean);
      const expected = all.filter((w) => !w.startsWith('~')).map((w) => w.split('/'));
      return {
        text: text.replaceAll('⏎', '\n'),
        right: new Set(expected.flat()),
        expected,
        mayWait: new Set(all.filter((w) => w.startsWith('~')).map((w) => w.slice(1))),
      };
    });

function judge(rows: readonly Row[], lang: string) {
  const lexicon = wordLexicon([], lang);
  const rules = createCaptureRules();
  let rightLines = 0;
  let content = 0;
  let expected = 0;
  let found = 0;
  const wrong: string[] = [];
  for (const row of rows) {
    const { words, waiting } = rules.pick(row.text, lang, lexicon);
    const given = new Set([...words, ...waiting]);
    const bad = [...given].filter((w) => !row.right.has(w) && !(row.mayWait.has(w) && !words.includes(w)));
    content += given.size;
    if (bad.length === 0) rightLines += 1;
    else wrong.push(`${bad.join(', ')} in ${row.text.replace('\n', '⏎')}`);
    for (const alternatives of row.expected) {
      expected += 1;
      if (alternatives.some((w) => given.has(w))) found += 1;
    }
  }
  return { rightLines, content, wrong, expected, found };
}

describe.each([
  ['ja', table(JA)],
  ['ko', table(KO)],
])('cards a new player gets from game lines in %s', (lang, rows) => {
  it('has lines enough to judge by', () => expect(rows.length).toBeGreaterThanOrEqual(60));

  it('gives only right words in at least 95 % of lines, with at most 2 % of content words wrong', () => {
    const j = judge(rows, lang);
    const lines = j.rightLines / rows.length;
    const wrongWords =
      j.wrong.length === 0 ? 0 : j.wrong.reduce((n, w) => n + w.split(' in ')[0].split(', ').length, 0) / j.content;
    console.log(
      `${lang}: ${rows.length} lines, only right words in ${j.rightLines} = ${(lines * 100).toFixed(1)} %, ` +
        `wrong content words ${(wrongWords * 100).toFixed(1)} % of ${j.content}, expected words found ${j.found}/${j.expected}` +
        (j.wrong.length ? `\n  wrong: ${j.wrong.join('\n         ')}` : ''),
    );
    expect(lines).toBeGreaterThanOrEqual(0.95);
    expect(wrongWords).toBeLessThanOrEqual(0.02);
  });
});
