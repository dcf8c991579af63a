#include "ocr/reading.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <optional>
#include <system_error>
#include <vector>

#include "ocr/judge.hpp"
#include "ocr/prepare.hpp"

namespace orlu {

namespace {

using namespace judge;
using platform::BitmapView;
using platform::EngineResult;

// One recognition of one picture, by the readers of one language.
class Look {
 public:
  // `latin`: where the Latin recognizer's readers are asked for, for a second look at rows
  // of text of another script (none for a Latin one).
  Look(platform::WordReader& main, platform::WordReader& plain, platform::WordRecognizer* latin = nullptr, int lane = 0)
      : main_(main), plain_(plain), script_(script_of(main.language())), latin_(latin), lane_(lane) {}

  Result<EngineResult> read(const BitmapView& bitmap) {
    auto reading = reading_of(bitmap, true);
    if (!reading) return err(reading.error());
    Reading& out = *reading;
    if (latin_ && script_ != Script::Latin) read_latin_rows(bitmap, out);
    if (script_ == Script::Japanese || script_ == Script::Chinese)
      for (auto& line : out.lines) line.text = without_mark_margins(line.text);
    if (script_ == Script::Japanese)
      for (auto& line : out.lines) line.text = with_full_stops(line.text);
    if (script_ == Script::Latin)
      for (auto& line : out.lines) with_bars_as_i(line);
    return answer(out);
  }

 private:
  // Reads `picture`, which was scaled by `scale` from the bitmap; boxes come back in the
  // bitmap's pixels.
  static Reading read_picture(platform::WordReader& reader, const platform::PictureView& picture, double scale,
                              const BitmapView& bitmap, const std::atomic<bool>* stop = nullptr, int margin = 0) {
    auto seen = reader.read(picture, stop);
    if (!seen) {
      Reading failed;
      failed.failed = true;
      return failed;
    }
    return reading_from(*seen, scale, bitmap.width, bitmap.height, margin);
  }

  Reading read_grey(const page::Prepared& prepared, const BitmapView& bitmap) {
    const page::Grey& picture = prepared.binary;
    return read_picture(main_, platform::PictureView{picture.px.data(), picture.width, picture.height, 1, 96},
                        prepared.scale, bitmap, nullptr, prepared.margin);
  }

