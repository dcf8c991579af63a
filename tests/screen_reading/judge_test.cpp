// The judgement of readings over words and confidences alone: no recognizer runs here.
#include "ocr/judge.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace orlu::judge {
namespace {

// A line of words split at blanks, side by side from x = 10, between `top` and `bottom`,
// each read with `conf`.
Line line(const std::string& text, float top, float bottom, float conf) {
  Line l{text, {}};
  std::istringstream in(text);
  float x = 10;
  for (std::string w; in >> w;) {
    const float width = 12.0f * static_cast<float>(code_points(w).size());
    l.words.push_back(Word{w, conf, conf, x, top, x + width, bottom});
    x += width + 8;
  }
  return l;
}

// `l` with a tall mark after its last word, reaching down to `bottom` (a closing quote, a
// sprite's edge): its box reaches over the line below.
Line with_tall_end(Line l, float bottom) {
  const Word& last = l.words.back();
  l.words.push_back(Word{"\"", 90, 90, last.right + 2, last.top, last.right + 8, bottom});
  l.text += " \"";
  return l;
}

Reading reading(std::vector<Line> lines, Script script = Script::Latin, bool plain = false) {
  Reading r;
  r.lines = std::move(lines);
  r.plain = plain;
  weigh(r, script);
  return r;
}

std::string text_of(const Reading& r) { return answer(r).text; }

TEST(Judge, ALineAnyReadingReadSurelyIsKept) {
  struct Case {
    const char* what;
    std::vector<Reading> readings;
    std::string expected;
  };
  Case cases[] = {
      // The best reading's first line has a box that reaches down over the short last line,
      // which that reading also read surely: it is a line of its own.
      {"within the best reading",
       {reading({with_tall_end(line("The ancient gate opens only for the ones who carry", 10, 34, 93), 52),
                 line("the key.", 40, 60, 90)})},
       "The ancient gate opens only for the ones who carry \"\nthe key."},
      // The best reading missed the short last line; another read it surely where the best
      // one's box reaches.
      {"found by another reading",
       {reading({with_tall_end(line("The ancient gate opens only for the ones who carry", 10, 34, 93), 52)}),
        reading({line("the ones who carry", 10, 34, 70), line("the key.", 40, 60, 88)}, Script::Latin, true)},
       "The ancient gate opens only for the ones who carry \"\nthe key."},
      // Boxes taller than their lines (strokes of a wooden ground taken into the words), each
      // reaching over the next: as read in a real game's message window.
      {"boxes over each other",
       {reading({line("It has been months, and we are still hiding where", 4, 17, 93),
                 line("the forests are old and dark.", 10, 39, 96),
                 line("My warriors hunt at day and lie awake at night", 30, 59, 95),
                 line("listening to the sounds of the slaughter", 54, 67, 95)},
                Script::Latin, true)},
       "It has been months, and we are still hiding where\nthe forests are old and dark.\nMy warriors hunt at day and "
       "lie awake at night\nlistening to the sounds of the slaughter"},
      // The box's edge read as a sure bar far beyond a short line's end is no part of it.
      {"a bar far beyond the line's end",
       {[] {
         Line l = line("곳에 숨어 있다.", 20, 31, 88);
         l.words.push_back(Word{"|", 60, 60, 400, 18, 404, 34});
         l.text += "                |";
         return reading({line("몇달이 지났지만, 우리는 여전히 숲이 오래 되고 어두운", 0, 26, 93), l,
                         line("나의 전사들은 낮에는 사낭을 하고 밤에는 깨어 있고", 33, 61, 92)},
                        Script::Korean, true);
       }()},
       "몇달이 지났지만, 우리는 여전히 숲이 오래 되고 어두운\n곳에 숨어 있다.\n나의 전사들은 낮에는 사낭을 하고 밤에는 "
       "깨어 있고"},
      // Korean: a short last line under a long one.
      {"Korean",
       {reading({with_tall_end(line("이 게임은 폰트를 정하는 데", 10, 34, 91), 50), line("사용돼.", 38, 60, 89)},
                Script::Korean)},
       "이 게임은 폰트를 정하는 데 \"\n사용돼."},
  };
  for (auto& k : cases) EXPECT_EQ(text_of(combined(std::move(k.readings))), k.expected) << k.what;
}

TEST(Judge, OfTwoReadingsOfOneLineTheFarSurerIsTheAnswers) {
  // The plain reading wins the whole picture; the prepared one read two of its lines far more
  // surely, a blank and a quote apart.
  auto plain = [](float third, float last) {
    return reading({line("\"House Sirius is part of the Empire, but everyone", 5, 21, 94),
                    line("knows that's only true on paper. The Emperor has nothing", 21, 38, 94),
                    line("tosay in these systems. We follow Sirichana, and no-one", 38, 54, third),
                    line("else.\u201d", 55, 66, last)},
                   Script::Latin, true);
  };
  auto prepared = [](float third, const char* text = "to say in these systems. We follow Sirichana, and no-one") {
    return reading({line("\"House Sirius is part of the Empire, but everyone", 5, 22, 93),
                    line("knows that's only true on paper. The Emperor has nothing", 21, 38, 93),
                    line(text, 38, 55, third), line("else.\"", 55, 66, 92)});
  };
  const std::string first =
      "\"House Sirius is part of the Empire, but everyone\nknows that's only true on paper. The "
      "Emperor has nothing\n";
  struct Case {
    const char* what;
    std::vector<Reading> readings;
    std::string expected;
  };
  Case cases[] = {
      {"far surer",
       {plain(87, 75), prepared(95)},
       first + "to say in these systems. We follow Sirichana, and no-one\nelse.\""},
      // Its letters differ: a glyph misread is read as surely as the right one.
      {"letters differ",
       {plain(87, 93), prepared(95, "to say in these systems. We follow Sirichana, and na-one")},
       first + "tosay in these systems. We follow Sirichana, and no-one\nelse.\u201d"},
      {"about as sure",
       {plain(93, 90), prepared(95)},
       first + "tosay in these systems. We follow Sirichana, and no-one\nelse.\u201d"},
  };
  for (auto& c : cases) EXPECT_EQ(text_of(combined(std::move(c.readings))), c.expected) << c.what;
}

TEST(Judge, LinesOfSmallTextSetCloseAreEachTheirOwn) {
  // Each box reaches into the next line's rows; the first line is read unsurely, with stray
  // marks, but it is no piece of the second.
  const auto first = [](float conf) { return line("こんにちわ、 知らぬ人<・", 0, 19, conf); };
  const auto second = [](float conf) { return line("私たちには、西から人が来ることは", 12, 32, conf); };
  struct Case {
    const char* what;
    std::vector<Reading> readings;
  } cases[] = {
      {"one reading", {reading({first(66), second(90)}, Script::Japanese)}},
      {"beside another that read them worse",
       {reading({first(66), second(90)}, Script::Japanese),
        reading({line("ェこんにちわ、 時知らぬ入・", 0, 23, 70), line("衝ちには、財から人か来ることは", 0, 36, 75)},
                Script::Japanese, true)}},
  };
  for (auto& k : cases)
    EXPECT_EQ(text_of(combined(std::move(k.readings))), "こんにちわ、 知らぬ人<・\n私たちには、西から人が来ることは")
        << k.what;
}

TEST(Judge, ScrapsOtherReadingsFoundWhereTheBestSawNothingAreLeftOut) {
  auto r = combined(
      {reading({line("몇달이 지났지만, 우리는 여전히", 0, 26, 93)}, Script::Korean, true),
       reading({line("- 나", 90, 99, 53), line("개", 150, 159, 54), line("쓰론", 200, 215, 88)}, Script::Korean)});
  EXPECT_EQ(text_of(r), "몇달이 지났지만, 우리는 여전히\n쓰론");
}

TEST(Judge, NoLineIsInTheAnswerTwice) {
  struct Case {
    const char* what;
    std::vector<Reading> readings;
    std::string expected;
  };
  Case cases[] = {
      // A band read again alone gives back the line beside it, just below where the best
      // reading has it.
      {"a band read again beside the line",
       {reading({line("Who goes there?", 10, 34, 95), line("Speak your name.", 44, 68, 94)}),
        reading({line("Speak your name.", 63, 87, 92)})},
       "Who goes there?\nSpeak your name."},
      // One reading has the same line twice at two heights (a shadow read as a second line).
      {"twice in one reading",
       {reading({line("그래. 가자.", 10, 34, 90), line("그래. 가자.", 60, 84, 80), line("좋아.", 100, 124, 92)},
                Script::Korean)},
       "그래. 가자.\n좋아."},
  };
  for (auto& k : cases) EXPECT_EQ(text_of(combined(std::move(k.readings))), k.expected) << k.what;

  // Lines that only look alike stay: a name and a line that is more than the name.
  auto r = combined({reading({line("Sylvie", 10, 30, 95), line("Sylvie, wait for me!", 40, 64, 94)})});
  EXPECT_EQ(r.lines.size(), 2u);
}

// Two readings of one line too unlike for the same text, one box made taller by a scrap of
// the portrait beside it: once the scrap is gone they lie over each other and only the surer
// stays. Lines side by side in one row (two columns) both stay.
TEST(Judge, ReadingsOfOneLineOverEachOtherAreOneLine) {
  auto shifted = [](Line l, float dx) {
    for (auto& w : l.words) w.left += dx, w.right += dx;
    return l;
  };
  // The text begins right of the portrait, at x = 160.
  auto at = [&](const std::string& text, float top, float bottom, float conf) {
    return shifted(line(text, top, bottom, conf), 150);
  };
  Line scrap{"『 ) 声を則いているのだ。 ”", {Word{"『", 10, 10, 1, 111, 12, 182}, Word{")", 12, 12, 60, 120, 66, 140}}};
  for (const Word& w : at("声を則いているのだ。 ”", 115, 128, 66).words) scrap.words.push_back(w);
  Reading r = reading({at("スロンはため息をつく……", 10, 30, 90), at("“あれから数ヶ月、我々は", 40, 60, 88),
                       at("戦士達は昼は狩りに出て", 70, 90, 86), at("声をBEいいているのだ。“", 115, 128, 75), scrap},
                      Script::Japanese);
  within_text_column(r);
  without_lines_over_each_other(r.lines);
  EXPECT_EQ(text_of(r),
            "スロンはため息をつく……\n“あれから数ヶ月、我々は\n戦士達は昼は狩りに出て\n声をBEいいているのだ。“");

  std::vector<Line> columns{line("Attack", 10, 30, 92), shifted(line("Defend", 10, 30, 90), 300)};
  without_lines_over_each_other(columns);
  EXPECT_EQ(columns.size(), 2u);
}

TEST(Judge, AnUnsureLineReadAgainAloneIsReplacedOnlyByItsOwnRows) {
  const std::vector<Line> answer = reading({line("We walked home together", 10, 34, 95),
                                            line("an unsure mid1le", 44, 68, 60), line("and it rained.", 78, 102, 94)})
                                       .lines;
  // Read alone with a margin, the rows hold the line above too, read more surely than the
  // middle line: it must not take the middle line's place.
  std::vector<Line> alone{line("We walked home together", 28, 52, 96), line("an unsure middle", 44, 68, 90)};
  for (auto& l : alone) without_stray_ends(l);
  Reading w;
  w.lines = alone;
  weigh(w, Script::Latin);
  const Line* best = in_place_of(answer, 1, w.lines);
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best->text, "an unsure middle");

