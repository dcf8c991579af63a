// Game-style lines with the content words a learner should get from them, under their
// dictionary forms ("a/b": either form is right). The last ten of each language were written
// after the rules, as a check on lines they were not shaped by. Measured over the whole table: how many
// expected words are found, and how many content pieces are no expected word (fragments).
import { afterEach, describe, expect, it } from 'vitest';
import { GRADED_WORD_LISTS, levelWords } from '../main/learning/common/gradedWordLists';
import { disablePlatformSegmenterForTests, segmentWords } from './segmentation';

afterEach(() => disablePlatformSegmenterForTests(false));

const JA = `
やっと目を覚ましたのね。ここは霧の森の入り口よ。 | やっと 目 覚ます 霧 森 入り口/入口
ポーションを使いますか？ | ポーション 使う
勇者よ、旅立つ時が来た。 | 勇者 旅立つ 時 来る
早く行かなきゃ、日が暮れてしまう。 | 早い/早く 行く 日 暮れる
この剣を持っていけ。 | 剣 持つ
扉が開かない。鍵が必要だ。 | 扉 開く 鍵 必要
村人を守らなければならない。 | 村人 守る なる
魔王の城は北の山の向こうにある。 | 魔王 城 北 山 向こう
気をつけて！モンスターが近づいてくる。 | 気 つける/付ける モンスター 近づく
宝箱を見つけた！ | 宝箱 見つける
ありがとう、助かったよ。 | ありがとう 助かる
私の名前はアリスです。 | 私 名前 アリス
君はどこから来たの？ | 君 どこ 来る
怖がらなくていいよ。 | 怖がる いい
今日はもう遅いから、宿屋で休もう。 | 今日 もう 遅い 宿屋 休む
お腹が空いたな。何か食べたい。 | お腹 空く 何か/何 食べる
薬草を集めてきてくれないか。 | 薬草 集める
誰かが扉を叩いている。 | 誰か 扉 叩く
敵が強すぎる！逃げろ！ | 敵 強い 逃げる
王様に会いに行きましょう。 | 王様 会う 行く
その話は本当なのか？ | 話 本当
雨が降ってきた。急いで帰ろう。 | 雨 降る 急ぐ 帰る
この町には不思議な噂がある。 | 町 不思議 噂
静かにしなさい、誰かに聞かれるぞ。 | 静か 誰か 聞く
明日の朝、港で待っている。 | 明日 朝 港 待つ
地図によると、洞窟はこの先だ。 | 地図 洞窟 先
彼女はずっと泣いていた。 | 彼女 ずっと 泣く
新しい武器を買いたいんだけど。 | 新しい 武器 買う
お金が足りません。 | お金 足りる
忘れないで、約束だよ。 | 忘れる 約束
一緒に戦ってくれてありがとう。 | 一緒 戦う ありがとう
夜になると、森は危ない。 | 夜 なる 森 危ない
古い手紙を読んでみた。 | 古い 手紙 読む
ドラゴンが空を飛んでいる！ | ドラゴン 空 飛ぶ
どうして黙っているの？ | どうして 黙る
もう少しで頂上に着くはずだ。 | もう 少し/もう少し 頂上 着く はず
水を一杯ください。 | 水 一杯
君に伝えたいことがある。 | 君 伝える
壊れた橋を直さないと渡れない。 | 壊れる 橋 直す 渡る
冒険はまだ始まったばかりだ。 | 冒険 まだ 始まる
黒い影が森の奥に消えた。 | 黒い 影 森 奥 消える
覚えていてくれて嬉しいよ。 | 覚える 嬉しい
兵士たちは門の前で待っていた。 | 兵士 門 前 待つ
この薬を飲めば元気になるよ。 | 薬 飲む 元気 なる
急に空が暗くなった。 | 急に/急 空 暗い なる
僕はもう走れない。 | 僕 もう 走る
あの人は誰ですか？ | 人 誰
手伝ってくれて助かりました。 | 手伝う 助かる
魔法の本を探しています。 | 魔法 本 探す
早く逃げないと危ないぞ！ | 早い/早く 逃げる 危ない
昨日は楽しかったね。 | 昨日 楽しい
彼は何も言わずに去った。 | 彼 何 言う 去る
`;

