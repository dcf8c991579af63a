#include "platform/tesseract/tesseract_engine.hpp"

#include "platform/tesseract/page.hpp"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "util/text.hpp"

namespace orlu::platform {

namespace {

namespace fs = std::filesystem;

// Installed models reported as the tags the pages know, in this order.
struct Model {
  const char* tesseract;
  const char* tag;
};
constexpr Model kModels[] = {{"eng", "en-US"},       {"jpn", "ja"},         {"kor", "ko"},
                             {"chi_sim", "zh-Hans-CN"}, {"chi_tra", "zh-Hant-TW"}, {"tha", "th"}};

std::vector<std::string> subtags(const std::string& tag) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : tag) {
    if (c == '-' || c == '_') {
      parts.push_back(text::ascii_lower(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(text::ascii_lower(cur));
  return parts;
}

// Letters, digits and hyphens in subtags of 1 to 8, the first of letters only.
bool well_formed_tag(const std::string& tag) {
  auto parts = subtags(tag);
  if (tag.find('_') != std::string::npos) return false;
  for (size_t i = 0; i < parts.size(); ++i) {
    const auto& p = parts[i];
    if (p.empty() || p.size() > 8) return false;
    for (char c : p)
      if (!(std::isalpha(static_cast<unsigned char>(c)) || (i > 0 && std::isdigit(static_cast<unsigned char>(c)))))
        return false;
  }
  return true;
}

fs::path default_data_dir() {
  if (const char* p = std::getenv("TESSDATA_PREFIX"); p && *p) return p;
  for (const char* d : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
                        "/usr/share/tessdata", "/usr/local/share/tessdata"}) {
    std::error_code ec;
    if (fs::is_directory(d, ec)) return d;
  }
  return "/usr/share/tesseract-ocr/5/tessdata";
}

// The tags of the user's own languages, from the locale settings, most preferred first.
std::vector<std::string> user_profile_tags() {
  std::vector<std::string> out;
  auto add = [&](std::string v) {
    v = v.substr(0, v.find_first_of(".@"));
    if (v.empty() || v == "C" || v == "POSIX") return;
    std::replace(v.begin(), v.end(), '_', '-');
    out.push_back(v);
  };
  if (const char* l = std::getenv("LANGUAGE"); l && *l) {
    std::string s = l;
    for (size_t start = 0; start <= s.size();) {
      size_t end = s.find(':', start);
      if (end == std::string::npos) end = s.size();
      add(s.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(var); v && *v) add(v);
  return out;
}

// Tesseract's OpenMP teams only slow down the short recognitions of screen text, and on a
// machine whose cores are busy (a game runs beside us) their spinning workers make one
// recognition take minutes. OMP_THREAD_LIMIT cannot help from inside the process: the
// runtime reads it when the library loads. The team sizes Tesseract asks for in its
// parallel regions override omp_set_num_threads, but no region becomes active while the
// calling thread allows no active levels. That setting belongs to the thread that sets it,
// so every recognizing thread sets it for itself.
void keep_recognition_on_this_thread() { omp_set_max_active_levels(0); }

class TesseractEngine : public OcrEngine {
 public:
  explicit TesseractEngine(fs::path dir) : dir_(dir.empty() ? default_data_dir() : std::move(dir)) {}

  ~TesseractEngine() override {
    for (auto& [name, slot] : slots_) slot->api.End();
  }

  Result<std::vector<std::string>> recognizer_languages() override {
    std::error_code ec;
    if (!fs::is_directory(dir_, ec)) return err("no recognizer folder at " + dir_.string());
    std::vector<std::string> tags;
    for (const auto& m : kModels)
      if (installed(m.tesseract)) tags.push_back(m.tag);
    return tags;
  }

  Result<EngineResult> recognize(const BitmapView& bitmap, const std::optional<std::string>& tag) override {
    std::string model;
    if (tag) {
      if (!well_formed_tag(*tag)) return err("lang: '" + *tag + "' is not a language tag");
      auto m = tesseract_language_for_tag(*tag);
      if (!m) return err("engine: no recognizer exists for '" + *tag + "'");
      if (!installed(*m)) return err("engine: the recognizer for '" + *tag + "' (" + *m + ") is not installed");
      model = *m;
    } else {
      for (const auto& t : user_profile_tags()) {
        auto m = tesseract_language_for_tag(t);
        if (m && installed(*m)) {
          model = *m;
          break;
        }
      }
      // A plain "C" locale says nothing; English is what such a system shows.
      if (model.empty() && installed("eng")) model = "eng";
      if (model.empty()) return err("engine: no recognizer is installed for the user's languages");
    }
    if (!bitmap.bgra || bitmap.width < 1 || bitmap.height < 1) return err("recognize: empty bitmap");

    keep_recognition_on_this_thread();
    Slot& slot = slot_for(model);
    std::lock_guard lock(slot.mu);
    if (!slot.ready) {
      // A failed load is tried again next time: the model may be installed meanwhile.
      if (slot.api.Init(dir_.c_str(), model.c_str(), tesseract::OEM_LSTM_ONLY) != 0)
        return err("engine: cannot load the " + model + " recognizer from " + dir_.string());
      // CJK text has no spaces between its words; keep only those that are in the picture.
      slot.api.SetVariable("preserve_interword_spaces", "1");
      slot.api.SetVariable("debug_file", "/dev/null");
      // The reading path hands over black text on white; looking for inverted lines again
      // only costs time.
      slot.api.SetVariable("tessedit_do_invert", "0");
      // A marked rectangle is one block of text: a box, a menu, a subtitle.
      slot.api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
      slot.ready = true;
    }
    return read(slot.api, bitmap, model);
  }

 private:
  struct Slot {
    std::mutex mu;  // a TessBaseAPI serves one recognition at a time
    tesseract::TessBaseAPI api;
    bool ready = false;
  };

  bool installed(const std::string& model) const {
    std::error_code ec;
    return fs::is_regular_file(dir_ / (model + ".traineddata"), ec);
  }

  Slot& slot_for(const std::string& model) {
    std::lock_guard lock(slots_mu_);
    auto& s = slots_[model];
    if (!s) s = std::make_unique<Slot>();
    return *s;
  }

  static std::string take_text(char* t) {
    if (!t) return {};
    std::string s = t;
    delete[] t;
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  }

  static size_t code_points(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  }

  struct Word {
    std::string text;
    float confidence = 0;  // 0 to 100
    int left = 0, top = 0, right = 0, bottom = 0;  // pixels of the picture read
  };
  struct Line {
    std::string text;
    std::vector<Word> words;
  };
  struct Reading {
    std::vector<Line> lines;
    double confidence = 0;  // of all words, weighted by their characters
    bool failed = false;
  };

  static Reading recognize_once(tesseract::TessBaseAPI& api, const page::Grey& picture) {
    Reading out;
    api.SetImage(picture.px.data(), picture.width, picture.height, 1, picture.width);
    api.SetSourceResolution(96);
    if (api.Recognize(nullptr) != 0) {
      api.Clear();
      out.failed = true;
      return out;
    }
    double weighted = 0;
    size_t chars = 0;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it && !it->Empty(tesseract::RIL_WORD)) {
      do {
        if (it->Empty(tesseract::RIL_WORD)) continue;
        if (out.lines.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE))
          out.lines.push_back(Line{take_text(it->GetUTF8Text(tesseract::RIL_TEXTLINE)), {}});
        Word w;
        w.text = take_text(it->GetUTF8Text(tesseract::RIL_WORD));
        w.confidence = it->Confidence(tesseract::RIL_WORD);
        it->BoundingBox(tesseract::RIL_WORD, &w.left, &w.top, &w.right, &w.bottom);
        size_t n = code_points(w.text);
        weighted += w.confidence * static_cast<double>(n);
        chars += n;
        out.lines.back().words.push_back(std::move(w));
      } while (it->Next(tesseract::RIL_WORD));
    }
    it.reset();
    api.Clear();
    out.confidence = chars ? weighted / static_cast<double>(chars) : 0;
    return out;
  }

  // The text height the recognizer's models read best, in pixels of the characters' dark
  // components: whole characters for CJK, the letters' bodies for alphabets.
  static int target_text_height(const std::string& model) {
    if (model == "jpn" || model.rfind("chi_", 0) == 0) return 38;
    if (model == "kor") return 32;
    return 26;
  }

  static Result<EngineResult> read(tesseract::TessBaseAPI& api, const BitmapView& bitmap, const std::string& model) {
    // Which way round the text is, is not known for sure: the likelier one is read first, and
    // the other only when the recognizer was unsure of the first.
    constexpr double kSure = 85;
    page::Grey grey = page::to_grey(bitmap);
    page::Grey flipped = page::inverted(grey);
    const bool light = page::light_text_likelier(grey);
    const page::Grey* order[2] = {light ? &flipped : &grey, light ? &grey : &flipped};
    Reading best;
    double best_scale = 1;
    bool have = false;
    for (const page::Grey* dark_text : order) {
      page::Prepared prepared = page::prepare(*dark_text, target_text_height(model));
      // No stroke stands out this way round: nothing to read, and none of the recognizer's time.
      if (std::find(prepared.binary.px.begin(), prepared.binary.px.end(), 0) == prepared.binary.px.end()) continue;
      Reading r = recognize_once(api, prepared.binary);
      if (r.failed)
        return err("recognize: the recogniser failed on a " + std::to_string(bitmap.width) + "x" +
                   std::to_string(bitmap.height) + " bitmap");
      if (!have || r.confidence > best.confidence) {
        best = std::move(r);
        best_scale = prepared.scale;
        have = true;
      }
      if (best.confidence >= kSure) break;
    }
    return answer(best, best_scale, bitmap);
  }

  // Lines the recognizer is on average unsure of are what it made of the background; the
  // rest is answered with boxes in the pixels of the bitmap it was given.
  static EngineResult answer(const Reading& reading, double scale, const BitmapView& bitmap) {
    constexpr double kLeastLineConfidence = 50;
    // Whole pixels, widened outwards: a box stays inside the bitmap and around its word.
    auto low = [&](int v, int32_t limit) {
      return static_cast<float>(std::clamp<double>(std::floor(v / scale), 0, limit));
    };
    auto high = [&](int v, int32_t limit) {
      return static_cast<float>(std::clamp<double>(std::ceil(v / scale), 0, limit));
    };
    EngineResult out;
    for (const auto& line : reading.lines) {
      double weighted = 0;
      size_t chars = 0;
      for (const auto& w : line.words) {
        size_t n = code_points(w.text);
        weighted += w.confidence * static_cast<double>(n);
        chars += n;
      }
      if (chars == 0 || weighted / static_cast<double>(chars) < kLeastLineConfidence) continue;
      EngineLine el;
      el.text = line.text;
      for (const auto& w : line.words) {
        float l = low(w.left, bitmap.width), t = low(w.top, bitmap.height);
        float r = high(w.right, bitmap.width), b = high(w.bottom, bitmap.height);
        el.words.push_back(EngineWord{w.text, EngineBox{l, t, r - l, b - t}});
      }
      out.lines.push_back(std::move(el));
    }
    for (const auto& line : out.lines) {
      if (!out.text.empty()) out.text += '\n';
      out.text += line.text;
    }
    return out;
  }

  fs::path dir_;
  std::mutex slots_mu_;
  std::map<std::string, std::unique_ptr<Slot>> slots_;
};

}  // namespace

std::optional<std::string> tesseract_language_for_tag(const std::string& tag) {
  auto parts = subtags(tag);
  const std::string& lang = parts[0];
  if (lang == "en") return "eng";
  if (lang == "ja") return "jpn";
  if (lang == "ko") return "kor";
  if (lang == "th") return "tha";
  if (lang == "zh") {
    // Traditional characters by script, or by the regions that write them.
    for (size_t i = 1; i < parts.size(); ++i)
      if (parts[i] == "hant" || parts[i] == "tw" || parts[i] == "hk" || parts[i] == "mo") return "chi_tra";
    return "chi_sim";
  }
  return std::nullopt;
}

std::unique_ptr<OcrEngine> make_tesseract_engine(fs::path data_dir) {
  return std::make_unique<TesseractEngine>(std::move(data_dir));
}

}  // namespace orlu::platform
