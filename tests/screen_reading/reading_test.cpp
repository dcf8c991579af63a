// The many-look reading over a scripted recognizer: what it asks for and what it answers,
// without any real recognizer.
#include "ocr/reading.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace orlu {
namespace {

using platform::PictureView;
using platform::SeenLine;
using platform::SeenWord;

// Words side by side on one row of the picture, all read with `conf`.
SeenLine row(const std::vector<std::string>& words, int32_t top, int32_t bottom, float conf) {
  SeenLine l;
  int32_t x = 4;
  for (const auto& w : words) {
    const auto width = static_cast<int32_t>(10 * w.size());
    l.words.push_back(SeenWord{w, conf, conf, x, top, x + width, bottom});
    l.text += (l.text.empty() ? "" : " ") + w;
    x += width + 6;
  }
  return l;
}

class ScriptedReader : public platform::WordReader {
 public:
  using Script = std::function<std::vector<SeenLine>(const PictureView&)>;
  explicit ScriptedReader(Script s, std::string tag = "en-US") : tag_(std::move(tag)), script_(std::move(s)) {}
  const std::string& language() const override { return tag_; }
  std::optional<std::vector<SeenLine>> read(const PictureView& p, const std::atomic<bool>* stop) override {
    std::lock_guard lock(mu_);
    (p.one_block ? blocks : pages)++;
    // A reading still going on when it is no longer needed, as a long one on a busy machine.
    if (until_stopped && stop)
      for (int waited = 0; !stop->load() && waited < 2000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return script_(p);
  }
  int blocks = 0, pages = 0;
  bool until_stopped = false;

 private:
  std::mutex mu_;
  std::string tag_;
  Script script_;
};

class ScriptedRecognizer : public platform::WordRecognizer {
 public:
  explicit ScriptedRecognizer(ScriptedReader::Script s) : main(s), plain(s) {}
  Result<std::vector<std::string>> recognizer_languages() override { return std::vector<std::string>{"en-US"}; }
  Result<void> serves(const std::optional<std::string>&) override { return {}; }
  Result<platform::WordReader*> reader(const std::optional<std::string>&, int lane) override {
    return lane == 0 ? static_cast<platform::WordReader*>(&main) : &plain;
  }
  ScriptedReader main, plain;
};

// A picture with one dark stroke, so that preparing it finds something to read.
std::vector<uint8_t> picture(int32_t w, int32_t h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 230);
  for (int32_t y = 40; y < 52; ++y)
    for (int32_t x = 20; x < 120; x += 3)
      for (int c = 0; c < 3; ++c) px[(static_cast<size_t>(y) * w + x) * 4 + c] = 20;
  return px;
}

// The engine's reading of `picture(200, 100)` in English, as the screen is read.
Result<platform::EngineResult> read_picture(platform::OcrEngine& engine) {
  auto px = picture(200, 100);
  return engine.recognize(platform::BitmapView{px.data(), 200, 100}, std::string("en"), platform::Readers::Screen);
}

TEST(ManyLookReading, AWindowReadPoorlyAsOneBlockIsReadAgainAsAPage) {
  const std::vector<SeenLine> speech{row({"It", "has", "been", "months,", "and", "we", "hide."}, 40, 52, 94),
                                     row({"The", "forests", "are", "old."}, 58, 70, 93)};
  auto scripted = std::make_unique<ScriptedRecognizer>([&](const PictureView& p) {
    // As one block, the portrait beside the text scrambles every line.
    return p.one_block ? std::vector<SeenLine>{row({"sue", "eR", "ee"}, 40, 52, 43), row({"EE", "IS"}, 58, 70, 41)}
                       : speech;
  });
  ScriptedRecognizer& rec = *scripted;
  auto engine = make_judging_engine(std::move(scripted));
  auto r = read_picture(*engine);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->text, "It has been months, and we hide.\nThe forests are old.");
  EXPECT_EQ(rec.main.pages + rec.plain.pages, 1);
}

TEST(ManyLookReading, TextReadSurelyAsOneBlockIsNotReadAgain) {
  auto scripted = std::make_unique<ScriptedRecognizer>([](const PictureView&) {
    return std::vector<SeenLine>{row({"Who", "goes", "there?"}, 40, 52, 95)};
  });
  ScriptedRecognizer& rec = *scripted;
  auto engine = make_judging_engine(std::move(scripted));
  auto r = read_picture(*engine);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->text, "Who goes there?");
  EXPECT_EQ(rec.main.pages + rec.plain.pages, 0);
}

TEST(ManyLookReading, APlainReadingThrownAwayIsNotLookedAtTheOtherWayRound) {
  // The prepared picture is read beyond doubt while the plain reading is still going on; the
  // plain one then comes back as unsure scraps, which would send it the other way round.
  auto scripted = std::make_unique<ScriptedRecognizer>([](const PictureView& p) {
    // The prepared picture is brought to the recognizer's size: its line lies over the strokes.
    if (p.bytes_per_pixel == 1)
      return std::vector<SeenLine>{row({"Who", "goes", "there?"}, p.height * 3 / 10, p.height * 6 / 10, 95)};
    return std::vector<SeenLine>{row({"mm"}, 40, 52, 10)};
  });
  ScriptedRecognizer& rec = *scripted;
  rec.plain.until_stopped = true;
  auto engine = make_judging_engine(std::move(scripted));
  auto r = read_picture(*engine);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->text, "Who goes there?");
  EXPECT_EQ(rec.plain.blocks, 1);
}

