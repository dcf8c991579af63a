#include "platform/tesseract/tesseract_engine.hpp"

#include "platform/tesseract/tesseract_library.hpp"

#include <tesseract/ocrclass.h>

#include <algorithm>
#include <atomic>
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
constexpr Model kModels[] = {{"eng", "en-US"},          {"jpn", "ja"}, {"kor", "ko"}, {"chi_sim", "zh-Hans-CN"},
                             {"chi_tra", "zh-Hant-TW"}, {"tha", "th"}};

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
void keep_recognition_on_this_thread(const TesseractLibrary& tess) {
  if (tess.set_max_active_levels) tess.set_max_active_levels(0);
}

// The library, once recognize() has found that it opens.
const TesseractLibrary& tess() {
  std::string why;
  return *tesseract_library(why);
}

// A model's recognizer in one lane, reading one picture at a time.
class Reader : public WordReader {
 public:
  explicit Reader(std::string tag) : tag_(std::move(tag)) {}
  ~Reader() override {
    if (api) tess().destroy(api);
  }
  const std::string& language() const override { return tag_; }

  std::optional<std::vector<SeenLine>> read(const PictureView& picture, const std::atomic<bool>* stop) override {
    keep_recognition_on_this_thread(tess());
    std::lock_guard lock(mu);
    tesseract::ETEXT_DESC monitor;
    if (stop) {
      monitor.cancel = [](void* flag, int) { return static_cast<const std::atomic<bool>*>(flag)->load(); };
      monitor.cancel_this = const_cast<std::atomic<bool>*>(stop);
    }
    const TesseractLibrary& t = tess();
    t.set_page_seg_mode(api, picture.one_block ? tesseract::PSM_SINGLE_BLOCK : tesseract::PSM_AUTO);
    // Laid out as a page, each block is looked at both ways round, as the recognizer does.
    t.set_variable(api, "tessedit_do_invert", picture.one_block ? "0" : "1");
    return recognize_once(api, picture, stop ? &monitor : nullptr);
  }

  // What a model file was when it last failed to load: a load that failed is not tried again
  // until the file changes (a damaged model would otherwise be reloaded on every realtime
  // frame), and then it is.
  struct FileStamp {
    bool exists = false;
    uintmax_t size = 0;
    fs::file_time_type written{};
    bool operator==(const FileStamp&) const = default;
  };

  std::mutex mu;  // a TessBaseAPI serves one recognition at a time
  TessBaseAPI* api = nullptr;
  bool ready = false;
  std::optional<FileStamp> failed;  // the model file when its load failed

 private:
  static std::string take_text(const TesseractLibrary& lib, char* t) {
    if (!t) return {};
    std::string s = t;
    lib.delete_text(t);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  }

  // A one-channel picture of only black and white, eight pixels a byte with the first one
  // highest and white set, as the recognizer takes binary pictures; empty for any other.
  static std::vector<uint8_t> packed_if_binary(const PictureView& p) {
    if (p.bytes_per_pixel != 1) return {};
    const size_t stride = (static_cast<size_t>(p.width) + 7) / 8;
    std::vector<uint8_t> bits(stride * static_cast<size_t>(p.height));
    for (int32_t y = 0; y < p.height; ++y) {
      const uint8_t* row = p.px + static_cast<size_t>(y) * static_cast<size_t>(p.width);
      uint8_t* out = bits.data() + static_cast<size_t>(y) * stride;
      for (int32_t x = 0; x < p.width; ++x) {
        if (row[x] != 0 && row[x] != 255) return {};
        if (row[x]) out[x / 8] = static_cast<uint8_t>(out[x / 8] | (0x80u >> (x % 8)));
      }
    }
    return bits;
  }

  static std::optional<std::vector<SeenLine>> recognize_once(TessBaseAPI* api, const PictureView& p,
                                                             tesseract::ETEXT_DESC* monitor) {
    std::vector<SeenLine> out;
    const TesseractLibrary& t = tess();
    // A picture already black and white is handed over a bit a pixel: the recognizer then
    // takes it as it is instead of finding a threshold for it, which gives the same strokes
    // at the cost of two passes over every pixel of an enlarged picture.
    if (std::vector<uint8_t> bits = packed_if_binary(p); !bits.empty())
      t.set_image(api, bits.data(), p.width, p.height, 0, (p.width + 7) / 8);
    else
      t.set_image(api, p.px, p.width, p.height, p.bytes_per_pixel, p.width * p.bytes_per_pixel);
    t.set_source_resolution(api, p.resolution);
    if (t.recognize(api, monitor) != 0) {
      t.clear(api);
      return std::nullopt;
    }
    using Iterator = std::unique_ptr<TessResultIterator, decltype(t.iterator_delete)>;
    // An iterator has no word under it once it is past the last one.
    auto has = [&](const TessResultIterator* at, TessPageIteratorLevel level, int* l, int* top, int* r, int* b) {
      return t.bounding_box(t.page_iterator(at), level, l, top, r, b) != 0;
    };
    auto at_beginning_of = [&](const TessResultIterator* at, TessPageIteratorLevel level) {
      return t.is_at_beginning_of(t.page_iterator(at), level) != 0;
    };
    Iterator it(t.get_iterator(api), t.iterator_delete);
    int l = 0, top = 0, r = 0, b = 0;
    if (it && has(it.get(), tesseract::RIL_WORD, &l, &top, &r, &b)) {
      do {
        if (!has(it.get(), tesseract::RIL_WORD, &l, &top, &r, &b)) continue;
        if (out.empty() || at_beginning_of(it.get(), tesseract::RIL_TEXTLINE))
          out.push_back(SeenLine{take_text(t, t.text(it.get(), tesseract::RIL_TEXTLINE)), {}});
        SeenWord w;
        w.text = take_text(t, t.text(it.get(), tesseract::RIL_WORD));
        w.confidence = t.confidence(it.get(), tesseract::RIL_WORD);
        w.least = w.confidence;
        if (Iterator symbol(t.iterator_copy(it.get()), t.iterator_delete); symbol) {
          do w.least = std::min(w.least, t.confidence(symbol.get(), tesseract::RIL_SYMBOL));
          while (t.next(symbol.get(), tesseract::RIL_SYMBOL) && !at_beginning_of(symbol.get(), tesseract::RIL_WORD));
        }
        w.left = l, w.top = top, w.right = r, w.bottom = b;
        out.back().words.push_back(std::move(w));
      } while (t.next(it.get(), tesseract::RIL_WORD));
    }
    it.reset();
    t.clear(api);
    return out;
  }

