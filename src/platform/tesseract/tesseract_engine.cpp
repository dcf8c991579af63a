#include "platform/tesseract/tesseract_engine.hpp"

#include "platform/tesseract/page.hpp"
#include "platform/tesseract/tesseract_library.hpp"

#include <tesseract/ocrclass.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <string_view>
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
void keep_recognition_on_this_thread(const TesseractLibrary& tess) {
  if (tess.set_max_active_levels) tess.set_max_active_levels(0);
}

// The library, once recognize() has found that it opens.
const TesseractLibrary& tess() {
  std::string why;
  return *tesseract_library(why);
}

class TesseractEngine : public OcrEngine {
 public:
  explicit TesseractEngine(fs::path dir) : dir_(dir.empty() ? default_data_dir() : std::move(dir)) {}

  ~TesseractEngine() override {
    for (auto& [name, slot] : slots_)
      if (slot->api) tess().destroy(slot->api);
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

    std::string why;
    const TesseractLibrary* lib = tesseract_library(why);
    if (!lib) return err(why);
    keep_recognition_on_this_thread(*lib);
    return read(slot_for(model), bitmap, model);
  }

 private:
  // What a model file was when it last failed to load: a load that failed is not tried again
  // until the file changes (a damaged model would otherwise be reloaded on every realtime
  // frame), and then it is.
  struct FileStamp {
    bool exists = false;
    uintmax_t size = 0;
    fs::file_time_type written{};
    bool operator==(const FileStamp&) const = default;
  };

  struct Slot {
    std::mutex mu;  // a TessBaseAPI serves one recognition at a time
    TessBaseAPI* api = nullptr;
    bool ready = false;
    std::optional<FileStamp> failed;  // the model file when its load failed
  };

  FileStamp stamp(const std::string& model) const {
    std::error_code ec;
    FileStamp st;
    fs::path file = dir_ / (model + ".traineddata");
    st.size = fs::file_size(file, ec);
    if (ec) return st;
    st.written = fs::last_write_time(file, ec);
    st.exists = !ec;
    return st;
  }

  // Called with the slot's lock held.
  Result<void> load(Slot& slot, const std::string& model) {
    if (slot.ready) return {};
    const std::string failure = "engine: cannot load the " + model + " recognizer from " + dir_.string();
    FileStamp now = stamp(model);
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

  Slot& slot_for(const std::string& model) {
    std::lock_guard lock(slots_mu_);
    auto& s = slots_[model];
    if (!s) s = std::make_unique<Slot>();
    return *s;
  }

  static std::string take_text(const TesseractLibrary& lib, char* t) {
    if (!t) return {};
    std::string s = t;
    lib.delete_text(t);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  }

  static std::vector<char32_t> code_points(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
      char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
      for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      out.push_back(cp);
      i += static_cast<size_t>(n);
    }
    return out;
  }

  struct Word {
    std::string text;
    float confidence = 0;                 // 0 to 100
    float least = 0;                      // of its characters, 0 to 100
    float left = 0, top = 0, right = 0, bottom = 0;  // pixels of the bitmap given
  };
  struct Line {
    std::string text;
    std::vector<Word> words;
    double score = 0;  // see `weigh`
    int letters = 0;   // characters that are more than punctuation
    int strays = 0;    // characters the language does not write
    float top = 0, bottom = 0;
  };
  struct Rows {
    int top = 0, bottom = 0;  // bottom excluded
  };
  struct Reading {
    std::vector<Line> lines;
    double score = 0;
    double confidence = 0;  // of all words, weighted by their characters
    bool failed = false;
    bool plain = false;  // the recognizer's own reading of the picture as given
  };

  // Reads `picture`, which was scaled by `scale` from the bitmap; boxes come back in the
  // bitmap's pixels, widened outwards to whole pixels and kept inside it.
  static Reading recognize_once(TessBaseAPI* api, const page::Grey& picture, double scale,
                                const BitmapView& bitmap) {
    return recognize_once(api, picture.px.data(), picture.width, picture.height, 1, 96, scale, bitmap);
  }