TEST(ManyLookReading, TheRecognizersErrorsAreTheAnswersErrors) {
  class Refusing : public ScriptedRecognizer {
   public:
    Refusing() : ScriptedRecognizer([](const PictureView&) { return std::vector<SeenLine>{}; }) {}
    Result<void> serves(const std::optional<std::string>& tag) override {
      if (tag && *tag == "fr") return err("engine: no recognizer exists for 'fr'");
      return {};
    }
    Result<platform::WordReader*> reader(const std::optional<std::string>&, int) override {
      return err("engine: the recognizer library libtesseract.so.5 has no TessBaseAPIRecognize");
    }
  };
  auto engine = make_judging_engine(std::make_unique<Refusing>());
  auto px = picture(200, 100);
  const platform::BitmapView view{px.data(), 200, 100};
  EXPECT_EQ(engine->recognize(view, std::string("fr"), platform::Readers::Screen).error(),
            "engine: no recognizer exists for 'fr'");
  EXPECT_EQ(engine->recognize(platform::BitmapView{}, std::string("en"), platform::Readers::Screen).error(),
            "recognize: empty bitmap");
  EXPECT_EQ(engine->recognize(view, std::string("en"), platform::Readers::Screen).error(),
            "engine: the recognizer library libtesseract.so.5 has no TessBaseAPIRecognize");
}

TEST(ManyLookReading, ARowReadAgainAloneIsReadOnlyTheWayRoundTheWholeWasReadSurely) {
  // The whole picture: a line read fairly surely above the strokes, which are left unread, so
  // that their rows are read again alone. Alone they are read unsurely, which before sent the
  // prepared reading of that row the other way round too, for nothing.
  auto scripted = std::make_unique<ScriptedRecognizer>([](const PictureView& p) {
    if (p.height >= 100) return std::vector<SeenLine>{row({"Who", "goes", "there?"}, 0, 8, 75)};
    return std::vector<SeenLine>{row({"mm"}, 2, 8, 30)};
  });
  ScriptedRecognizer& rec = *scripted;
  auto engine = make_judging_engine(std::move(scripted));
  auto r = read_picture(*engine);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->text, "Who goes there?");
  // The prepared readings: the whole picture once, its unread row once.
  EXPECT_EQ(rec.main.blocks, 2);
}

TEST(ManyLookReading, ALatinTitleOverKoreanTextIsReadByTheLatinModel) {
  // Strokes in Latin letters above a line of Korean (rows 40 to 52): the Korean model reads
  // the speech and leaves the strokes out; the Latin one reads them as "Civilian". A title
  // (rows 12 to 22) is read so; strokes cut by the picture's top edge (rows 0 to 8) are the
  // scenery a region marked with room to spare takes in, and no model is asked about them.
  auto picture_with = [](int32_t top, int32_t bottom) {
    std::vector<uint8_t> px = picture(200, 100);
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = 20; x < 90; x += 3)
        for (int c = 0; c < 3; ++c) px[(static_cast<size_t>(y) * 200 + x) * 4 + c] = 20;
    return px;
  };
  // Boxes as a share of the picture's height: the readers are given it at several scales.
  auto at = [](const PictureView& p, int32_t row) { return row * p.height / 100; };
  auto korean = [&](const PictureView& p) {
    if (p.height < 90) return std::vector<SeenLine>{};
    return std::vector<SeenLine>{row({"\"성운에", "귀신이", "있다고", "들었어!\""}, at(p, 40), at(p, 52), 92)};
  };
  std::atomic<int> latin_reads = 0;
  auto latin = [&](const PictureView& p) {
    if (p.height >= 90) return std::vector<SeenLine>{};
    ++latin_reads;
    return std::vector<SeenLine>{row({"Civilian"}, at(p, 30), at(p, 70), 93)};
  };
  class TwoScripts : public platform::WordRecognizer {
   public:
    TwoScripts(ScriptedReader::Script own, ScriptedReader::Script latin, bool latin_installed)
        : main(own, "ko"), plain(own, "ko"), latin_main(latin), latin_plain(latin), installed(latin_installed) {}
    Result<std::vector<std::string>> recognizer_languages() override { return std::vector<std::string>{"ko"}; }
    Result<void> serves(const std::optional<std::string>&) override { return {}; }
    Result<platform::WordReader*> reader(const std::optional<std::string>& tag, int lane) override {
      if (tag && *tag == "en") {
        if (!installed) return err("engine: the recognizer for 'en' (eng) is not installed");
        return lane == 0 ? &latin_main : &latin_plain;
      }
      return lane == 0 ? &main : &plain;
    }
    ScriptedReader main, plain, latin_main, latin_plain;
    bool installed;
  };
  const std::string speech = "\"성운에 귀신이 있다고 들었어!\"";
  struct Case {
    const char* what;
    int32_t top, bottom;
    bool installed;
    std::string expected;
    bool latin_asked;
  };
  const Case cases[] = {
      {"a title, with a Latin model", 12, 22, true, "Civilian\n" + speech, true},
      {"a title, without a Latin model", 12, 22, false, speech, false},
      {"strokes cut by the top edge", 0, 8, true, speech, false},
  };
  for (const Case& c : cases) {
    latin_reads = 0;
    std::vector<uint8_t> px = picture_with(c.top, c.bottom);
    auto engine = make_judging_engine(std::make_unique<TwoScripts>(korean, latin, c.installed));
    auto r = engine->recognize(platform::BitmapView{px.data(), 200, 100}, std::string("ko"), platform::Readers::Screen);
    ASSERT_TRUE(r) << c.what << ": " << r.error();
    EXPECT_EQ(r->text, c.expected) << c.what;
    EXPECT_EQ(latin_reads > 0, c.latin_asked) << c.what;
  }
}

}  // namespace
}  // namespace orlu