  // With only the neighbour read surely, nothing replaces the line.
  std::vector<Line> neighbour_only{w.lines[0]};
  EXPECT_EQ(in_place_of(answer, 1, neighbour_only), nullptr);
}

TEST(Judge, SceneryFlecksAndStrayScriptsAreNotText) {
  struct Case {
    Line l;
    Script script;
    bool text;
  } cases[] = {
      {line("Hello there.", 0, 20, 90), Script::Latin, true},
      {line("- -- .. ~", 0, 20, 90), Script::Latin, false},     // punctuation alone
      {line("|| @@ ~~ ||", 0, 20, 90), Script::Latin, false},   // edges read as symbols
      {line("Hello there.", 0, 20, 30), Script::Latin, false},  // far too unsure
      {line("안녕하세요", 0, 20, 85), Script::Korean, true},
      {line("ㅁㅁㅇ ㅣㅣ", 0, 20, 85), Script::Korean, false},                     // loose jamo
      {line("ーーーーニーーーデーーーテー", 0, 20, 85), Script::Japanese, false},  // grain of a wooden ground
      {line("ラーメン", 0, 20, 85), Script::Japanese, true},
      {line("Ah...", 0, 20, 90), Script::Latin, true},
      {line("论二一-一二二一-一二二二一", 0, 20, 80), Script::Chinese, false},
      {line("一个人", 0, 20, 90), Script::Chinese, true},  // few letters, but no grain
      {line("こんにちは", 0, 20, 85), Script::Japanese, true},
      {line("你好世界", 0, 20, 85), Script::Chinese, true},
      {line("こんにちは", 0, 20, 85), Script::Chinese, false},  // kana in Chinese text
  };
  for (auto& k : cases) {
    Reading r = reading({k.l}, k.script);
    EXPECT_EQ(kept(r.lines[0]), k.text) << k.l.text;
  }
}

