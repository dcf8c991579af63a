#include <dirent.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>

#include "ocr/ocr.hpp"
#include "ocr/reading.hpp"
#include "platform/tesseract/tesseract_engine.hpp"
#include "support/test_app.hpp"

extern char** environ;

namespace orlu {
namespace {

TEST(TesseractTags, LanguageTagsNameTheirModels) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"en", "eng"},
      {"en-US", "eng"},
      {"EN-gb", "eng"},
      {"ja", "jpn"},
      {"ja-JP", "jpn"},
      {"ko", "kor"},
      {"ko-KR", "kor"},
      {"th", "tha"},
      {"zh", "chi_sim"},
      {"zh-Hans", "chi_sim"},
      {"zh-Hans-CN", "chi_sim"},
      {"zh-CN", "chi_sim"},
      {"zh-Hant", "chi_tra"},
      {"zh-Hant-TW", "chi_tra"},
      {"zh-TW", "chi_tra"},
      {"zh-HK", "chi_tra"},
      {"fr", std::nullopt},
      {"", std::nullopt},
      {"eng", std::nullopt},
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
    return engine->recognize(platform::BitmapView{white.data(), 64, 32}, tag, platform::Readers::Screen);
  }
  test::TempDir dir;
  std::unique_ptr<platform::OcrEngine> engine =
      orlu::make_judging_engine(orlu::platform::make_tesseract_recognizer(dir.path()));
};

TEST_F(TesseractEngineTest, InstalledModelsAreListedAsTagsInAFixedOrder) {
  EXPECT_EQ(engine->recognizer_languages().value(), std::vector<std::string>{});
  for (const char* m : {"tha", "osd", "jpn", "eng", "chi_tra", "fra"}) add_model(m);
  EXPECT_EQ(engine->recognizer_languages().value(), (std::vector<std::string>{"en-US", "ja", "zh-Hant-TW", "th"}));
  auto missing = orlu::make_judging_engine(orlu::platform::make_tesseract_recognizer(dir.path() / "nowhere"));
  EXPECT_FALSE(missing->recognizer_languages());
}

TEST_F(TesseractEngineTest, TagsThatCannotBeServedSayWhichStepFailed) {
  add_model("eng", "garbage instead of a model");
  struct Case {
    std::optional<std::string> tag;
    const char* prefix;
  } cases[] = {
      {"ja_JP", "lang: "}, {"", "lang: "},     {"e n", "lang: "},     {"toolongsubtag", "lang: "},
      {"fr", "engine: "},  {"ja", "engine: "}, {"en-US", "engine: "},  // a model that does not load
  };
  for (const auto& k : cases) {
    auto r = read(k.tag);
    ASSERT_FALSE(r) << *k.tag;
    EXPECT_EQ(r.error().rfind(k.prefix, 0), 0u) << *k.tag << ": " << r.error();
  }
  // Asked again, the broken model fails the same way rather than crashing.
  EXPECT_EQ(read("en").error().rfind("engine: ", 0), 0u);
}

// The installed English model, where the system keeps its models.
std::optional<std::filesystem::path> system_model(const char* name) {
  for (const char* d : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
                        "/usr/share/tessdata", "/usr/local/share/tessdata"}) {
    std::filesystem::path p = std::filesystem::path(d) / (std::string(name) + ".traineddata");
    if (std::filesystem::is_regular_file(p)) return p;
  }
  return std::nullopt;
}

// How often the file was opened since the last call, by the kernel's count.
struct OpenCounter {
  explicit OpenCounter(const std::filesystem::path& file) : fd(inotify_init1(IN_NONBLOCK)) {
    inotify_add_watch(fd, file.c_str(), IN_OPEN);
  }
  ~OpenCounter() { close(fd); }
  int take() {
    int n = 0;
    alignas(inotify_event) char buf[4096];
    for (ssize_t got; (got = ::read(fd, buf, sizeof buf)) > 0;)
      for (char* p = buf; p < buf + got; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
        n += (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) != 0;
    return n;
  }
  int fd;
};

// A damaged model fails every reading with the same error, but is not loaded again for each
// one (realtime reads several frames a second); once the file is replaced, it is.
TEST_F(TesseractEngineTest, AModelThatFailedToLoadIsTriedAgainOnlyWhenItsFileChanges) {
  auto good = system_model("eng");
  if (!good) GTEST_SKIP() << "no English model";
  add_model("eng", std::string(4096, 'x'));
  const auto file = dir.path() / "eng.traineddata";
  OpenCounter opens(file);
  auto img = decode_image_file((std::filesystem::path(__FILE__).parent_path() / "data" / "dialogue-en.png").string());
  ASSERT_TRUE(img) << img.error();
  const std::string failure = "engine: cannot load the eng recognizer from " + dir.path().string();
  for (int i = 0; i < 4; ++i) {
    auto r = i % 2 ? read("en") : engine->recognize(img->view(), std::string("en"), platform::Readers::Screen);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), failure);
  }
  EXPECT_GE(opens.take(), 1);
  EXPECT_FALSE(engine->recognize(img->view(), std::string("en"), platform::Readers::Screen));
  EXPECT_EQ(opens.take(), 0) << "the damaged model was loaded again";

  std::filesystem::copy_file(*good, file, std::filesystem::copy_options::overwrite_existing);
  auto r = engine->recognize(img->view(), std::string("en"), platform::Readers::Screen);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->text, "The ancient gate opens only for\nthose who carry the silver key.");
}