  // `whole`: the bitmap is the whole picture given, not rows of it read again alone.
  // `light_known`: which way round the text is, when the whole picture was read surely one
  // way (rows of it read again alone are read that way only).
  Result<Reading> reading_of(const BitmapView& bitmap, bool whole, std::optional<bool> light_known = {}) {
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
    const bool light = light_known.value_or(page::light_text_likelier(brightness));
    std::vector<Reading> readings;
    auto failed = [&] {
      return err("recognize: the recogniser failed on a " + std::to_string(bitmap.width) + "x" +
                 std::to_string(bitmap.height) + " bitmap");
    };
    // The plain reading is needed on most pictures: it goes on beside the prepared ones, on a
    // recognizer of its own, so that a reading takes as long as the longer of the two, not both.
    // Light text is handed over inverted, dark on light, as the recognizer reads best; the
    // picture is read the other way round only when nothing was read surely this way (light
    // text that the brightness of the whole mistook for dark, a name on a plate of its own).
    // Stopped at the next word once a prepared reading is beyond doubt.
    std::atomic<bool> unneeded{false};
    auto read_plainly = [&]() -> Result<Reading> {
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
        return read_picture(plain_,
                            platform::PictureView{rgb.data(), bitmap.width, bitmap.height, 3, kScreenshotResolution},
                            1.0, bitmap, &unneeded);
      };
      Reading r = once();
      // Read the wrong way round, a picture comes back as a few unsure scraps. Once a prepared
      // reading is beyond doubt this reading is thrown away, so it is not read again.
      constexpr double kNothingSure = 20;
      if (r.failed || r.confidence >= kNothingSure || unneeded) return r;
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
    bool beyond_doubt = false;
    std::optional<page::Prepared> sure_way_round;  // the prepared picture that was read fairly surely
    std::optional<bool> sure_light;                // and whether that was light text
    for (const bool as_light : {light, !light}) {
      // A row of a picture read surely one way round is text the same way round: read the
      // other way, rows alone never gave a line the answer took, at the cost of a reading.
      if (light_known && as_light != light) break;
      // Dark text is read from the greatest of the colours, light text as `light_text` finds
      // it; the other way round is only worked out when this way was read unsurely.
      const page::Grey dark_text = as_light ? page::light_text(bitmap) : page::greatest_channel(bitmap);
      // The model is not needed for this, so other readings with it go on meanwhile.
      page::Prepared prepared = page::prepare(dark_text, target_text_height(script_));
      // No stroke stands out this way round: nothing to read, and none of the recognizer's time.
      const bool strokes =
          std::find(prepared.binary.px.begin(), prepared.binary.px.end(), 0) != prepared.binary.px.end();
      if (!strokes) continue;
      Reading r = read_grey(prepared, bitmap);
      if (r.failed) return failed();
      weigh(r, script_);
      readings.push_back(std::move(r));
      // Read the wrong way round, text comes back as a few unsure flecks, or as nothing.
      const Reading& last = readings.back();
      if (!last.lines.empty() &&
          (last.confidence >= kSure || (last.confidence >= kFairlySure && last.score >= kLeastSureScore))) {
        beyond_doubt = read_beyond_doubt(last, prepared, brightness);
        sure_way_round = std::move(prepared);
        sure_light = as_light;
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
        weigh(r, script_);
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
        auto r = read_alone(bitmap, band.top / prepared.scale, band.bottom / prepared.scale, sure_light);
        if (!r) return err(r.error());
        // Only lines read surely, and only where nothing was read: scenery read alone is
        // never a line, and it never takes the place of one.
        constexpr double kSureAlone = 70;
        Reading found;
        for (auto& l : r->lines) {
          const bool sure = kept(l) && l.strays == 0 && confidence(l) >= kSureAlone;
          if (sure &&
              std::none_of(read_so_far.begin(), read_so_far.end(), [&](const Line& o) { return overlap(l, o); }))
            found.lines.push_back(std::move(l));
        }
        weigh(found, script_);
        readings.push_back(std::move(found));
      }
    }
    Reading out = combined(readings);
    // A rectangle is read as one block of text. A whole message window is not: beside a
    // portrait and under a heading the recognizer finds no line of it as one block. Where
    // little of what was read was read surely, the picture is read once more as the
    // recognizer lays out a page, in blocks.
    int read_surely = 0, read_at_all = 0;
    for (const Line& l : out.lines) (sure(l) ? read_surely : read_at_all) += characters(l);
    if (whole && read_surely <= read_at_all) {
      std::vector<uint8_t> rgb(static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height) * 3);
      // As it is: laid out as a page, the recognizer looks at each block either way round.
      for (size_t i = 0, n = rgb.size() / 3; i < n; ++i) {
        rgb[i * 3] = bitmap.bgra[i * 4 + 2];
        rgb[i * 3 + 1] = bitmap.bgra[i * 4 + 1];
        rgb[i * 3 + 2] = bitmap.bgra[i * 4];
      }
      platform::PictureView page{rgb.data(), bitmap.width, bitmap.height, 3, 70};
      page.one_block = false;
      Reading r = read_picture(plain_, page, 1.0, bitmap);
      if (!r.failed) {
        r.plain = true;
        weigh(r, script_);
        readings.push_back(std::move(r));
        out = combined(std::move(readings));
      }
    }
    if (whole) read_unsure_lines_alone(bitmap, out, sure_light);
    if (whole) {
      within_text_column(out);
      without_lines_over_each_other(out.lines);
    }
    return out;
  }

  // The rows from `top` to `bottom` of the bitmap (its pixels), with half their height of
  // margin above and below, read as a picture of their own; lines and words come back in the
  // bitmap's pixels.
  Result<Reading> read_alone(const BitmapView& bitmap, double top, double bottom, std::optional<bool> light) {
    const double pad = (bottom - top) / 2 + 2;
    const Rows rows{std::max(0, static_cast<int>(top - pad)),
                    std::min(bitmap.height, static_cast<int>(bottom + pad + 1))};
    const BitmapView part{bitmap.bgra + static_cast<size_t>(rows.top) * static_cast<size_t>(bitmap.width) * 4,
                          bitmap.width, rows.bottom - rows.top};
    auto r = reading_of(part, false, light);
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
  void read_unsure_lines_alone(const BitmapView& bitmap, Reading& out, std::optional<bool> light) {
    constexpr double kUnsure = 85, kSureRest = 85;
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
      auto alone = read_alone(bitmap, line.top, line.bottom, light);
      if (!alone) continue;  // the reading of the whole picture stands
      if (Line* best = in_place_of(out.lines, i, alone->lines)) line = std::move(*best);
    }
  }

