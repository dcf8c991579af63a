/*
 * Tests text recognition from the choice of an installed language down to the JSON a page
 * receives, with a scripted engine in place of a real one. A test sets the engine's languages and
 * its answer, starts a reading through `read` or a named command on `t`, then checks the result,
 * the error, the log and the calls the engine recorded. Languages, answers, recorded calls and log
 * lines last for the whole test, so the order of steps within one matters. The image file tests
 * build on the same fixture and add real files in a data directory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "ocr/ocr.hpp"
#include "screen_fixture.hpp"

namespace orlu {
namespace {

using platform::EngineLine;
using platform::EngineResult;
using platform::EngineWord;
using platform::FakeWindow;
using test::kGamePid;
using test::ScreenTest;

TEST(RecognizerChoice, TagMatchesAnInstalledTagByPrefixIgnoringAsciiCase) {
  const std::vector<std::string> installed{"en-US", "ja", "zh-Hans-CN", "zh-Hant-TW"};
  struct Case {
    const char* tag;
    std::vector<std::string> installed;
    std::optional<std::string> match;
  } cases[] = {
      {"en-US", installed, "en-US"},        {"EN-us", installed, "en-US"},
      {"en", installed, "en-US"},           {"zh", installed, "zh-Hans-CN"},  // the first in order wins
      {"zh-Hant", installed, "zh-Hant-TW"}, {"JA", installed, "ja"},
      {"ja-JP", installed, std::nullopt},  // longer than what is installed
      {"z", installed, "zh-Hans-CN"},      // any prefix counts, hyphen or not
      {"ko", installed, std::nullopt},      {"ja", {}, std::nullopt},
  };
  for (const auto& k : cases) EXPECT_EQ(matching_recognizer(k.installed, k.tag), k.match) << k.tag;
}

class OcrTest : public ScreenTest {
 protected:
  // Reads a plain bitmap whose bytes are all 128; what comes back is decided by the languages and
  // answer set on `t.ocr` beforehand, not by the pixels. The view only points into `px`, which
  // lives until the call returns.
  Result<OcrResult> read(std::optional<std::string> lang, int32_t w = 200, int32_t h = 100) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 128);
    return recognize_bitmap(t.app, platform::BitmapView{px.data(), w, h}, lang);
  }
};

TEST_F(OcrTest, TheEngineIsAskedForTheTagAsGiven) {
  // "zh" is installed only as the prefix of "zh-Hans-CN", so this shows that the match decides
  // whether to read, while the engine and the result still carry the shorter tag.
  t.ocr.set_languages(std::vector<std::string>{"en-US", "zh-Hans-CN"});
  auto r = read("zh");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->lang, "zh");
  r = read(std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->lang, "user-profile");
  auto calls = t.ocr.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].tag, std::optional<std::string>("zh"));
  EXPECT_EQ(calls[1].tag, std::nullopt);

  // An engine that refuses the tag itself says so; that is not a missing pack.
  t.ocr.set_answer(err("engine: no recognizer for zh"));
  // The languages set at the start still hold, so "zh" passes the installed check and the error
  // can only be the engine's own.
  r = read("zh");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "engine: no recognizer for zh");
}

// A recognizer library that lacks a function fails every reading: the player sees the
// reading's own error, and the log says why, once while it goes on failing that way.
TEST_F(OcrTest, AnEngineThatCannotReadIsLoggedOnceAndItsErrorPassedOn) {
  t.ocr.set_languages(std::vector<std::string>{"en-US"});
  const std::string broken = "engine: the recognizer library libtesseract.so.5 has no TessBaseAPIRecognize";
  t.ocr.set_answer(err(broken));
  for (int i = 0; i < 3; ++i) {
    auto r = read("en");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), broken);
  }
  // The whole list is compared, so a second line from any of the three failures would break this.
  EXPECT_EQ(log_lines("[ocr]"), std::vector<std::string>{"[ocr] reading failed: " + broken});
  // Another failure is news again.
  t.ocr.set_answer(err("recognize: the recogniser failed on a 200x100 bitmap"));
  EXPECT_FALSE(read("en"));
  EXPECT_EQ(log_lines("[ocr]").size(), 2u);
}

TEST_F(OcrTest, AMissingRecognizerIsReportedOnStandardErrorOnly) {
  struct Case {
    // An engine that gives no list at all is reported just like one with an empty list.
    std::optional<std::vector<std::string>> installed;
    const char* tag;
    const char* line;
  } cases[] = {
      {std::vector<std::string>{}, "ja", "[ocr] no recognizer for 'ja'; installed: []\n"},
      {std::nullopt, "ja", "[ocr] no recognizer for 'ja'; installed: []\n"},
      {std::vector<std::string>{"en-US", "th"}, "ko", "[ocr] no recognizer for 'ko'; installed: [en-US, th]\n"},
  };
  for (const auto& k : cases) {
    t.ocr.set_languages(k.installed);
    testing::internal::CaptureStderr();
    auto r = read(k.tag);
    // Capturing ends before the first assertion, since a failed ASSERT leaves the test at once and
    // would leave standard error captured.
    std::string err_text = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "ocr_pack_missing");
    EXPECT_EQ(err_text, k.line);
  }
  // The missing pack is found before the engine is asked, in all three cases.
  EXPECT_TRUE(t.ocr.calls().empty());
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(OcrTest, BoxesAreFractionsOfTheBitmapAndLinesUniteTheirWords) {
  EngineResult e;
  e.text = "Hello world\nsecond";
  // Word boxes are x, y, width, height in pixels. "Hello" spans 10 to 60 across and 20 to 50 down,
  // "world" 70 to 130 and 10 to 40; their union is 10, 10, 120, 40, which over 200 x 100 gives
  // 0.05, 0.1, 0.6, 0.4. A line without words has nothing to unite and gets a zero box.
  e.lines.push_back(
      EngineLine{"Hello world", {EngineWord{"Hello", {10, 20, 50, 30}}, EngineWord{"world", {70, 10, 60, 30}}}});
  e.lines.push_back(EngineLine{"no words", {}});
  t.ocr.set_answer(e);
  auto r = read("en", 200, 100);
  ASSERT_TRUE(r) << r.error();
  Json j = *r;
  EXPECT_EQ(j.dump(), R"({"text":"Hello world\nsecond","lines":2,"lang":"en","region_id":"r0","line_boxes":[)"
                      R"({"text":"Hello world","bbox":{"x":0.05,"y":0.1,"w":0.6,"h":0.4},"words":[)"
                      R"({"text":"Hello","bbox":{"x":0.05,"y":0.2,"w":0.25,"h":0.3}},)"
                      R"({"text":"world","bbox":{"x":0.35,"y":0.1,"w":0.3,"h":0.3}}]},)"
                      R"({"text":"no words","bbox":{"x":0.0,"y":0.0,"w":0.0,"h":0.0},"words":[]}],)"
                      R"("captured":{"x":0.0,"y":0.0,"w":1.0,"h":1.0}})");
}

TEST_F(OcrTest, EmptyTextIsASuccessAndInvalidUtf8IsReplaced) {
  t.ocr.set_answer(EngineResult{});
  auto r = read(std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text, "");
  EXPECT_EQ(r->lines, 0u);
  EXPECT_TRUE(r->line_boxes.empty());

  EngineResult bad;
  // A lead byte with no continuation byte, and below two bytes that never occur in UTF-8. Each
  // becomes one U+FFFD, in the text, the lines and the words alike.
  bad.text = "a\xC3";
  bad.lines.push_back(EngineLine{"\xFF", {EngineWord{"\xFE", {0, 0, 1, 1}}}});
  t.ocr.set_answer(bad);
  r = read(std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text, "a\xEF\xBF\xBD");
  EXPECT_EQ(r->line_boxes[0].text, "\xEF\xBF\xBD");
  EXPECT_EQ(r->line_boxes[0].words[0].text, "\xEF\xBF\xBD");
  EXPECT_NO_THROW((void)Json(*r).dump());
}

TEST_F(OcrTest, ScreenRegionIsReadFromTheTargetAndCapturedIsWhatWasReallyCaptured) {
  FakeWindow w = game(1, {0, 0, 960, 540});
  t.desktop.add_window(w);
  t.target.set(RememberedTarget{1, kGamePid});
  EngineResult e;
  e.text = "Hi";
  t.ocr.set_answer(e);
  // Half of the region lies outside the window: captured is the cut part, in screen fractions.
  auto r = t.call("ocr_screen_region_frac", Json{{"fx", 0.25}, {"fy", 0.25}, {"fw", 0.4}, {"fh", 0.4}, {"lang", "ja"}});
  ASSERT_TRUE(r->resolved()) << r->error();
  EXPECT_EQ(r->value()["text"], "Hi");
  EXPECT_EQ(r->value()["lang"], "ja");
  EXPECT_EQ(r->value()["captured"].dump(), R"({"x":0.25,"y":0.25,"w":0.25,"h":0.25})");
  auto calls = t.ocr.calls();
  ASSERT_EQ(calls.size(), 1u);
  // The region starts at a quarter of the screen and is cut at the window's edge, halfway across:
  // 480 to 960 pixels in width, 270 to 540 in height.
  EXPECT_EQ(calls[0].width, 480);
  EXPECT_EQ(calls[0].height, 270);

  // Capture errors reach the page unchanged.
  t.desktop.remove_window(1);
  r = t.call("ocr_screen_region_frac", Json{{"fx", 0.25}, {"fy", 0.25}, {"fw", 0.4}, {"fh", 0.4}});
  EXPECT_EQ(r->error(), "target_lost");
  // The window is still gone here, so this error shows that the size is checked before the target
  // is looked up.
  r = t.call("ocr_screen_region_frac", Json{{"fx", 0.25}, {"fy", 0.25}, {"fw", 0}, {"fh", 0.5}});
  EXPECT_EQ(r->error(), "selected region is too small");
}

TEST_F(OcrTest, AvailableLanguagesListTheInstalledTags) {
  t.ocr.set_languages(std::vector<std::string>{"en-US", "ja", "th"});
  auto r = t.call("ocr_available_languages");
  EXPECT_EQ(r->value().dump(), R"(["en-US","ja","th"])");
  // A missing list resolves to an empty array instead of failing the call.
  t.ocr.set_languages(std::nullopt);
  r = t.call("ocr_available_languages");
  ASSERT_TRUE(r->resolved());
  EXPECT_EQ(r->value().dump(), "[]");
}

TEST(ImagePath, QuotesBlanksAndRunsOfSeparatorsAreNormalised) {
  // Quotes need not be balanced, and blanks and quotes are stripped from the ends in turn until
  // neither is left, so a path made only of them comes out empty.
  const std::pair<const char*, const char*> cases[] = {
      {"/tmp/a.png", "/tmp/a.png"},
      {"  \"/tmp/a//b.png\"  ", "/tmp/a/b.png"},
      {"\"\"/tmp/x.png\"", "/tmp/x.png"},
      {"C:\\a\\\\b/\\c.png", "C:/a/b/c.png"},
      {"/tmp/a \"b\".png", "/tmp/a \"b\".png"},      // quotes inside are kept
      {"\xE3\x80\x80/tmp/a.png\t\n", "/tmp/a.png"},  // Unicode white space too
      {"", ""},
      {"\"\"\"", ""},
      {" \" \" ", ""},
      {"\"\t\"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(normalize_image_path(in), out) << in;
}

class ImageFileTest : public OcrTest {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    auto p = t.data.path() / name;
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
};

// A 2 x 1 BMP, 24 bits: left pixel red, right pixel blue.
std::string tiny_bmp() {
  // The length is passed explicitly below because the data holds zero bytes, at which a plain C
  // string would end.
  const unsigned char b[] = {
      'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
      40,  0,   0,  0, 2, 0, 0, 0, 1, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0,   0,   8, 0, 0, 0,
      0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 255, 255, 0, 0, 0, 0};  // BGR red, BGR blue, row
                                                                                           // padding
  return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

TEST_F(ImageFileTest, AnImageFileIsDecodedIntoBgraAndRead) {
  std::string path = write("two.bmp", tiny_bmp());
  std::vector<uint8_t> seen;
  t.ocr.set_script([&](const platform::BitmapView& b, const std::optional<std::string>&) -> Result<EngineResult> {
    // The view does not own its pixels, so they are copied out while the engine call lasts.
    seen.assign(b.bgra, b.bgra + static_cast<size_t>(b.width) * b.height * 4);
    EngineResult e;
    e.text = "ok";
    return e;
  });
  auto r = t.call("ocr_image_file", Json{{"path", "  \"" + path + "\" "}, {"lang", "en"}});
  ASSERT_TRUE(r->resolved()) << r->error();
  EXPECT_EQ(r->value()["text"], "ok");
  EXPECT_EQ(r->value()["captured"].dump(), R"({"x":0.0,"y":0.0,"w":1.0,"h":1.0})");
  // Four bytes a pixel, blue first: red is 0, 0, 255 and blue 255, 0, 0. The file has no alpha, so
  // it is filled in as 255.
  EXPECT_EQ(seen, (std::vector<uint8_t>{0, 0, 255, 255, 255, 0, 0, 255}));
}

TEST_F(ImageFileTest, BadPathsAndFilesAreClearErrors) {
  std::string text = write("notes.png", "this is not an image at all");
  std::string cut = write("cut.bmp", tiny_bmp().substr(0, 40));
  std::string empty = write("empty.png", "");
  // The cases fail at successive stages: a blank path before anything is opened, a missing file on
  // opening, a directory when its stream is opened, and the rest in decoding.
  struct Case {
    std::string path;
    const char* prefix;
  } cases[] = {
      {"\"\"", "empty image path"},
      {"  \" \"  ", "empty image path"},
      {(t.data.path() / "missing.png").string(), "open path: "},
      {t.data.path().string(), "open stream: "},
      {text, "decode: "},
      {cut, "decode: "},
      {empty, "decode: "},
  };
  for (const auto& k : cases) {
    auto r = t.call("ocr_image_file", Json{{"path", k.path}});
    ASSERT_FALSE(r->resolved()) << k.path;
    // `rfind` from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(r->error().rfind(k.prefix, 0), 0u) << k.path << ": " << r->error();
    if (std::string(k.prefix).ends_with(": ")) {
      EXPECT_GT(r->error().size(), std::strlen(k.prefix)) << "a reason follows";
    }
  }
  EXPECT_TRUE(t.ocr.calls().empty());
}

}  // namespace
}  // namespace orlu