// A message window with a portrait at the left, carved edges at both sides and a heading
// above, as the recognizer read it: bits of the portrait and the edges come back as unsure
// words before and after the lines beside them and as short lines of their own. Only the
// text is kept: the heading that begins further left, and a last word past the column that
// follows its line closely.
TEST(Judge, WhatIsReadBesideAColumnOfTextIsNoneOfIt) {
  auto words = [](std::vector<Word> ws, float top, float bottom) {
    Line l;
    for (auto& w : ws) {
      w.least = w.confidence, w.top = top, w.bottom = bottom;
      l.text += (l.text.empty() ? "" : " ") + w.text;
    }
    l.words = std::move(ws);
    return l;
  };
  Reading r = reading({
      words({{"tae", 55, 0, 471, 0, 484}}, 0, 10),
      words({{"Thron", 60, 0, 22, 0, 70}, {"sighs...", 90, 0, 76, 0, 140}}, 12, 30),
      words({{"AM", 45, 0, 1, 0, 30},
             {"Se", 11, 0, 61, 0, 109},
             {"the", 92, 0, 156, 0, 177},
             {"forests", 97, 0, 180, 0, 222},
             {"are", 96, 0, 225, 0, 244},
             {"old.", 96, 0, 248, 0, 270}},
            60, 73),
      // Read unsurely as a whole, after scraps of the portrait.
      words({{"(E", 0, 0, 1, 0, 20},
             {".,", 10, 0, 69, 0, 88},
             {"on", 54, 0, 160, 0, 176},
             {"the", 42, 0, 180, 0, 200},
             {"hill", 92, 0, 204, 0, 226}},
            74, 77),
      words({{"My", 96, 0, 157, 0, 174},
             {"warriors", 96, 0, 178, 0, 226},
             {"hunt", 97, 0, 230, 0, 259},
             {"at", 97, 0, 263, 0, 275},
             {"night", 53, 0, 279, 0, 320},
             {"\u00e9", 20, 0, 471, 0, 483}},
            78, 95),
      words({{"echoing", 96, 0, 157, 0, 204}, {"from", 96, 0, 208, 0, 237}, {"afar", 97, 0, 241, 0, 265}}, 110, 125),
      words({{"ud", 56, 0, 1, 0, 15}}, 123, 133),
      words({{"tad", 58, 0, 1, 0, 15}}, 184, 193),
  });
  within_text_column(r);
  EXPECT_EQ(text_of(r),
            "Thron sighs...\nthe forests are old.\non the hill\nMy warriors hunt at night\nechoing from afar");

  // A diary's title in another colour above the portrait and the text, read unsurely: it lies
  // wholly before the column, but above it, and is the text's own; a scrap of the portrait
  // beside the column's lines, read as surely, is not.
  Reading titled = reading({
      words({{"Diary", 55, 0, 5, 0, 60}, {"of", 58, 0, 66, 0, 80}, {"Lutius", 56, 0, 86, 0, 130}}, 2, 20),
      words({{"\"At", 93, 0, 150, 0, 175}, {"last,", 95, 0, 180, 0, 215}, {"the", 96, 0, 220, 0, 240}}, 40, 54),
      words({{"Mira", 55, 0, 20, 0, 60}}, 58, 72),
      words({{"gods", 94, 0, 150, 0, 185}, {"are", 96, 0, 190, 0, 210}, {"with", 95, 0, 215, 0, 245}}, 58, 72),
      words({{"us!\"", 92, 0, 150, 0, 175}}, 76, 90),
  });
  within_text_column(titled);
  EXPECT_EQ(text_of(titled), "Diary of Lutius\n\"At last, the\ngods are with\nus!\"");

  // Subtitles set about their middle share no left edge: a long line's first word, read
  // unsurely, lies before where the others begin and is still theirs.
  Reading centred = reading({
      words({{"They", 92, 0, 180, 0, 220}, {"came", 94, 0, 226, 0, 270}, {"back.", 95, 0, 276, 0, 320}}, 10, 30),
      words({{"Nobody", 58, 0, 60, 0, 130},
             {"knew", 93, 0, 138, 0, 180},
             {"where", 95, 0, 186, 0, 240},
             {"they", 94, 0, 246, 0, 280},
             {"had", 93, 0, 286, 0, 320},
             {"been.", 90, 0, 326, 0, 360}},
            36, 56),
      words({{"Not", 91, 0, 100, 0, 130}, {"even", 93, 0, 136, 0, 180}, {"them.", 92, 0, 186, 0, 380}}, 62, 82),
  });
  within_text_column(centred);
  EXPECT_EQ(text_of(centred), "They came back.\nNobody knew where they had been.\nNot even them.");
}