TEST(TesseractEngine, ReadsAnEmptyPictureAsNoText) {
  auto engine = orlu::make_judging_engine(orlu::platform::make_tesseract_recognizer());
  auto langs = engine->recognizer_languages();
  if (!langs || std::find(langs->begin(), langs->end(), "en-US") == langs->end()) GTEST_SKIP() << "no English model";
  std::vector<uint8_t> white(200 * 50 * 4, 255);
  auto r = engine->recognize(platform::BitmapView{white.data(), 200, 50}, "en", platform::Readers::Screen);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->text, "");
  EXPECT_TRUE(r->lines.empty());
}

const std::filesystem::path kData = ORLU_SCREEN_DATA_DIR;

int thread_count() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// Threads that last: the fewest alive over a moment. A reading's own helper thread, joined as
// it ends, can still be listed for a moment after; a pool of the recognizer's stays.
int lasting_thread_count() {
  int least = thread_count();
  for (int i = 0; i < 30 && least > 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    least = std::min(least, thread_count());
  }
  return least;
}

bool has_models(platform::OcrEngine& engine, std::initializer_list<const char*> tags) {
  auto langs = engine.recognizer_languages();
  if (!langs) return false;
  for (const char* t : tags)
    if (std::find(langs->begin(), langs->end(), t) == langs->end()) return false;
  return true;
}

// A file and the game's window in one language are read at the same time, each by
// recognizers of its own, and each as well as the other.
TEST(TesseractEngine, TheScreensAndTheFilesRecognizersReadOneLanguageAtOnce) {
  auto engine = orlu::make_judging_engine(orlu::platform::make_tesseract_recognizer());
  if (!has_models(*engine, {"en-US"})) GTEST_SKIP() << "no English model";
  auto img = decode_image_file((kData / "dialogue-en.png").string());
  ASSERT_TRUE(img) << img.error();
  auto file = std::async(std::launch::async,
                         [&] { return engine->recognize(img->view(), std::string("en"), platform::Readers::Files); });
  auto screen = engine->recognize(img->view(), std::string("en"), platform::Readers::Screen);
  auto from_file = file.get();
  for (const auto* r : {&screen, &from_file}) {
    ASSERT_TRUE(*r) << r->error();
    EXPECT_EQ((*r)->text, "The ancient gate opens only for\nthose who carry the silver key.");
  }
}

