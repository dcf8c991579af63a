// Dialogue for a long run: a speaker and one or two lines per entry, each line about as long
// as the last, and every entry different from all the others (a chapter number in the first
// line), so no entry is answered from a cache and each one has to reach the backend.
const SPEAKERS = ['レン', 'アオイ', '商人', '長老', 'ミナ', '兵士'];
const FIRST = [
  '地図によると、この先に古い橋がある。',
  'やっと目を覚ましたのね、よかった。',
  '回復薬なら安くしておくよ、旅の人。',
  '北の山には昔から竜が住んでいるのじゃ。',
  '門が閉まる前に町へ戻りましょう。',
  'この剣は父から受け継いだものだ。',
  '森の奥で不思議な光を見たんだ。',
  '今夜は宿に泊まって休むといい。',
];
const SECOND = [
  'でも夜になる前に渡らないと危ない。',
  '三日も眠ったままだったのよ。',
  'その代わり、次も必ず寄ってくれ。',
  '決して一人で近づいてはならぬ。',
  '見張りの兵が待っているはずです。',
  'いつか必ず使いこなしてみせる。',
  '明日の朝、一緒に確かめに行こう。',
  '出発は日の出と同時にしよう。',
];

// Entry i (from 0): every third entry has one line, the others two.
export function entry(i) {
  const speaker = SPEAKERS[i % SPEAKERS.length];
  const first = `第${i + 1}章、${FIRST[(i * 3) % FIRST.length]}`;
  const lines = i % 3 === 2 ? [first] : [first, SECOND[(i * 5) % SECOND.length]];
  return { speaker, lines, text: [speaker, ...lines].join('\n') };
}

// The first `count` entries in the stand-in game's script format: the speaker on one line,
// the dialogue lines under it, a blank line between entries.
export function script(count) {
  return Array.from({ length: count }, (_, i) => {
    const e = entry(i);
    return [e.speaker, ...e.lines].join('\n') + '\n';
  }).join('\n');
}
