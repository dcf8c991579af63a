/*
 * Runs a picture through the platform's text recognition engine and turns the answer into boxes
 * that are fractions of the picture. Screen regions and image files take separate routes to their
 * pixels and meet in `recognize_bitmap`, which checks the language, calls the engine and hands its
 * lines to `ocr_result_from_engine`. Failures travel back as error results, and the commands at
 * the end turn a success into JSON. The state kept here between calls is the last engine failure
 * logged, shared by all threads.
 */
#include "ocr/ocr.hpp"

#include <algorithm>
#include <mutex>

#include "config/error_kind.hpp"
#include "core/app.hpp"
#include "platform/desktop.hpp"
#include "util/console.hpp"
#include "util/text.hpp"

namespace orlu {

void to_json(Json& j, const OcrWord& w) { j = Json{{"text", w.text}, {"bbox", w.bbox}}; }
void to_json(Json& j, const OcrLine& l) { j = Json{{"text", l.text}, {"bbox", l.bbox}, {"words", l.words}}; }
// `region_id` and `captured` keep their defaults ("r0" and the whole unit square) unless a caller
// sets them after recognition, as the screen command does with `captured`.
void to_json(Json& j, const OcrResult& r) {
  j = Json{{"text", r.text},           {"lines", r.lines},           {"lang", r.lang},
           {"region_id", r.region_id}, {"line_boxes", r.line_boxes}, {"captured", r.captured}};
}

std::vector<std::string> installed_recognizer_tags(App& app) {
  if (!app.platform.ocr) return {};
  auto tags = app.platform.ocr->recognizer_languages();
  if (!tags) return {};
  return std::move(*tags);
}

// The first match in installed order wins: with "en-GB" before "en-US", "en" gives "en-GB". It
// works one way only, so "zh-Hans-CN" is not served by an installed "zh".
std::optional<std::string> matching_recognizer(const std::vector<std::string>& installed, std::string_view tag) {
  std::string want = text::ascii_lower(tag);
  for (const auto& i : installed) {
    // Any prefix counts, hyphen or not: "zh" is served by "zh-Hans-CN".
    if (text::ascii_lower(i).starts_with(want)) return i;
  }
  return std::nullopt;
}

OcrResult ocr_result_from_engine(const platform::EngineResult& engine, int32_t bitmap_w, int32_t bitmap_h,
                                 const std::optional<std::string>& lang) {
  // At least 1, so that a bitmap without size cannot cause a division by zero.
  double pw = std::max(bitmap_w, 1), ph = std::max(bitmap_h, 1);
  OcrResult r;
  r.text = text::utf8_lossy(engine.text);
  r.lines = engine.lines.size();
  r.lang = lang ? *lang : "user-profile";
  r.line_boxes.reserve(engine.lines.size());
  for (const auto& el : engine.lines) {
    OcrLine line;
    line.text = text::utf8_lossy(el.text);
    double min_x = 0, min_y = 0, max_r = 0, max_b = 0;
    // The first word sets the bounds outright; starting from the zeros would pin every line's left
    // and top to 0.
    bool first = true;
    for (const auto& ew : el.words) {
      double x = ew.box.x, y = ew.box.y, w = ew.box.width, h = ew.box.height;
      line.words.push_back(OcrWord{text::utf8_lossy(ew.text), Rect{x / pw, y / ph, w / pw, h / ph}});
      if (first) {
        min_x = x, min_y = y, max_r = x + w, max_b = y + h;
        first = false;
      } else {
        min_x = std::min(min_x, x), min_y = std::min(min_y, y);
        max_r = std::max(max_r, x + w), max_b = std::max(max_b, y + h);
      }
    }
    // Words at x 10 (20 wide) and x 40 (30 wide) in a bitmap 100 wide span 10 to 70, giving x 0.1
    // and width 0.6. A line without words keeps its default box but still gets its entry, so
    // `lines` equals the size of `line_boxes`.
    if (!first) line.bbox = Rect{min_x / pw, min_y / ph, (max_r - min_x) / pw, (max_b - min_y) / ph};
    r.line_boxes.push_back(std::move(line));
  }
  return r;
}

namespace {

// A recognizer that cannot read (its library lacks a function, a model is damaged) fails
// every reading alike, several times a second in realtime: the log says so when it starts
// failing that way, not at every frame.
void log_engine_failure(App& app, const std::string& error) {
  static std::mutex mu;
  // Only compared by address, never followed, so that a different log gets the message even when
  // the error is the same.
  static const Log* last_log = nullptr;
  static std::string last_error;
  {
    // Held just for the comparison and update; the write to the log happens after it is released.
    std::lock_guard lock(mu);
    if (last_log == &app.log && last_error == error) return;
    last_log = &app.log;
    last_error = error;
  }
  append_log_line(app, "[ocr] reading failed: " + error);
}

}  // namespace

Result<OcrResult> recognize_bitmap(App& app, const platform::BitmapView& bitmap, const std::optional<std::string>& lang,
                                   platform::Readers readers) {
  if (!app.platform.ocr) return err("engine: no text recognition engine in this build");
  // Without a language the check is skipped and the choice is left to the engine.
  if (lang) {
    auto installed = installed_recognizer_tags(app);
    if (!matching_recognizer(installed, *lang)) {
      std::string list;
      for (const auto& t : installed) list += (list.empty() ? "" : ", ") + t;
      // Standard error, not the log file; one whole line, as this runs on reading threads.
      console::error("[ocr] no recognizer for '" + *lang + "'; installed: [" + list + "]");
      // An error kind rather than a text, so callers can tell a missing language from a failed
      // reading. A failed query for the installed tags ends here too, as it gives an empty list.
      return err(ErrorKind::OcrPackMissing);
    }
  }
  // The engine is asked for the tag as given, not for the installed tag that matched it.
  auto engine = app.platform.ocr->recognize(bitmap, lang, readers);
  if (!engine) {
    log_engine_failure(app, engine.error());
    return err(engine.error());
  }
  return ocr_result_from_engine(*engine, bitmap.width, bitmap.height, lang);
}

Result<OcrResult> bitmap_from_bgra(App& app, const CapturedImage& image, const std::optional<std::string>& lang) {
  if (image.width < 1 || image.height < 1)
    return err("software bitmap: invalid size " + std::to_string(image.width) + "x" + std::to_string(image.height));
  // Four bytes a pixel: 2x2 needs exactly 16. The view passed on carries no length, so this must
  // come first, and after the sign check, since a negative size would become huge as `size_t`.
  if (image.data.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return err("software bitmap: the buffer does not hold " + std::to_string(image.width) + "x" +
               std::to_string(image.height) + " pixels");
  return recognize_bitmap(app, platform::BitmapView{image.data.data(), image.width, image.height}, lang);
}

Result<Json> ocr_screen_region_frac(App& app, TargetState& target, const RegionFrac& region,
                                    const std::optional<std::string>& lang) {
  auto image = capture_target_region(app.platform.desktop, target, app.log, region);
  if (!image) return err(image.error());
  auto result = bitmap_from_bgra(app, *image, lang);
  if (!result) return err(result.error());
  platform::Desktop* d = app.platform.desktop;
  double W = std::max(d ? d->screen_width() : 0, 1), H = std::max(d ? d->screen_height() : 0, 1);
  // Fractions of the screen, unlike the line boxes, which are fractions of the image: x 480 and
  // width 960 on a screen 1920 wide give 0.25 and 0.5.
  result->captured = Rect{image->x / W, image->y / H, image->w / W, image->h / H};
  return Json(*result);
}

Result<DecodedImage> open_image_file(std::string_view path) {
  std::string p = normalize_image_path(path);
  // Tested after normalising, so a path of nothing but blanks or quotes is refused as well.
  if (p.empty()) return err("empty image path");
  return decode_image_file(p);
}

Result<Json> ocr_image_file(App& app, const std::string& path, const std::optional<std::string>& lang) {
  auto image = open_image_file(path);
  if (!image) return err(image.error());
  auto result = recognize_bitmap(app, image->view(), lang, platform::Readers::Files);
  if (!result) return err(result.error());
  return Json(*result);
}

Result<Json> ocr_available_languages(App& app) { return Json(installed_recognizer_tags(app)); }

}  // namespace orlu