const KO = `
드디어 깨어났구나. 여기는 안개 숲의 입구야. | 드디어 깨어나다 여기 안개 숲 입구
물약을 사용할까요? | 물약 사용하다/사용
용사여, 떠날 시간이 되었다. | 용사 떠나다 시간
빨리 가야 해. 해가 지고 있어. | 빨리 가다 해 지다
이 검을 가져가라. | 검 가져가다
문이 안 열려. 열쇠가 필요해. | 문 안 열리다 열쇠 필요하다/필요
마을 사람들을 지켜야 한다. | 마을 사람 지키다
마왕의 성은 북쪽 산 너머에 있다. | 마왕 성 북쪽 산 너머
조심해! 몬스터가 다가오고 있어. | 조심하다/조심 몬스터 다가오다
보물 상자를 찾았다! | 보물 상자 찾다
고마워, 덕분에 살았어. | 고맙다 덕분 살다
내 이름은 앨리스야. | 내/나 이름 앨리스
너는 어디에서 왔니? | 너 어디 오다
무서워하지 마. | 무서워하다/무섭다 말다
오늘은 늦었으니까 여관에서 쉬자. | 오늘 늦다 여관 쉬다
배가 고파. 밥을 먹자. | 배 고프다 밥 먹다
약초를 모아 줘. | 약초 모으다 주다
누군가 문을 두드리고 있어. | 누군가 문 두드리다
적이 너무 강해! 도망쳐! | 적 너무 강하다 도망치다
왕을 만나러 가자. | 왕 만나다 가다
그 이야기는 정말이야? | 이야기 정말
비가 오기 시작했어. 서둘러 돌아가자. | 비 오다 시작하다/시작 서두르다 돌아가다
이 마을에는 이상한 소문이 있어. | 마을 이상하다 소문
조용히 해, 누가 듣겠어. | 조용히 누가/누구 듣다
내일 아침에 항구에서 기다릴게. | 내일 아침 항구 기다리다
지도에 따르면 동굴은 이 앞이야. | 지도 따르다 동굴 앞
그녀는 계속 울고 있었어. | 그녀 계속 울다
새 무기를 사고 싶은데. | 새 무기 사다 싶다
돈이 부족합니다. | 돈 부족하다/부족
잊지 마, 약속이야. | 잊다 말다 약속
함께 싸워 줘서 고마워. | 함께 싸우다 주다 고맙다
밤이 되면 숲은 위험해. | 밤 숲 위험하다
오래된 편지를 읽어 봤어. | 오래되다 편지 읽다 보다
용이 하늘을 날고 있어! | 용 하늘 날다
왜 아무 말도 안 해? | 왜 아무 말 안
조금만 더 가면 정상이야. | 조금 더 가다 정상
물 한 잔 주세요. | 물 한/하나 잔 주다
너에게 전하고 싶은 말이 있어. | 너 전하다 싶다 말
부서진 다리를 고쳐야 건널 수 있어. | 부서지다 다리 고치다 건너다
모험은 이제 막 시작됐어. | 모험 이제 막 시작되다
검은 그림자가 숲 속으로 사라졌다. | 검다 그림자 숲 속 사라지다
기억해 줘서 기뻐. | 기억하다 주다 기쁘다
병사들은 문 앞에서 기다리고 있었다. | 병사 문 앞 기다리다
이 약을 먹으면 힘이 날 거야. | 약 먹다 힘 나다
갑자기 하늘이 어두워졌다. | 갑자기 하늘 어두워지다/어둡다
나는 더 이상 못 달려. | 나 더 이상 못 달리다
저 사람은 누구예요? | 사람 누구
도와줘서 정말 고마웠어요. | 돕다/도와주다 정말 고맙다
마법 책을 찾고 있어요. | 마법 책 찾다
빨리 도망가지 않으면 위험해! | 빨리 도망가다 않다 위험하다
어제는 즐거웠지? | 어제 즐겁다
그는 아무 말 없이 떠났다. | 아무 말 없이 떠나다
`;

interface Line {
  text: string;
  expected: string[][];
}
const table = (src: string): Line[] =>
  src
    .trim()
    .split('\n')
    .map((row) => {
      const [text, words] = row.split(' | ');
      return { text, expected: words.split(' ').map((w) => w.split('/')) };
    });

const everyWord = (lang: string) => {
  const list = GRADED_WORD_LISTS[lang];
  return levelWords(lang, list.levels[list.levels.length - 1]);
};

interface Score {
  expected: number;
  found: number;
  content: number;
  fragments: string[];
  missed: string[];
}

function score(lines: readonly Line[], lang: string): Score {
  const lexicon = everyWord(lang);
  const s: Score = { expected: 0, found: 0, content: 0, fragments: [], missed: [] };
  for (const line of lines) {
    const got = segmentWords(line.text, lang, lexicon).filter((x) => x.isContent);
    const forms = new Set(got.map((x) => x.normalized));
    for (const alternatives of line.expected) {
      s.expected += 1;
      if (alternatives.some((w) => forms.has(w))) s.found += 1;
      else s.missed.push(`${alternatives.join('/')} in ${line.text}`);
    }
    const allowed = new Set(line.expected.flat());
    for (const x of got) {
      s.content += 1;
      if (!allowed.has(x.normalized)) s.fragments.push(`${x.text}→${x.normalized} in ${line.text}`);
    }
  }
  return s;
}

describe.each([
  ['ja', table(JA)],
  ['ko', table(KO)],
])('words of game lines in %s', (lang, lines) => {
  it('has lines enough to judge by', () => expect(lines.length).toBeGreaterThanOrEqual(40));

  it('finds at least 90 % of the expected words, with at most 5 % fragments', () => {
    const s = score(lines, lang);
    const found = s.found / s.expected;
    const fragments = s.fragments.length / s.content;
    console.log(
      `${lang}: ${lines.length} lines, found ${s.found}/${s.expected} = ${(found * 100).toFixed(1)} %, ` +
        `fragments ${s.fragments.length}/${s.content} = ${(fragments * 100).toFixed(1)} %` +
        (s.missed.length ? `\n  missed: ${s.missed.join('\n          ')}` : '') +
        (s.fragments.length ? `\n  fragments: ${s.fragments.join('\n             ')}` : ''),
    );
    expect(found).toBeGreaterThanOrEqual(0.9);
    expect(fragments).toBeLessThanOrEqual(0.05);
  });

  it.runIf(lang === 'ja')('gives the same words whether or not the platform cuts the text first', () => {
    const lexicon = everyWord(lang);
    const words = () =>
      lines.map((l) =>
        segmentWords(l.text, lang, lexicon)
          .filter((x) => x.isContent)
          .map((x) => x.normalized),
      );
    const withPlatform = words();
    disablePlatformSegmenterForTests(true);
    expect(words()).toEqual(withPlatform);
  });
});