  // A title or a name in Latin letters over text of another script is left out, or read as
  // unsure glyphs, by the language's own model. Rows of the picture with text the answer
  // holds nothing of, and rows of a short line it read unsurely, are read again alone by the
  // Latin model, and what it reads surely there is kept (see `with_latin_lines`).
  void read_latin_rows(const BitmapView& bitmap, Reading& out) {
    constexpr size_t kMostBands = 2;
    constexpr int kShortLine = 12;
    constexpr float kWidest = 8;  // of its height
    constexpr double kUnsure = 65;
    // Of a line's height: bands of edges far taller or lower than the lines read are scenery
    // (wood grain, a portrait), not a line of text.
    std::vector<float> heights;
    for (const Line& l : out.lines) heights.push_back(l.bottom - l.top);
    std::sort(heights.begin(), heights.end());
    const float line_height = heights.empty() ? 0 : heights[heights.size() / 2];
    constexpr float kLowest = 0.2f, kTallest = 2, kTallestAlone = 64;
    std::vector<Rows> bands;
    for (const Rows& b : unread_bands(out.lines, edge_rows(page::to_grey(bitmap)), 1.0, 4)) {
      const auto h = static_cast<float>(b.bottom - b.top);
      // A band cut by the picture's edge is scenery the region took in at its border, or
      // a line it cut through: neither is read whole by any model.
      if (b.top <= 0 || b.bottom >= bitmap.height) continue;
      if (heights.empty() ? h <= kTallestAlone : h >= kLowest * line_height && h <= kTallest * line_height)
        bands.push_back(b);
    }
    // A short line: a name or a title of a few words, no line of the text beside it.
    auto short_line = [&](const Line& l) {
      float left = 1e30f, right = -1e30f;
      for (const Word& w : l.words) left = std::min(left, w.left), right = std::max(right, w.right);
      return characters(l) <= kShortLine && right - left <= kWidest * (l.bottom - l.top);
    };
    for (const Line& l : out.lines)
      if (short_line(l) && (l.strays > 0 || confidence(l) < kUnsure))
        bands.push_back(Rows{static_cast<int>(l.top), static_cast<int>(std::ceil(l.bottom))});
    if (bands.empty()) return;
    if (bands.size() > kMostBands) bands.resize(kMostBands);
    auto main = latin_->reader(std::string("en"), lane_);
    auto plain = main ? latin_->reader(std::string("en"), lane_ + 1) : main;
    if (!main || !plain) return;  // no Latin model installed: the answer stands
    Look latin(**main, **plain);
    for (const Rows& band : bands) {
      auto r = latin.read_alone(bitmap, band.top, band.bottom, {});
      if (r) with_latin_lines(out.lines, std::move(r->lines));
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
    return unread_bands(r.lines, edge_rows(g), 1.0, 4).empty();
  }

  // The rows of a picture with many sharp edges across them.
  static std::vector<bool> edge_rows(const page::Grey& g) {
    constexpr int kSharp = 48;
    const int least_edges = std::max(6, g.width / 40);
    std::vector<bool> rows(static_cast<size_t>(g.height));
    for (int y = 0; y < g.height; ++y) {
      const uint8_t* row = g.px.data() + static_cast<size_t>(y) * static_cast<size_t>(g.width);
      int n = 0;
      for (int x = 1; x < g.width && n < least_edges; ++x) n += std::abs(row[x] - row[x - 1]) >= kSharp;
      rows[static_cast<size_t>(y)] = n >= least_edges;
    }
    return rows;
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
    const int m = prepared.margin;  // its frame holds no strokes
    std::vector<bool> rows(static_cast<size_t>(std::max(0, b.height - 2 * m)));
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
      const uint8_t* row = b.px.data() + static_cast<size_t>(y + m) * static_cast<size_t>(b.width);
      int n = 0;
      for (int x = 0; x < b.width && n < kStrokePixels; ++x) n += row[x] == 0;
      rows[static_cast<size_t>(y)] = n >= kStrokePixels;
    }
    return unread_bands(lines, rows, prepared.scale, std::max(2, static_cast<int>(std::lround(4 * prepared.scale))));
  }

  platform::WordReader& main_;
  platform::WordReader& plain_;
  const Script script_;
  platform::WordRecognizer* latin_;
  int lane_;
};

class JudgingEngine : public platform::OcrEngine {
 public:
  explicit JudgingEngine(std::unique_ptr<platform::WordRecognizer> recognizer) : recognizer_(std::move(recognizer)) {}

  Result<std::vector<std::string>> recognizer_languages() override { return recognizer_->recognizer_languages(); }

  Result<EngineResult> recognize(const BitmapView& bitmap, const std::optional<std::string>& tag,
                                 platform::Readers readers) override {
    if (auto served = recognizer_->serves(tag); !served) return err(served.error());
    if (!bitmap.bgra || bitmap.width < 1 || bitmap.height < 1) return err("recognize: empty bitmap");
    // Lanes 0 and 1 read the screen, 2 and 3 files: a recognizer reads one picture at a time,
    // and a large file keeps its own busy for minutes.
    const int first = readers == platform::Readers::Files ? 2 : 0;
    auto main = recognizer_->reader(tag, first);
    if (!main) return err(main.error());
    // The plain reading goes on beside the prepared ones, on a recognizer of its own.
    auto plain = recognizer_->reader(tag, first + 1);
    if (!plain) return err(plain.error());
    return Look(**main, **plain, recognizer_.get(), first).read(bitmap);
  }

 private:
  std::unique_ptr<platform::WordRecognizer> recognizer_;
};

}  // namespace

std::unique_ptr<platform::OcrEngine> make_judging_engine(std::unique_ptr<platform::WordRecognizer> recognizer) {
  return std::make_unique<JudgingEngine>(std::move(recognizer));
}

}  // namespace orlu