// Marks alone past a line's end: a row of long vowel marks a line's height away is the lit
// windows of the scene behind the box, read unsurely; a dash right after the last word, or
// one read surely, is the text's own.
TEST(Judge, MarksAloneAwayFromALineAreNotItsEnd) {
  struct Case {
    const char* what;
    Word last;
    std::string expected;
  } cases[] = {
      {"long vowel marks far off", Word{"ーー", 17, 17, 240, 22, 320, 30}, "今すぐ村を出るつもりなの?"},
      {"a dash close by", Word{"-", 40, 40, 172, 20, 180, 32}, "今すぐ村を出るつもりなの? -"},
      {"a dash far off read surely", Word{"-", 80, 80, 240, 20, 248, 32}, "今すぐ村を出るつもりなの? -"},
      {"a full stop read with next to no confidence", Word{"。", 5, 5, 170, 30, 176, 38},
       "今すぐ村を出るつもりなの? 。"},
  };
  for (const auto& k : cases) {
    Line l = line("今すぐ村を出るつもりなの?", 10, 40, 90);
    l.words.push_back(k.last);
    l.text += " " + k.last.text;
    EXPECT_EQ(text_of(reading({l}, Script::Japanese)), k.expected) << k.what;
  }
}

TEST(Judge, ABarOrAFleckBeginningALineIsNoneOfIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"| Martigan", "Martigan"},
      {"| Bakat, Goblin Packrat", "Bakat, Goblin Packrat"},
      {"| have one remaining task.", "| have one remaining task."},  // the I, made one later
      {"|", "|"},
  };
  for (const auto& [read, expected] : cases) {
    Line l = line(read, 10, 30, 90);
    without_stray_ends(l);
    EXPECT_EQ(l.text, expected) << read;
  }
  // Nor is a fleck of the ground read as a comma, with no confidence, before the first word.
  Line l = line("x 地下9階", 10, 30, 90);
  l.words[0] = Word{"、", 0, 0, 4, 22, 6, 26};
  l.text = "、 地下9階";
  without_stray_ends(l);
  EXPECT_EQ(l.text, "地下9階");
}

