#include "platform/tesseract/tesseract_engine.hpp"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cctype>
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

    Slot& slot = slot_for(model);
    std::lock_guard lock(slot.mu);
    if (!slot.ready) {
      // A failed load is tried again next time: the model may be installed meanwhile.
      if (slot.api.Init(dir_.c_str(), model.c_str(), tesseract::OEM_LSTM_ONLY) != 0)
        return err("engine: cannot load the " + model + " recognizer from " + dir_.string());
      // CJK text has no spaces between its words; keep only those that are in the picture.
      slot.api.SetVariable("preserve_interword_spaces", "1");
      slot.api.SetVariable("debug_file", "/dev/null");
      slot.ready = true;
    }
    return read(slot.api, bitmap);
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

  static Result<EngineResult> read(tesseract::TessBaseAPI& api, const BitmapView& bitmap) {
    // Grey is all the recogniser looks at; the weights are those of the frame hash.
    const size_t w = static_cast<size_t>(bitmap.width), h = static_cast<size_t>(bitmap.height);
    std::vector<unsigned char> grey(w * h);
    for (size_t i = 0; i < w * h; ++i) {
      const uint8_t* p = bitmap.bgra + i * 4;
      grey[i] = static_cast<unsigned char>((19u * p[0] + 183u * p[1] + 54u * p[2]) >> 8);
    }
    api.SetImage(grey.data(), bitmap.width, bitmap.height, 1, bitmap.width);
    api.SetSourceResolution(96);
    if (api.Recognize(nullptr) != 0) {
      api.Clear();
      return err("recognize: the recogniser failed on a " + std::to_string(w) + "x" + std::to_string(h) + " bitmap");
    }
    EngineResult out;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it && !it->Empty(tesseract::RIL_WORD)) {
      do {
        if (it->Empty(tesseract::RIL_WORD)) continue;
        if (out.lines.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE))
          out.lines.push_back(EngineLine{take_text(it->GetUTF8Text(tesseract::RIL_TEXTLINE)), {}});
        EngineWord word;
        word.text = take_text(it->GetUTF8Text(tesseract::RIL_WORD));
        int l = 0, t = 0, r = 0, b = 0;
        if (it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b))
          word.box = EngineBox{static_cast<float>(l), static_cast<float>(t), static_cast<float>(r - l),
                               static_cast<float>(b - t)};
        out.lines.back().words.push_back(std::move(word));
      } while (it->Next(tesseract::RIL_WORD));
    }
    it.reset();
    api.Clear();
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
  // Tesseract's OpenMP threads only slow down the short recognitions of screen text.
  setenv("OMP_THREAD_LIMIT", "1", 0);
  return std::make_unique<TesseractEngine>(std::move(data_dir));
}

}  // namespace orlu::platform