  static Reading recognize_once(TessBaseAPI* api, const uint8_t* px, int32_t width, int32_t height,
                                int bytes_per_pixel, int resolution, double scale, const BitmapView& bitmap,
                                tesseract::ETEXT_DESC* monitor = nullptr) {
    Reading out;
    const TesseractLibrary& t = tess();
    t.set_image(api, px, width, height, bytes_per_pixel, width * bytes_per_pixel);
    t.set_source_resolution(api, resolution);
    if (t.recognize(api, monitor) != 0) {
      t.clear(api);
      out.failed = true;
      return out;
    }
    auto low = [&](int v, int32_t limit) {
      return static_cast<float>(std::clamp<double>(std::floor(v / scale), 0, limit));
    };
    auto high = [&](int v, int32_t limit) {
      return static_cast<float>(std::clamp<double>(std::ceil(v / scale), 0, limit));
    };
    double weighted = 0;
    size_t chars = 0;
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
        if (out.lines.empty() || at_beginning_of(it.get(), tesseract::RIL_TEXTLINE))
          out.lines.push_back(Line{take_text(t, t.text(it.get(), tesseract::RIL_TEXTLINE)), {}});
        Word w;
        w.text = take_text(t, t.text(it.get(), tesseract::RIL_WORD));
        w.confidence = t.confidence(it.get(), tesseract::RIL_WORD);
        w.least = w.confidence;
        if (Iterator symbol(t.iterator_copy(it.get()), t.iterator_delete); symbol) {
          do w.least = std::min(w.least, t.confidence(symbol.get(), tesseract::RIL_SYMBOL));
          while (t.next(symbol.get(), tesseract::RIL_SYMBOL) && !at_beginning_of(symbol.get(), tesseract::RIL_WORD));
        }
        w.left = low(l, bitmap.width), w.top = low(top, bitmap.height);
        w.right = high(r, bitmap.width), w.bottom = high(b, bitmap.height);
        size_t n = code_points(w.text).size();
        weighted += w.confidence * static_cast<double>(n);
        chars += n;
        out.lines.back().words.push_back(std::move(w));
      } while (t.next(it.get(), tesseract::RIL_WORD));
    }
    it.reset();
    t.clear(api);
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

  Result<EngineResult> read(Slot& slot, const BitmapView& bitmap, const std::string& model) {
    auto reading = reading_of(slot, bitmap, model, true);
    if (!reading) return err(reading.error());
    Reading& out = *reading;
    const Script script = script_of(model);
    if (script == Script::Japanese || script == Script::Chinese)
      for (auto& line : out.lines) line.text = without_mark_margins(line.text);
    if (script == Script::Latin)
      for (auto& line : out.lines) with_bars_as_i(line);
    return answer(out);
  }

  // The key of a model's second recognizer, which reads pictures plainly.
  static constexpr const char* kPlainSlot = "\x01plain";

  // `whole`: the bitmap is the whole picture given, not rows of it read again alone.
  Result<Reading> reading_of(Slot& slot, const BitmapView& bitmap, const std::string& model, bool whole) {
    // Two kinds of reading are weighed on their evidence. The plain one gives the recognizer
    // the picture as it is (only its brightness turned round), to binarize itself: it is never
    // scrambled by the preparation, and keeps lines of any colour and size. The prepared ones
    // find the strokes against what is around them and bring them to the recognizer's size:
    // far better on small, outlined or shadowed text and over busy scenes, but a sprite's
    // edges behind a translucent box can cut strokes apart there.
    // Which way round the text is, is not known for sure: the likelier way is prepared first,
    // and the other only when nothing read so far was sure. The plain reading costs the most
    // of the three; it is stopped and left out where a prepared reading is beyond doubt.
    constexpr double kSure = 85, kFairlySure = 60, kLeastSureScore = 4;
    const page::Grey brightness = page::to_grey(bitmap);
    const bool light = page::light_text_likelier(brightness);
    const Script script = script_of(model);
    std::vector<Reading> readings;
    auto failed = [&] {
      return err("recognize: the recogniser failed on a " + std::to_string(bitmap.width) + "x" +
                 std::to_string(bitmap.height) + " bitmap");
    };
    {
      std::lock_guard lock(slot.mu);
      if (auto loaded = load(slot, model); !loaded) return err(loaded.error());
    }
    // The plain reading is needed on most pictures: it goes on beside the prepared ones, on a
    // recognizer of its own, so that a reading takes as long as the longer of the two, not both.
    // Light text is handed over inverted, dark on light, as the recognizer reads best; the
    // picture is read the other way round only when nothing was read surely this way (light
    // text that the brightness of the whole mistook for dark, a name on a plate of its own).
    Slot& plain_slot = slot_for(model + kPlainSlot);
    // Stopped at the next word once a prepared reading is beyond doubt.
    std::atomic<bool> unneeded{false};
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = [](void* flag, int) { return static_cast<std::atomic<bool>*>(flag)->load(); };
    monitor.cancel_this = &unneeded;
    auto read_plainly = [&]() -> Result<Reading> {
      keep_recognition_on_this_thread(tess());
      std::lock_guard lock(plain_slot.mu);
      if (auto loaded = load(plain_slot, model); !loaded) return err(loaded.error());
      std::vector<uint8_t> rgb(static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height) * 3);
      const uint8_t flip = light ? 255 : 0;
      for (size_t i = 0, n = rgb.size() / 3; i < n; ++i) {
        rgb[i * 3] = bitmap.bgra[i * 4 + 2] ^ flip;
        rgb[i * 3 + 1] = bitmap.bgra[i * 4 + 1] ^ flip;
        rgb[i * 3 + 2] = bitmap.bgra[i * 4] ^ flip;
      }
      // What a screenshot's resolution is taken as when it names none.
      constexpr int kScreenshotResolution = 70;
      auto once = [&] {
        return recognize_once(plain_slot.api, rgb.data(), bitmap.width, bitmap.height, 3, kScreenshotResolution, 1.0,
                              bitmap, &monitor);
      };
      Reading r = once();
      // Read the wrong way round, a picture comes back as a few unsure scraps.
      constexpr double kNothingSure = 20;
      if (r.failed || r.confidence >= kNothingSure) return r;
      for (auto& v : rgb) v = static_cast<uint8_t>(255 - v);
      Reading other = once();
      return !other.failed && other.confidence > r.confidence ? other : r;
    };
    std::future<Result<Reading>> beside;
    try {
      beside = std::async(std::launch::async, read_plainly);
    } catch (const std::system_error&) {
      // No thread to be had: read plainly after the prepared readings, as needed.
    }
    // Light text is read from the least of the colours, dark text from the greatest.
    page::Grey grey = page::greatest_channel(bitmap);
    page::Grey flipped = page::inverted(page::least_channel(bitmap));
    const page::Grey* order[2] = {light ? &flipped : &grey, light ? &grey : &flipped};
    bool beyond_doubt = false;
    std::optional<page::Prepared> sure_way_round;  // the prepared picture that was read fairly surely
    for (const page::Grey* dark_text : order) {
      // The model is not needed for this, so other readings with it go on meanwhile.
      page::Prepared prepared = page::prepare(*dark_text, target_text_height(model));
      // No stroke stands out this way round: nothing to read, and none of the recognizer's time.
      const bool strokes =
          std::find(prepared.binary.px.begin(), prepared.binary.px.end(), 0) != prepared.binary.px.end();
      if (!strokes) continue;
      std::lock_guard lock(slot.mu);
      Reading r = recognize_once(slot.api, prepared.binary, prepared.scale, bitmap);
      if (r.failed) return failed();
      weigh(r, script);
      readings.push_back(std::move(r));
      // Read the wrong way round, text comes back as a few unsure specks, or as nothing.
      const Reading& last = readings.back();
      if (!last.lines.empty() &&
          (last.confidence >= kSure || (last.confidence >= kFairlySure && last.score >= kLeastSureScore))) {
        beyond_doubt = read_beyond_doubt(last, prepared, brightness);
        sure_way_round = std::move(prepared);
        break;
      }
    }
    unneeded = beyond_doubt;
    if (!beyond_doubt || beside.valid()) {
      auto plainly = beside.valid() ? beside.get() : read_plainly();
      if (!beyond_doubt) {
        if (!plainly) return err(plainly.error());
        Reading& r = *plainly;
        if (r.failed) return failed();
        r.plain = true;
        weigh(r, script);
        readings.push_back(std::move(r));
      }
    }
    // A line of another size between others (a word of the dialogue between its name and the
    // game's buttons) can be left out by every reading of the whole block, the plain one too;
    // read alone (prepared at its own size, and plainly), it is read.
    if (whole && sure_way_round && !beyond_doubt) {
      constexpr size_t kMostBands = 3;
      std::vector<Line> read_so_far;
      for (auto& r : readings)
        for (const Line* l : by_evidence(r)) read_so_far.push_back(*l);
      const page::Prepared& prepared = *sure_way_round;
      auto bands = unread_strokes(read_so_far, prepared);
      if (bands.size() > kMostBands) bands.resize(kMostBands);
      for (const Rows& band : bands) {
        auto r = read_alone(slot, bitmap, model, band.top / prepared.scale, band.bottom / prepared.scale);
        if (!r) return err(r.error());
        // Only lines read surely, and only where nothing was read: scenery read alone is
        // never a line, and it never takes the place of one.
        constexpr double kSureAlone = 70;
        Reading found;
        for (auto& l : r->lines) {
          const bool sure = kept(l) && l.strays == 0 && confidence(l) >= kSureAlone;
          if (sure && std::none_of(read_so_far.begin(), read_so_far.end(), [&](const Line& o) { return overlap(l, o); }))
            found.lines.push_back(std::move(l));
        }
        weigh(found, script);
        readings.push_back(std::move(found));
      }
    }
    Reading out = combined(std::move(readings));
    if (whole) read_unsure_lines_alone(slot, bitmap, model, out);
    return out;
  }

  // The rows from `top` to `bottom` of the bitmap (its pixels), with half their height of
  // margin above and below, read as a picture of their own; lines and words come back in the
  // bitmap's pixels.
  Result<Reading> read_alone(Slot& slot, const BitmapView& bitmap, const std::string& model, double top,
                             double bottom) {
    const double pad = (bottom - top) / 2 + 2;
    const Rows rows{std::max(0, static_cast<int>(top - pad)), std::min(bitmap.height, static_cast<int>(bottom + pad + 1))};
    const BitmapView part{bitmap.bgra + static_cast<size_t>(rows.top) * static_cast<size_t>(bitmap.width) * 4,
                          bitmap.width, rows.bottom - rows.top};
    auto r = reading_of(slot, part, model, false);
    if (!r) return r;
    const auto shift = static_cast<float>(rows.top);
    for (auto& l : r->lines) {
      l.top += shift, l.bottom += shift;
      for (auto& w : l.words) w.top += shift, w.bottom += shift;
    }
    return r;
  }

  // A line read less than surely between others read surely is often one of another size (a
  // short line in large type between a name and the game's small buttons), prepared at the
  // scale that suits the rest and read with its glyphs split or doubled ("行こう" as
  // "行こつう" or "行こつ"). Read alone it is brought to its own size; its reading alone is
  // kept when it is clearly the surer.
  void read_unsure_lines_alone(Slot& slot, const BitmapView& bitmap, const std::string& model, Reading& out) {
    constexpr double kUnsure = 85, kSureRest = 85, kSurer = 10;
    constexpr int kMostLines = 2;
    int tried = 0;
    // Only lines between others: a name above the text or a last line read unsurely is as
    // often cut short alone as read better.
    for (size_t i = 1; i + 1 < out.lines.size(); ++i) {
      Line& line = out.lines[i];
      if (tried == kMostLines) break;
      if (confidence(line) >= kUnsure) continue;
      if (std::none_of(out.lines.begin(), out.lines.end(), [&](const Line& o) { return confidence(o) >= kSureRest; }))
        return;
      ++tried;
      auto alone = read_alone(slot, bitmap, model, line.top, line.bottom);
      if (!alone) continue;  // the reading of the whole picture stands
      Line* best = nullptr;
      for (Line& l : alone->lines) {
        // Read alone, glyphs doubled go; glyphs left out are no better reading.
        const bool whole_line = 4 * characters(l) >= 3 * characters(line);
        if (kept(l) && whole_line && l.strays <= line.strays && overlap(l, line) &&
            (!best || confidence(l) > confidence(*best)))
          best = &l;
      }
      if (best && confidence(*best) >= confidence(line) + kSurer) line = std::move(*best);
    }
  }

  // A prepared reading the plain one would not better: every line it found is text of the
  // language read surely, to the last character (where preparing cut a stroke, the rest of
  // the line is still read surely around it), and every band of strokes in the picture is
  // a line it read (none left out: a short line under a name, a menu's entry).
  static bool read_beyond_doubt(const Reading& r, const page::Prepared& prepared, const page::Grey& brightness) {
    constexpr double kSureLine = 85, kSureCharacter = 80;
    if (r.lines.empty()) return false;
    const bool surely = std::all_of(r.lines.begin(), r.lines.end(), [](const Line& l) {
      return kept(l) && l.strays == 0 && confidence(l) >= kSureLine &&
             std::all_of(l.words.begin(), l.words.end(), [](const Word& w) { return w.least >= kSureCharacter; });
    });
    return surely && all_strokes_read(r, prepared) && all_edges_read(r, brightness);
  }

  // Whether each band of rows of the picture itself with many sharp edges across it lies,
  // for the most part, within lines that were read: text that preparing lost (a menu's
  // entry on its highlight bar) is still sharp there.
  static bool all_edges_read(const Reading& r, const page::Grey& g) {
    constexpr int kSharp = 48;
    const int least_edges = std::max(6, g.width / 40);
    std::vector<bool> rows(static_cast<size_t>(g.height));
    for (int y = 0; y < g.height; ++y) {
      const uint8_t* row = g.px.data() + static_cast<size_t>(y) * static_cast<size_t>(g.width);
      int n = 0;
      for (int x = 1; x < g.width && n < least_edges; ++x) n += std::abs(row[x] - row[x - 1]) >= kSharp;
      rows[static_cast<size_t>(y)] = n >= least_edges;
    }
    return unread_bands(r.lines, rows, 1.0, 4).empty();
  }

  // Whether each band of rows with strokes in the prepared picture lies, for the most part,
  // within lines that were read.
  static bool all_strokes_read(const Reading& r, const page::Prepared& prepared) {
    return unread_strokes(r.lines, prepared).empty();
  }

  // Bands of rows with strokes in the prepared picture, in its rows, that no line read lies
  // over for the most part.
  static std::vector<Rows> unread_strokes(const std::vector<Line>& lines, const page::Prepared& prepared) {
    constexpr int kStrokePixels = 3;  // fewer in a row are grain
    const page::Grey& b = prepared.binary;
    std::vector<bool> rows(static_cast<size_t>(b.height));
    for (int y = 0; y < b.height; ++y) {
      const uint8_t* row = b.px.data() + static_cast<size_t>(y) * static_cast<size_t>(b.width);
      int n = 0;
      for (int x = 0; x < b.width && n < kStrokePixels; ++x) n += row[x] == 0;
      rows[static_cast<size_t>(y)] = n >= kStrokePixels;
    }
    return unread_bands(lines, rows, prepared.scale, std::max(2, static_cast<int>(std::lround(4 * prepared.scale))));
  }

  // The runs of at least `least` marked rows (of a picture `scale` times the bitmap's size)
  // that do not lie mostly within the lines read, in that picture's rows.
  static std::vector<Rows> unread_bands(const std::vector<Line>& lines, const std::vector<bool>& marked, double scale,
                                        int least) {
    constexpr double kMostly = 0.6;
    auto read = [&](int y0, int y1) {
      int rows = 0;
      for (int y = y0; y < y1; ++y) {
        const double at = (y + 0.5) / scale;
        rows += std::any_of(lines.begin(), lines.end(),
                            [&](const Line& l) { return !l.words.empty() && at >= l.top && at <= l.bottom; });
      }
      return rows >= kMostly * (y1 - y0);
    };
    std::vector<Rows> out;
    const int height = static_cast<int>(marked.size());
    for (int y = 0, start = -1; y <= height; ++y) {
      const bool on = y < height && marked[static_cast<size_t>(y)];
      if (on && start < 0) start = y;
      if (!on && start >= 0) {
        if (y - start >= least && !read(start, y)) out.push_back(Rows{start, y});
        start = -1;
      }
    }
    return out;
  }

  // The recognizer reads a capital I standing alone ("I hear", "I'll") as a bar. A bar
  // before a word that goes on in lower case is that I; one at the end of a line or before
  // a capital is more likely a frame's edge beside a menu entry, and stays.
  static void with_bars_as_i(Line& line) {
    auto fix = [](std::string& w, const std::string* next) {
      const bool apostrophe = w.rfind("|'", 0) == 0 || w.rfind("|\u2019", 0) == 0;
      const bool alone = w == "|" && next && !next->empty() && std::islower(static_cast<unsigned char>((*next)[0]));
      if (apostrophe || alone) w.replace(0, 1, "I");
    };
    for (size_t i = 0; i < line.words.size(); ++i)
      fix(line.words[i].text, i + 1 < line.words.size() ? &line.words[i + 1].text : nullptr);
    std::vector<std::string> tokens;  // words and the blanks between them, in order
    for (size_t at = 0; at < line.text.size();) {
      const bool blank = line.text[at] == ' ';
      size_t end = at;
      while (end < line.text.size() && (line.text[end] == ' ') == blank) ++end;
      tokens.push_back(line.text.substr(at, end - at));
      at = end;
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i][0] == ' ') continue;
      const std::string* next = i + 2 < tokens.size() ? &tokens[i + 2] : nullptr;
      fix(tokens[i], next);
    }
    line.text.clear();
    for (const auto& t : tokens) line.text += t;
  }

  // Japanese and Chinese are written without blanks. The recognizer reads a full-width
  // mark (！, ？) as its narrow form and the mark's own margin as a blank beside it; blanks
  // between Latin letters or figures ("HP 120", "第7天 21:36") are the text's own.
  static std::string without_mark_margins(const std::string& text) {
    auto wide = [](char32_t c) { return c >= 0x2E80; };
    auto mark = [](char32_t c) { return c < 0x80 && std::ispunct(static_cast<int>(c)) != 0; };
    std::vector<std::pair<char32_t, std::string>> chars;  // each character and its bytes
    for (size_t i = 0; i < text.size();) {
      size_t n = 1;
      while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
      std::string bytes = text.substr(i, n);
      chars.push_back({code_points(bytes).front(), bytes});
      i += n;
    }
    std::string out;
    for (size_t i = 0; i < chars.size();) {
      if (chars[i].first != U' ') {
        out += chars[i++].second;
        continue;
      }
      size_t end = i;
      while (end < chars.size() && chars[end].first == U' ') ++end;
      const bool inside = i > 0 && end < chars.size();
      const char32_t before = inside ? chars[i - 1].first : 0, after = inside ? chars[end].first : 0;
      const bool margin = inside && ((wide(before) && (wide(after) || mark(after))) || (mark(before) && wide(after)));
      if (!margin)
        for (size_t k = i; k < end; ++k) out += ' ';
      i = end;
    }
    return out;
  }

  // Which characters a language's text is written in, beyond digits and common punctuation.
  enum class Script { Latin, Japanese, Korean, Chinese, Thai };
  static Script script_of(const std::string& model) {
    if (model == "jpn") return Script::Japanese;
    if (model == "kor") return Script::Korean;
    if (model.rfind("chi_", 0) == 0) return Script::Chinese;
    if (model == "tha") return Script::Thai;
    return Script::Latin;
  }

  // Whether a character is one a game's text in that language shows. What the recognizer
  // makes of sprite edges and scenery is mostly not: bars, tildes, at signs, loose jamo,
  // the other CJK scripts.
  static bool plausible(char32_t c, Script script) {
    auto in = [c](char32_t a, char32_t b) { return c >= a && c <= b; };
    if (in('0', '9') || in('A', 'Z') || in('a', 'z')) return true;
    if (c < 0x80) return std::u32string_view(U" .,!?:;'\"()-/%+&*#…[]").find(c) != std::u32string_view::npos;
    if (in(0xFF01, 0xFF5E) || in(0x3000, 0x303F) || in(0x2010, 0x2027) || c == 0x00B7 || c == 0x30FB) return true;
    const bool han = in(0x4E00, 0x9FFF) || in(0x3400, 0x4DBF) || in(0xF900, 0xFAFF);
    const bool kana = in(0x3040, 0x30FF) || in(0x31F0, 0x31FF);
    switch (script) {
      case Script::Japanese: return han || kana;
      case Script::Chinese: return han;
      case Script::Korean: return in(0xAC00, 0xD7A3);
      case Script::Thai: return in(0x0E00, 0x0E7F);
      case Script::Latin: return in(0x00C0, 0x024F) || c == 0x2019 || c == 0x201C || c == 0x201D;
    }
    return false;
  }

  // Punctuation alone (a row of dashes, dots, long vowel marks) is what edges and grain are
  // read as, never a line of text.
  static bool letter(char32_t c) {
    if (c < 0x80) return std::isalnum(static_cast<int>(c)) != 0;
    if (c >= 0xFF01 && c <= 0xFF5E)
      return (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
    return !(c >= 0x3000 && c <= 0x303F) && !(c >= 0x2010 && c <= 0x2027) && c != 0x30FC && c != 0x30FB && c != 0x00B7;
  }

  // A line's evidence: each character the recognizer is sure of and that belongs to the
  // language counts for its confidence, each one that does not counts against it. A clean
  // reading of more text outweighs a clean reading of less, and a scrambled one (unsure,
  // full of stray symbols) outweighs neither.
  static void weigh(Reading& r, Script script) {
    r.score = 0;
    for (auto& line : r.lines) {
      without_stray_ends(line);
      line.score = 0;
      line.top = 1e30f, line.bottom = -1e30f;
      line.letters = line.strays = 0;
      for (const auto& w : line.words) {
        for (char32_t c : code_points(w.text)) {
          const bool fits = plausible(c, script);
          line.score += fits ? w.confidence / 100.0 : -1.0;
          line.letters += fits && letter(c);
          line.strays += !fits;
        }
        line.top = std::min(line.top, w.top), line.bottom = std::max(line.bottom, w.bottom);
      }
    }
    // Lines of one reading that lie over each other are pieces of one line read more than
    // once (the recognizer lost the line and read it in scraps): only the best counts.
    for (const Line* l : by_evidence(r)) r.score += l->score;
  }

  // A sprite's edge or a frame's corner at the far end of a short line (a speaker's name) is
  // read as an unsure word of its own, well away from the line's words, or one far taller
  // than they are (the box's side beside the end of a line, read as a colon); it is not
  // part of the line.
  static void without_stray_ends(Line& line) {
    constexpr float kUnsure = 50, kFarApart = 3, kFarTaller = 3;
    auto height = [](const Word& w) { return w.bottom - w.top; };
    auto stray = [&](size_t i, size_t neighbour) {
      const Word& w = line.words[i];
      if (w.confidence >= kUnsure) return false;
      float h = 0;  // of the rest of the line
      for (size_t j = 0; j < line.words.size(); ++j)
        if (j != i) h = std::max(h, height(line.words[j]));
      const Word& n = line.words[neighbour];
      const float gap = std::max(w.left - n.right, n.left - w.right);
      return gap > kFarApart * std::max(h, height(w)) || height(w) > kFarTaller * h;
    };
    while (line.words.size() > 1 && stray(line.words.size() - 1, line.words.size() - 2)) {
      const std::string t = line.words.back().text;
      line.words.pop_back();
      if (size_t at = line.text.rfind(t); at != std::string::npos) line.text.erase(at);
      while (!line.text.empty() && line.text.back() == ' ') line.text.pop_back();
    }
    while (line.words.size() > 1 && stray(0, 1)) {
      const std::string t = line.words.front().text;
      line.words.erase(line.words.begin());
      if (size_t at = line.text.find(t); at != std::string::npos) line.text.erase(0, at + t.size());
      line.text.erase(0, std::min(line.text.find_first_not_of(' '), line.text.size()));
    }
  }

  static bool overlap(const Line& a, const Line& b) {
    float shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return shared > 0.3f * std::min(a.bottom - a.top, b.bottom - b.top);
  }

  // A reading's kept lines, best first, each where no better one of them lies.
  static std::vector<Line*> by_evidence(Reading& r) {
    std::vector<Line*> all, out;
    for (auto& l : r.lines)
      if (kept(l)) all.push_back(&l);
    std::stable_sort(all.begin(), all.end(), [](const Line* a, const Line* b) { return a->score > b->score; });
    for (Line* l : all)
      if (std::none_of(out.begin(), out.end(), [&](const Line* o) { return overlap(*l, *o); })) out.push_back(l);
    return out;
  }

  // Lines the recognizer is on average unsure of, or that are a good part stray symbols, are
  // what it made of the background. Small text (a HUD's figures) is read less surely than
  // dialogue, so a line in the language's script is kept at a lower confidence.
  static bool kept(const Line& line) {
    constexpr double kLeastLineConfidence = 40, kMostStrays = 0.25;
    const int chars = characters(line);
    return chars > 0 && confidence(line) >= kLeastLineConfidence && line.score > 0 && line.letters > 0 &&
           line.strays <= kMostStrays * static_cast<double>(chars);
  }

  static int characters(const Line& line) {
    size_t n = 0;
    for (const auto& w : line.words) n += code_points(w.text).size();
    return static_cast<int>(n);
  }

  // Of the line's words, weighted by their characters; 0 for a line without any.
  static double confidence(const Line& line) {
    double weighted = 0;
    size_t chars = 0;
    for (const auto& w : line.words) {
      size_t n = code_points(w.text).size();
      weighted += w.confidence * static_cast<double>(n);
      chars += n;
    }
    return chars ? weighted / static_cast<double>(chars) : 0;
  }

  // The reading with the most evidence, and the lines the others found where it has none
  // (a name line above the text in another colour or size), in reading order from the top.
  // A reading that cut a line into pieces or read the sprite behind it loses to one that read
  // it whole.
  // Where the evidence is about even, the plain reading is taken: the prepared ones gain a
  // little of it from a stroke cut into two characters or a speck read as a comma, and their
  // errors are then ones the plain reading does not make.
  static Reading combined(std::vector<Reading> readings) {
    constexpr double kPlainAdvantage = 1.1;
    auto weight = [](const Reading& r) { return r.plain ? r.score * kPlainAdvantage : r.score; };
    std::stable_sort(readings.begin(), readings.end(),
                     [&](const Reading& a, const Reading& b) { return weight(a) > weight(b); });
    // A line the best reading is unsure of gives way to one another reading is far surer of
    // in its place, however short: a name read cleanly where the plain reading took the
    // sprite behind it for more characters.
    constexpr double kUnsureLine = 65, kFarSurer = 30;
    Reading out;
    for (auto& r : readings)
      for (Line* l : by_evidence(r)) {
        std::vector<Line>::iterator under = out.lines.end();
        int overlaps = 0;
        for (auto o = out.lines.begin(); o != out.lines.end(); ++o)
          if (overlap(*l, *o)) ++overlaps, under = o;
        if (overlaps == 1 && confidence(*under) < kUnsureLine &&
            confidence(*l) >= confidence(*under) + kFarSurer) {
          *under = std::move(*l);
          continue;
        }
        if (overlaps > 0) continue;
        // A line only another reading found is added when it is mostly letters: strokes cut
        // apart between two lines of the best reading are read as a row of dashes and bars.
        if (&r != &readings.front() && l->letters * 2 < characters(*l)) continue;
        // Lines that do not overlap are in order of their middles (boxes of neighbouring lines
        // may share a pixel row or two).
        auto below = std::find_if(out.lines.begin(), out.lines.end(),
                                  [&](const Line& o) { return o.top + o.bottom > l->top + l->bottom; });
        out.lines.insert(below, std::move(*l));
      }
    return out;
  }

  static EngineResult answer(const Reading& reading) {
    EngineResult out;
    for (const auto& line : reading.lines) {
      EngineLine el;
      el.text = line.text;
      for (const auto& w : line.words)
        el.words.push_back(EngineWord{w.text, EngineBox{w.left, w.top, w.right - w.left, w.bottom - w.top}});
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
