/*
 * Finds the window under a point that could be the game, remembers it, and later tells whether it
 * still qualifies. remember_target turns the region into its centre point and calls
 * find_target_at, which gathers the shown windows containing that point from the top down. Each
 * candidate then passes reject_reason before the costlier render_probe, and the first to pass both
 * wins. Its window id and pid go into TargetState, and target_still_valid checks such a pair
 * against the live desktop.
 */
#include "target/target.hpp"

#include <algorithm>
#include <cmath>

#include "capture/capture.hpp"
#include "util/text.hpp"

namespace orlu {

void to_json(Json& j, const TargetStatus& s) { j = Json{{"found", s.found}, {"state", s.state}}; }

std::optional<std::string> reject_reason(const TargetCandidate& c, const std::string& own_exe) {
  using namespace platform::exstyle;
  // Any process started from a file of our name counts as ours: the overlay, the main
  // window, and a second copy of the program.
  if (!own_exe.empty() && c.exe == own_exe) return "ours";
  // The first matching test supplies the word that find_target_at logs, so reordering these tests
  // changes the log even though the same windows are rejected.
  if (c.class_name == "Progman" || c.class_name == "WorkerW") return "shell";
  if (c.ex_style & kTransparent) return "click_through";
  if (c.ex_style & kNoActivate) return "no_activate";
  // A tool window that also carries the app-window style stays eligible.
  if ((c.ex_style & kToolWindow) && !(c.ex_style & kAppWindow)) return "tool_window";
  if (c.owner) return "owned";
  if (!c.enabled) return "disabled";
  return std::nullopt;
}

// The patch starts 100 pixels left of and above the point, held inside the window. For a window at
// x=0 with w=1000, px=500 gives x=400 and w=200; px=950 gives x=850 and w=150; px=50 gives x=0 and
// w=200. The offset stops at w - 1, so a window with a positive size yields at least one pixel.
// The sums use 64 bits because coordinate differences can exceed int32_t.
ProbePatch probe_patch(const TargetCandidate& c, int32_t px, int32_t py) {
  int64_t dx = std::clamp<int64_t>(int64_t{px} - c.x - 100, 0, std::max<int64_t>(int64_t{c.w} - 1, 0));
  int64_t dy = std::clamp<int64_t>(int64_t{py} - c.y - 100, 0, std::max<int64_t>(int64_t{c.h} - 1, 0));
  ProbePatch p;
  p.x = static_cast<int32_t>(c.x + dx);
  p.y = static_cast<int32_t>(c.y + dy);
  p.w = static_cast<int32_t>(std::min<int64_t>(c.w - dx, 200));
  p.h = static_cast<int32_t>(std::min<int64_t>(c.h - dy, 200));
  return p;
}

// Expects four bytes per pixel and ignores the fourth. Of three pixels, two lit pass (4 >= 3) and
// one does not (2 >= 3). Zero pixels give false, because the right side is then 1.
bool mostly_lit(const uint8_t* bgra, size_t pixel_count) {
  size_t lit = 0;
  for (size_t i = 0; i < pixel_count; ++i) {
    const uint8_t* p = bgra + i * 4;
    if (p[0] > 8 || p[1] > 8 || p[2] > 8) ++lit;
  }
  // lit / max(n, 1) >= 0.5, without floating point.
  return lit * 2 >= std::max<size_t>(pixel_count, 1);
}

bool render_probe(platform::Desktop& desktop, const TargetCandidate& c, int32_t px, int32_t py) {
  ProbePatch p = probe_patch(c, px, py);
  auto img = capture_window_region(desktop, c.window, p.x, p.y, p.w, p.h);
  // A failed capture counts as drawing nothing, so the caller records the window as "empty".
  if (!img) return false;
  return mostly_lit(img->data.data(), img->data.size() / 4);
}

std::string process_exe_name(platform::Desktop& desktop, uint32_t pid) {
  if (pid == 0) return {};
  auto path = desktop.process_image_path(pid);
  if (!path) return {};
  std::string p = text::utf8_lossy(*path);
  // Cuts at either kind of slash, so "C:\Games\Foo.EXE" becomes "foo.exe".
  size_t cut = p.find_last_of("/\\");
  return text::to_lower(cut == std::string::npos ? p : p.substr(cut + 1));
}

namespace {

// The right and bottom edges are exclusive, so two windows side by side never both contain a pixel
// of their shared border.
bool contains(const platform::ScreenRect& r, int32_t x, int32_t y) {
  return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// A cloak query that fails counts as not cloaked.
bool cloaked(platform::Desktop& d, platform::WindowId w) {
  auto c = d.is_cloaked(w);
  return c && *c;
}

std::string join(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += ',';
    out += w;
  }
  return out;
}

}  // namespace

TargetChoice find_target_at(platform::Desktop* desktop, Log& log, int32_t x, int32_t y) {
  TargetChoice choice;
  std::vector<TargetCandidate> candidates;
  std::string own;
  if (desktop) {
    platform::Desktop& d = *desktop;
    own = process_exe_name(d, d.current_pid());
    for (platform::WindowId w : d.windows_top_down()) {
      auto rect = d.window_rect(w);
      if (!rect) continue;
      if (!(rect->left < rect->right && rect->top < rect->bottom)) continue;
      if (!contains(*rect, x, y)) continue;
      // Windows skipped up to here appear neither in the logged stack count nor in the rejected
      // list.
      if (!d.is_visible(w) || cloaked(d, w)) continue;
      TargetCandidate c;
      c.window = w;
      c.pid = d.window_pid(w);
      c.exe = process_exe_name(d, c.pid);
      auto cls = d.class_name(w);
      if (cls) c.class_name = text::utf8_lossy(*cls);
      c.ex_style = d.extended_style(w);
      c.owner = d.owner(w);
      c.enabled = d.is_enabled(w);
      c.x = rect->left;
      c.y = rect->top;
      // The subtraction is done in 64 bits because the edges of an extreme rectangle can lie
      // further apart than int32_t holds.
      c.w = static_cast<int32_t>(std::clamp<int64_t>(int64_t{rect->right} - rect->left, INT32_MIN, INT32_MAX));
      c.h = static_cast<int32_t>(std::clamp<int64_t>(int64_t{rect->bottom} - rect->top, INT32_MIN, INT32_MAX));
      candidates.push_back(std::move(c));
    }
  }

  std::vector<std::string> rejected;
  for (const auto& c : candidates) {
    auto why = reject_reason(c, own);
    // Dereferencing is sound here because candidates stays empty without a desktop. The capture
    // runs only for windows that passed the other tests.
    if (!why && !render_probe(*desktop, c, x, y)) why = "empty";
    if (why) {
      rejected.push_back(*why);
      continue;
    }
    choice.chosen = c;
    break;
  }

  std::string stack = "stack=" + std::to_string(candidates.size()) + " rejected=[" + join(rejected) + "]";
  if (choice.chosen) {
    log.append("[target] chose " + stack);
  } else {
    // A single "empty" among the rejections decides the reason, whatever the other windows were
    // rejected for.
    bool any_empty = std::find(rejected.begin(), rejected.end(), "empty") != rejected.end();
    choice.reason = any_empty ? "cannot_render" : "no_candidate";
    log.append("[target] none " + stack + " why=" + choice.reason);
  }
  return choice;
}

bool target_still_valid(platform::Desktop& d, const RememberedTarget& t, int32_t x, int32_t y) {
  if (!d.is_window(t.window)) return false;
  if (!d.is_visible(t.window)) return false;
  if (cloaked(d, t.window)) return false;
  // A window id can be reused after its window is gone, so the pid must match too.
  if (d.window_pid(t.window) != t.pid) return false;
  auto rect = d.window_rect(t.window);
  if (!rect) return false;
  return contains(*rect, x, y);
}

TargetStatus log_target_state(TargetState& state, Log& log, const TargetStatus& status) {
  // Comparing and updating under one lock keeps two threads from both logging the same change.
  // Only the state word is compared; a change in found alone writes nothing.
  std::lock_guard lock(state.state_line_mu);
  if (state.last_logged_state != status.state) {
    state.last_logged_state = status.state;
    log.append("[target] state=" + status.state + " found=" + (status.found ? "true" : "false"));
  }
  return status;
}

std::string region_fits_window(const RegionFrac& r, int32_t W, int32_t H, const TargetCandidate& c) {
  if (!(c.w > 0 && c.h > 0 && W > 0 && H > 0)) return "none";
  int64_t left = fraction_to_pixel(r.fx, W);
  int64_t top = fraction_to_pixel(r.fy, H);
  int64_t right = fraction_to_pixel(r.fx + r.fw, W);
  int64_t bottom = fraction_to_pixel(r.fy + r.fh, H);
  // Intersects the region with the window. With region edges at 100 and 600 and a window from 200
  // to 1000, the overlap of 400 falls short of the region's 500, giving "false". No overlap gives
  // "none".
  int64_t ix0 = std::max<int64_t>(left, c.x), ix1 = std::min<int64_t>(right, int64_t{c.x} + c.w);
  int64_t iy0 = std::max<int64_t>(top, c.y), iy1 = std::min<int64_t>(bottom, int64_t{c.y} + c.h);
  if (!(ix1 - ix0 > 0 && iy1 - iy0 > 0)) return "none";
  bool fits =
      ix1 - ix0 >= fraction_to_pixel(std::min(r.fw, 1.0), W) && iy1 - iy0 >= fraction_to_pixel(std::min(r.fh, 1.0), H);
  return fits ? "true" : "false";
}

Result<Json> remember_target(platform::Desktop* d, Log& log, TargetState& state, const RegionFrac& region) {
  // A NaN anywhere leaves the rectangle without a place or an area, like a zero width.
  bool any_nan = std::isnan(region.fx) || std::isnan(region.fy) || std::isnan(region.fw) || std::isnan(region.fh);
  if (any_nan || !(region.fw > 0) || !(region.fh > 0)) {
    // This return leaves an earlier remembered target in place, whereas a search that finds
    // nothing clears it.
    log.append("[target] remember result=none reason=no_region");
    return Json(TargetStatus{false, "no_region"});
  }
  int32_t W = d ? d->screen_width() : 0, H = d ? d->screen_height() : 0;
  PixelPoint centre = region_centre(region, W, H);

  TargetChoice choice = find_target_at(d, log, centre.x, centre.y);
  if (!choice.chosen) {
    state.set(std::nullopt);
    log.append("[target] remember result=none reason=" + choice.reason);
    return Json(TargetStatus{false, choice.reason});
  }
  state.set(RememberedTarget{choice.chosen->window, choice.chosen->pid});
  // A chosen window implies a desktop, so d needs no check from here on.
  W = d->screen_width();
  H = d->screen_height();
  log.append("[target] region fits_window=" + region_fits_window(region, W, H, *choice.chosen));
  log.append("[target] remember result=ok");
  return Json(TargetStatus{true, "remembered"});
}

void log_dpi_awareness(platform::Desktop* desktop, Log& log) {
  int a = desktop ? desktop->dpi_awareness() : -1;
  const char* word = a == platform::dpi::kUnaware      ? "unaware"
                     : a == platform::dpi::kSystem     ? "system"
                     : a == platform::dpi::kPerMonitor ? "permonitor"
                                                       : "unknown";
  log.append(std::string("[dpi] awareness=") + word);
}

}  // namespace orlu
