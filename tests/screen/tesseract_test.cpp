/*
 * Checks how language tags map to model names, which models the engine lists, and how it words its
 * failures. The fixture ties an engine to a temporary directory and drops in files that are named
 * like models but cannot be loaded, so listing and errors are tested without real models. The last
 * test uses the default engine instead and is skipped when no English model is installed.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/tesseract/tesseract_engine.hpp"
#include "support/test_app.hpp"

namespace orlu {
namespace {

// Case and, outside Chinese, the region do not matter. For Chinese the script or region picks the
// model: TW and HK give the traditional one, a bare "zh" the simplified one. A model name such as
// "eng" is not itself a tag.
TEST(TesseractTags, LanguageTagsNameTheirModels) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"en", "eng"},         {"en-US", "eng"},          {"EN-gb", "eng"},      {"ja", "jpn"},
      {"ja-JP", "jpn"},      {"ko", "kor"},             {"ko-KR", "kor"},      {"th", "tha"},
      {"zh", "chi_sim"},     {"zh-Hans", "chi_sim"},    {"zh-Hans-CN", "chi_sim"}, {"zh-CN", "chi_sim"},
      {"zh-Hant", "chi_tra"}, {"zh-Hant-TW", "chi_tra"}, {"zh-TW", "chi_tra"},  {"zh-HK", "chi_tra"},
      {"fr", std::nullopt},  {"", std::nullopt},        {"eng", std::nullopt},
  };
  for (const auto& [tag, model] : cases) EXPECT_EQ(platform::tesseract_language_for_tag(tag), model) << tag;
}

class TesseractEngineTest : public ::testing::Test {
 protected:
  void add_model(const std::string& name, const std::string& bytes = "not a model") {
    std::ofstream(dir.path() / (name + ".traineddata")) << bytes;
  }
  Result<platform::EngineResult> read(const std::optional<std::string>& tag) {
    std::vector<uint8_t> white(64 * 32 * 4, 255);
    return engine->recognize(platform::BitmapView{white.data(), 64, 32}, tag);
  }
  test::TempDir dir;
  // Must stay below dir: members are initialised in order of declaration, and this one uses the
  // directory's path.
  std::unique_ptr<platform::OcrEngine> engine = platform::make_tesseract_engine(dir.path());
};

// The order does not follow the order in which files were added: tha comes first here but "th" is
// listed last. osd and fra have files but no tag, so they are left out. An empty directory is a
// valid empty list, while a missing one is an error.
TEST_F(TesseractEngineTest, InstalledModelsAreListedAsTagsInAFixedOrder) {
  EXPECT_EQ(engine->recognizer_languages().value(), std::vector<std::string>{});
  for (const char* m : {"tha", "osd", "jpn", "eng", "chi_tra", "fra"}) add_model(m);
  EXPECT_EQ(engine->recognizer_languages().value(), (std::vector<std::string>{"en-US", "ja", "zh-Hant-TW", "th"}));
  auto missing = platform::make_tesseract_engine(dir.path() / "nowhere");
  EXPECT_FALSE(missing->recognizer_languages());
}

// "lang: " marks a malformed tag, such as one with an underscore, a space or a subtag over 8
// characters. "engine: " marks a well-formed tag that has no known model (fr), no file (ja) or a
// file that does not load (en-US).
TEST_F(TesseractEngineTest, TagsThatCannotBeServedSayWhichStepFailed) {
  add_model("eng", "garbage instead of a model");
  struct Case {
    std::optional<std::string> tag;
    const char* prefix;
  } cases[] = {
      {"ja_JP", "lang: "}, {"", "lang: "},        {"e n", "lang: "},         {"toolongsubtag", "lang: "},
      {"fr", "engine: "},  {"ja", "engine: "},    {"en-US", "engine: "},  // a model that does not load
  };
  for (const auto& k : cases) {
    auto r = read(k.tag);
    ASSERT_FALSE(r) << *k.tag;
    // rfind from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(r.error().rfind(k.prefix, 0), 0u) << *k.tag << ": " << r.error();
  }
  // Asked again, the broken model fails the same way rather than crashing.
  EXPECT_EQ(read("en").error().rfind("engine: ", 0), 0u);
}

TEST(TesseractEngine, ReadsAnEmptyPictureAsNoText) {
  auto engine = platform::make_tesseract_engine();
  auto langs = engine->recognizer_languages();
  if (!langs || std::find(langs->begin(), langs->end(), "en-US") == langs->end()) GTEST_SKIP() << "no English model";
  std::vector<uint8_t> white(200 * 50 * 4, 255);
  auto r = engine->recognize(platform::BitmapView{white.data(), 200, 50}, "en");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->text, "");
  EXPECT_TRUE(r->lines.empty());
}

}  // namespace
}  // namespace orlu