// Pictures of the kinds a player marks: small HUD text that has to be enlarged, light text
// with a soft shadow over a scene, a menu on a translucent window, a game's translucent
// dialogue box over a green sprite with the speaker's name above the line in a light accent
// colour (the name kept as a line of its own, the sprite not read as text). Their boxes
// must come back in the pixels of the picture as given, whatever scaling happened on the way.
TEST(TesseractReading, GameTextIsReadWhateverItIsWrittenOn) {
  auto engine = orlu::make_judging_engine(orlu::platform::make_tesseract_recognizer());
  if (!has_models(*engine, {"en-US", "ja", "ko", "zh-Hans-CN", "zh-Hant-TW"}))
    GTEST_SKIP() << "not every model is installed";
  struct Case {
    const char* file;
    const char* lang;
    const char* text;
    bool fills = true;  // the text covers a good part of the picture
  } cases[] = {
      {"dialogue-en.png", "en", "The ancient gate opens only for\nthose who carry the silver key."},
      {"hud-en.png", "en", "Lv. 61\nMP 940/950\nGold 195,343"},
      {"hud-ja.png", "ja", "地下9階"},
      {"subtitle-shadow-ko.png", "ko", "축제는 내일부터니까 늦지 마!\n그놈들이 우리에게 한 짓은 절대 용서 못 해."},
      {"menu-zh-hant.png", "zh-Hant", "地圖\n成就\n狀態"},
      {"frame-name-ja.png", "ja", "シルビー\nもちろんよ!", false},
      {"frame-name-ko.png", "ko", "실비\n좋아!", false},
      // Lines a reading that is otherwise sure of itself leaves out: the entry on the menu's
      // highlight bar, a short line under the speaker's name.
      {"menu-highlighted-zh-hans.png", "zh-Hans", "制作人员\n保存游戏\n技能\n新游戏\n合成\n任务日志"},
      {"frame-short-line-zh-hans.png", "zh-Hans", "我\n那个……你愿意……", false},
      // A capital I standing alone, which the recognizer reads as a bar.
      {"frame-narration-en.png", "en", "But recently... I've felt that I want something more.", false},
      // A short line in larger type between the speaker's name and the game's buttons, which
      // readings of the whole box leave out.
      {"box-short-line-en.png", "en", "Aoi\nUgh\nBack History Skip Auto Save Q.Save Q.Load Prefs"},
  };
  for (const auto& k : cases) {
    auto img = decode_image_file((kData / k.file).string());
    ASSERT_TRUE(img) << k.file << ": " << img.error();
    auto r = engine->recognize(img->view(), std::string(k.lang), platform::Readers::Screen);
    ASSERT_TRUE(r) << k.file << ": " << r.error();
    EXPECT_EQ(r->text, k.text) << k.file;
    float left = 1e9f, top = 1e9f, right = -1, bottom = -1;
    for (const auto& line : r->lines)
      for (const auto& w : line.words) {
        EXPECT_TRUE(w.box.x >= 0 && w.box.y >= 0 && w.box.width > 0 && w.box.height > 0 &&
                    w.box.x + w.box.width <= static_cast<float>(img->width) &&
                    w.box.y + w.box.height <= static_cast<float>(img->height))
            << k.file << ": " << w.text << " at " << w.box.x << "," << w.box.y << " " << w.box.width << "x"
            << w.box.height;
        left = std::min(left, w.box.x), top = std::min(top, w.box.y);
        right = std::max(right, w.box.x + w.box.width), bottom = std::max(bottom, w.box.y + w.box.height);
      }
    if (!k.fills) continue;
    // The words together cover the text, a good part of each picture.
    EXPECT_GT(right - left, 0.15f * static_cast<float>(img->width)) << k.file;
    EXPECT_GT(bottom - top, 0.15f * static_cast<float>(img->height)) << k.file;
  }
}

// The code points of a UTF-8 text, each as its bytes packed into one number.
std::vector<uint32_t> code_points(const std::string& s) {
  std::vector<uint32_t> out;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80)
      out.push_back(c);
    else if (!out.empty())
      out.back() = (out.back() << 8) | c;
  return out;
}

// Edits (insertions, deletions, replacements of code points) between two UTF-8 texts.
size_t edits(const std::string& a, const std::string& b) {
  auto x = code_points(a), y = code_points(b);
  std::vector<size_t> prev(y.size() + 1), cur(y.size() + 1);
  for (size_t j = 0; j <= y.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= x.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= y.size(); ++j)
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1)});
    std::swap(prev, cur);
  }
  return prev[y.size()];
}

// Frames of a real game's translucent dialogue box, where preparing the picture reads the
// text in scraps (a line over scenery lines, cut into pieces and repeated) or takes a
// one-character name and the sprite's edge below it for one word: each line of the text is
// still read, nearly whole, in its own line.
TEST(TesseractReading, GameFramesAreReadWholeWherePreparingThemScramblesThem) {
  auto engine = orlu::make_judging_engine(orlu::platform::make_tesseract_recognizer());
  if (!has_models(*engine, {"ko"})) GTEST_SKIP() << "no Korean model";
  struct Case {
    const char* file;
    std::vector<std::string> lines;
  } cases[] = {
      {"frame-narration-ko.png",
       {"발걸음과 짐을 챙기는 소리만이 뒤섞여 들려올 때 비로소 나는 강의가 끝났음을 알았", "다."}},
      {"frame-short-name-ko.png", {"나", "괜찮았어..."}},
  };
  for (const auto& k : cases) {
    auto img = decode_image_file((kData / k.file).string());
    ASSERT_TRUE(img) << k.file << ": " << img.error();
    auto r = engine->recognize(img->view(), std::string("ko"), platform::Readers::Screen);
    ASSERT_TRUE(r) << k.file << ": " << r.error();
    ASSERT_EQ(r->lines.size(), k.lines.size()) << k.file << ": " << r->text;
    for (size_t i = 0; i < k.lines.size(); ++i) {
      // An ellipsis may be read as one character or as three dots.
      std::string read = r->lines[i].text;
      for (size_t at; (at = read.find("…")) != std::string::npos;) read.replace(at, std::strlen("…"), "...");
      // A tenth of the line's characters misread at most, and at least one.
      EXPECT_LE(edits(read, k.lines[i]), std::max<size_t>(1, code_points(k.lines[i]).size() / 10))
          << k.file << ": " << r->lines[i].text;
    }
  }
}