TEST(Judge, BoxesComeBackInTheBitmapsPixels) {
  // Read at twice the size: boxes are halved and widened outwards, and kept inside.
  std::vector<platform::SeenLine> seen{{"Hi there", {{"Hi", 90, 85, 3, 5, 41, 31}, {"there", 80, 70, 50, 5, 250, 31}}}};
  Reading r = reading_from(seen, 2.0, 100, 20);
  ASSERT_EQ(r.lines.size(), 1u);
  const auto& w = r.lines[0].words;
  EXPECT_EQ(w[0].left, 1);
  EXPECT_EQ(w[0].top, 2);
  EXPECT_EQ(w[0].right, 21);
  EXPECT_EQ(w[0].bottom, 16);
  EXPECT_EQ(w[1].right, 100);  // kept inside the bitmap
  EXPECT_DOUBLE_EQ(r.confidence, (90.0 * 2 + 80.0 * 5) / 7);
  // Read inside a blank frame 10 pixels wide: the frame is taken off before the scale.
  r = reading_from(seen, 2.0, 100, 20, 10);
  EXPECT_EQ(r.lines[0].words[0].left, 0);  // kept inside the bitmap
  EXPECT_EQ(r.lines[0].words[1].left, 20);
  EXPECT_EQ(r.lines[0].words[0].bottom, 11);
}