  std::string tag_;
};

class TesseractRecognizer : public WordRecognizer {
 public:
  explicit TesseractRecognizer(fs::path dir) : dir_(dir.empty() ? default_data_dir() : std::move(dir)) {}

  Result<std::vector<std::string>> recognizer_languages() override {
    std::error_code ec;
    if (!fs::is_directory(dir_, ec)) return err("no recognizer folder at " + dir_.string());
    std::vector<std::string> tags;
    for (const auto& m : kModels)
      if (installed(m.tesseract)) tags.push_back(m.tag);
    return tags;
  }

  Result<void> serves(const std::optional<std::string>& tag) override {
    auto m = model_for(tag);
    if (!m) return err(m.error());
    return {};
  }

  Result<WordReader*> reader(const std::optional<std::string>& tag, int lane) override {
    auto model = model_for(tag);
    if (!model) return err(model.error());
    std::string why;
    const TesseractLibrary* lib = tesseract_library(why);
    if (!lib) return err(why);
    keep_recognition_on_this_thread(*lib);
    Reader& r = slot_for(*model, lane);
    std::lock_guard lock(r.mu);
    if (auto loaded = load(r, *model); !loaded) return err(loaded.error());
    return &r;
  }

 private:
  // The model that serves a tag, installed.
  Result<std::string> model_for(const std::optional<std::string>& tag) const {
    if (tag) {
      if (!well_formed_tag(*tag)) return err("lang: '" + *tag + "' is not a language tag");
      auto m = tesseract_language_for_tag(*tag);
      if (!m) return err("engine: no recognizer exists for '" + *tag + "'");
      if (!installed(*m)) return err("engine: the recognizer for '" + *tag + "' (" + *m + ") is not installed");
      return *m;
    }
    for (const auto& t : user_profile_tags()) {
      auto m = tesseract_language_for_tag(t);
      if (m && installed(*m)) return *m;
    }
    // A plain "C" locale says nothing; English is what such a system shows.
    if (installed("eng")) return std::string("eng");
    return err("engine: no recognizer is installed for the user's languages");
  }

  static std::string tag_of(const std::string& model) {
    for (const auto& m : kModels)
      if (model == m.tesseract) return m.tag;
    return "en-US";
  }

  Reader::FileStamp stamp(const std::string& model) const {
    std::error_code ec;
    Reader::FileStamp st;
    fs::path file = dir_ / (model + ".traineddata");
    st.size = fs::file_size(file, ec);
    if (ec) return st;
    st.written = fs::last_write_time(file, ec);
    st.exists = !ec;
    return st;
  }

  // Called with the slot's lock held.
  Result<void> load(Reader& slot, const std::string& model) {
    if (slot.ready) return {};
    const std::string failure = "engine: cannot load the " + model + " recognizer from " + dir_.string();
    Reader::FileStamp now = stamp(model);
    if (slot.failed && *slot.failed == now) return err(failure);
    const TesseractLibrary& t = tess();
    if (!slot.api) slot.api = t.create();
    if (t.init(slot.api, dir_.c_str(), model.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
      slot.failed = now;
      return err(failure);
    }
    slot.failed.reset();
    // CJK text has no spaces between its words; keep only those that are in the picture.
    t.set_variable(slot.api, "preserve_interword_spaces", "1");
    t.set_variable(slot.api, "debug_file", "/dev/null");
    // Every picture is handed over dark text on light, the likelier way round. The recognizer's
    // own second look at each unsure line inverted read busy scenery twice for nothing: which
    // way round a picture is read is chosen here, on the evidence of the whole reading.
    t.set_variable(slot.api, "tessedit_do_invert", "0");
    // A marked rectangle is one block of text: a box, a menu, a subtitle.
    t.set_page_seg_mode(slot.api, tesseract::PSM_SINGLE_BLOCK);
    slot.ready = true;
    return {};
  }

  bool installed(const std::string& model) const {
    std::error_code ec;
    return fs::is_regular_file(dir_ / (model + ".traineddata"), ec);
  }

  // Each lane is a recognizer of the model of its own, made when first asked for: the plain
  // reading of a picture goes on beside the prepared ones, and files are read beside the
  // screen.
  Reader& slot_for(const std::string& model, int lane) {
    std::lock_guard lock(slots_mu_);
    auto& s = slots_[{model, lane}];
    if (!s) s = std::make_unique<Reader>(tag_of(model));
    return *s;
  }

  fs::path dir_;
  std::mutex slots_mu_;
  std::map<std::pair<std::string, int>, std::unique_ptr<Reader>> slots_;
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

std::unique_ptr<WordRecognizer> make_tesseract_recognizer(fs::path data_dir) {
  return std::make_unique<TesseractRecognizer>(std::move(data_dir));
}

}  // namespace orlu::platform