// A speaker's name, a short line in larger type and the game's button row: strokes cut apart
// between the lines are not a line of their own.
TEST(TesseractReading, StrokesBetweenLinesAreNoLine) {
  auto engine = orlu::make_judging_engine(orlu::platform::make_tesseract_recognizer());
  if (!has_models(*engine, {"ja"})) GTEST_SKIP() << "no Japanese model";
  auto img = decode_image_file((kData / "box-short-line-ja.png").string());
  ASSERT_TRUE(img) << img.error();
  auto r = engine->recognize(img->view(), std::string("ja"), platform::Readers::Screen);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->lines.size(), 3u) << r->text;
  EXPECT_EQ(r->lines[0].text, "レン");
  // Prepared at the scale of the small buttons it is read with a glyph doubled (行こつう);
  // read again alone, at its own size, it is read as drawn.
  EXPECT_EQ(r->lines[1].text, "行こう") << r->text;
  EXPECT_NE(r->lines[2].text.find("セーブ"), std::string::npos) << r->text;
}

// The OpenMP runtime reads its environment when it loads, so the process that measures must
// start without any of it; the parent test starts this one that way.
constexpr const char* kProbe = "ORLU_THREAD_PROBE";

TEST(TesseractThreadsProbe, RecognitionUnderFullLoadKeepsToItsThread) {
  if (!std::getenv(kProbe)) GTEST_SKIP() << "runs inside RecognitionUnderFullLoad";
  ASSERT_EQ(std::getenv("OMP_THREAD_LIMIT"), nullptr);
  ASSERT_EQ(std::getenv("OMP_NUM_THREADS"), nullptr);
  auto engine = orlu::make_judging_engine(orlu::platform::make_tesseract_recognizer());
  auto langs = engine->recognizer_languages();
  if (!langs || std::find(langs->begin(), langs->end(), "en-US") == langs->end()) GTEST_SKIP() << "no English model";
  auto img = decode_image_file((kData / "dialogue-en.png").string());
  ASSERT_TRUE(img) << img.error();
  platform::BitmapView view{img->bgra.data(), img->width, img->height};
  auto read_ms = [&] {
    auto t0 = std::chrono::steady_clock::now();
    auto r = engine->recognize(view, std::string("en"), platform::Readers::Screen);
    if (!r) {
      ADD_FAILURE() << r.error();
    } else {
      EXPECT_NE(r->text.find("silver key"), std::string::npos) << r->text;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  read_ms();  // loads the model
  // Idle and loaded readings alternate, so that what else the machine does meanwhile weighs
  // on both alike.
  const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  std::vector<double> idle, loaded;
  const int before = lasting_thread_count();
  for (int round = 0; round < 3; ++round) {
    idle.push_back(read_ms());
    EXPECT_EQ(lasting_thread_count(), before) << "the recognizer keeps threads of its own";
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (unsigned i = 0; i < cores; ++i)
      busy.emplace_back([&] {
        volatile uint64_t spin = 0;
        while (!stop.load(std::memory_order_relaxed)) spin = spin + 1;
      });
    loaded.push_back(read_ms());
    stop = true;
    for (auto& t : busy) t.join();
  }
  std::sort(idle.begin(), idle.end());
  std::sort(loaded.begin(), loaded.end());
  // With the recognizer's own threads fighting the busy ones a reading took hundreds of times
  // its idle time; a machine that other jobs keep loaded stretches a sound one a few times.
  EXPECT_LE(loaded[1], 10 * idle[1] + 500) << "idle " << idle[1] << " ms, loaded " << loaded[1] << " ms";
}

TEST(TesseractThreads, RecognitionUnderFullLoad) {
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "OMP_", 4) != 0 && std::strncmp(*e, "GOMP_", 5) != 0) vars.push_back(*e);
  vars.push_back(std::string(kProbe) + "=1");
  std::vector<char*> env;
  for (auto& v : vars) env.push_back(v.data());
  env.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=TesseractThreadsProbe.*";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, env.data()), 0);
  // Idle, the probe takes a few seconds; with recognizer threads fighting the busy ones for
  // the cores it takes many minutes.
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "recognition under load did not finish within two minutes";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the probe failed; its output is above";
}

}  // namespace
}  // namespace orlu