TEST(Judge, AMiddleDotEndingAJapaneseSentenceIsItsFullStop) {
  const std::pair<const char*, const char*> cases[] = {
      {"期待していなかった・", "期待していなかった。"},                            // the line's end
      {"作らなければならない・ Gravebloom", "作らなければならない。 Gravebloom"},  // before a blank
      {"(それを近くでしらべた・)", "(それを近くでしらべた。)"},                    // before a bracket
      {"「うばいとる・」", "「うばいとる。」"},
      {"ジョン・スミス", "ジョン・スミス"},  // between the words of a name it stays
      {"・・・", "・・・"},                  // nor does an ellipsis read as dots
      {"", ""},
  };
  for (const auto& [read, expected] : cases) EXPECT_EQ(with_full_stops(read), expected) << read;
}

TEST(Judge, ALatinTitleOverTextOfAnotherScriptIsReadByTheLatinModel) {
  const Line speech = line("\"성운에 귀신이 있다고 들었어!\"", 40, 60, 91);
  struct Case {
    const char* what;
    std::vector<Line> answer;  // of the language's own model
    std::vector<Line> latin;   // what the Latin model read in those rows
    std::string expected;
  };
  Case cases[] = {
      {"left out by the language's model", {speech}, {line("Civilian", 10, 28, 93)}, "Civilian\n" + speech.text},
      {"read as unsure glyphs",
       {line("다버130", 10, 28, 52), speech},
       {line("Civilian", 10, 28, 93)},
       "Civilian\n" + speech.text},
      // The Latin model's reading of text of the language's own script is not taken, nor a
      // scrap of a letter or two, nor what it is unsure of.
      {"a line read surely stays",
       {line("민간인", 10, 28, 90), speech},
       {line("Civilian", 10, 28, 93)},
       "민간인\n" + speech.text},
      {"unsure Latin", {speech}, {line("Civilian", 10, 28, 70)}, speech.text},
      {"a scrap", {speech}, {line("Il", 10, 28, 95)}, speech.text},
      {"not letters", {speech}, {line("2:30", 10, 28, 95)}, speech.text},
      {"letters beyond ASCII", {speech}, {line("Çivilian", 10, 28, 95)}, speech.text},
  };
  for (auto& c : cases) {
    Reading own = reading(c.answer, Script::Korean);
    Reading latin = reading(c.latin, Script::Latin);
    with_latin_lines(own.lines, latin.lines);
    EXPECT_EQ(text_of(own), c.expected) << c.what;
  }
}

TEST(Judge, ACapitalIReadAsABarIsAnIAgain) {
  const std::pair<const char*, const char*> cases[] = {
      {"| heard it", "I heard it"},
      {"\"| heard the nebula is haunted!", "\"I heard the nebula is haunted!"},
      {"\u201C|'ll go", "\u201CI'll go"},
      {"and |'m here", "and I'm here"},
      // Before a capital or at the line's end it is more likely a frame's edge.
      {"| Hello there", "| Hello there"},
      {"the end |", "the end |"},
      {"\"| Gold", "\"| Gold"},
  };
  for (const auto& [read, expected] : cases) {
    Line l = line(read, 0, 20, 90);
    with_bars_as_i(l);
    EXPECT_EQ(l.text, expected) << read;
    std::string words;
    for (const auto& w : l.words) words += (words.empty() ? "" : " ") + w.text;
    EXPECT_EQ(words, expected) << read;
  }
}

TEST(Judge, ScriptsByLanguageTag) {
  const std::pair<const char*, Script> cases[] = {{"en-US", Script::Latin},        {"ja", Script::Japanese},
                                                  {"ko", Script::Korean},          {"zh-Hans-CN", Script::Chinese},
                                                  {"zh-Hant-TW", Script::Chinese}, {"th", Script::Thai},
                                                  {"ZH", Script::Chinese}};
  for (const auto& [tag, script] : cases) EXPECT_EQ(script_of(tag), script) << tag;
}

}  // namespace
}  // namespace orlu::judge
