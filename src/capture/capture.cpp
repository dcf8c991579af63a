/*
 * Turns a region given in screen fractions into pixels of the remembered window. The region
 * becomes a screen rectangle, the target is checked at the region's centre, the rectangle is cut
 * to the window's bounds, and only that part is rendered. Failures inside the render step carry a
 * detailed text, which capture_target_region replaces with the few errors the pages know while
 * logging the target's state.
 */
#include "capture/capture.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "config/error_kind.hpp"
#include "target/target.hpp"
#include "target/target_state.hpp"

namespace orlu {

int32_t fraction_to_pixel(double fraction, int32_t extent) {
  // NaN passes through clamp unchanged, and converting it to an integer would be undefined
  // behaviour.
  if (std::isnan(fraction)) return 0;
  // For example, 0.5 of 1081 pixels is 540.5 and becomes 541, while a fraction of 1.2 is first cut
  // to 1 and gives the full 1081.
  double v = std::round(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(extent));  // halves away from zero
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// With fx 0.9, fw 0.2 and a width of 1920, left is 1728 and right is cut from 1.1 to 1920, so the
// region is 192 pixels wide. Rounding edges instead of sizes makes regions that share an edge
// fraction meet without a gap.
PixelRect region_pixels(const RegionFrac& r, int32_t W, int32_t H) {
  return PixelRect{fraction_to_pixel(r.fx, W), fraction_to_pixel(r.fy, H), fraction_to_pixel(r.fx + r.fw, W),
                   fraction_to_pixel(r.fy + r.fh, H)};
}

PixelPoint region_centre(const RegionFrac& r, int32_t W, int32_t H) {
  return PixelPoint{fraction_to_pixel(r.fx + r.fw / 2, W), fraction_to_pixel(r.fy + r.fh / 2, H)};
}

// The request is in screen coordinates, while the render area is relative to the window's top-left
// corner. A request partly outside the window succeeds with a smaller image, so callers must read
// the real rectangle from the result.
Result<CapturedImage> capture_window_region(platform::Desktop& desktop, platform::WindowId window, int32_t x, int32_t y,
                                            int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return err("invalid capture size " + std::to_string(w) + "x" + std::to_string(h));
  auto rect = desktop.window_rect(window);
  if (!rect) return err("GetWindowRect failed");
  // Widened to 64 bits so that extreme coordinates cannot overflow the subtraction.
  int64_t ww = int64_t{rect->right} - rect->left, wh = int64_t{rect->bottom} - rect->top;
  if (ww < 1 || wh < 1) return err("target window is empty (" + std::to_string(ww) + "x" + std::to_string(wh) + ")");

  // For a window spanning 100 to 900 and a request of x 50, w 200, the cut runs from 100 to 250:
  // the area starts at 0 inside the window and is 150 wide.
  int64_t ix0 = std::max<int64_t>(x, rect->left), ix1 = std::min<int64_t>(rect->right, int64_t{x} + w);
  if (ix1 - ix0 < 1) return err("region does not overlap the target window");
  int64_t iy0 = std::max<int64_t>(y, rect->top), iy1 = std::min<int64_t>(rect->bottom, int64_t{y} + h);
  if (iy1 - iy0 < 1) return err("region does not overlap the target window");

  // Only the part that survives the cut is rendered: the pixels are the same as those of
  // a whole-window render, at a fraction of the cost every 400 ms of the realtime loop.
  platform::WindowArea area{static_cast<int32_t>(ix0 - rect->left), static_cast<int32_t>(iy0 - rect->top),
                            static_cast<int32_t>(ix1 - ix0), static_cast<int32_t>(iy1 - iy0)};
  ORLU_TRY(platform::BgraPixels pixels, desktop.render_window(window, area));
  size_t expected = static_cast<size_t>(area.w) * static_cast<size_t>(area.h) * 4;
  // Later code walks the buffer by these dimensions, so a render of another size is refused
  // instead of being read with the wrong row length.
  if (pixels.width != area.w || pixels.height != area.h || pixels.data.size() != expected)
    return err("render answered " + std::to_string(pixels.width) + "x" + std::to_string(pixels.height) + " for " +
               std::to_string(area.w) + "x" + std::to_string(area.h));

  CapturedImage img;
  img.data = std::move(pixels.data);
  // Every fourth byte, starting at index 3, is alpha; forcing it to 255 makes the image opaque
  // whatever the render left there.
  for (size_t i = 3; i < img.data.size(); i += 4) img.data[i] = 255;
  img.width = img.w = area.w;
  img.height = img.h = area.h;
  img.x = static_cast<int32_t>(ix0);
  img.y = static_cast<int32_t>(iy0);
  return img;
}

namespace {
// Edges that round to the same pixel leave no area, even if the fractions differ slightly.
bool has_area(const PixelRect& px) { return int64_t{px.right} - px.left > 0 && int64_t{px.bottom} - px.top > 0; }
}  // namespace

Result<void> check_capture_region(platform::Desktop* d, const RegionFrac& region) {
  if (!d || !has_area(region_pixels(region, d->screen_width(), d->screen_height()))) return err(kRegionTooSmall);
  return {};
}

Result<CapturedImage> capture_target_region(platform::Desktop* d, TargetState& target, Log& log,
                                            const RegionFrac& region) {
  // A null desktop counts as a 0 by 0 screen, so the area test below returns before the pointer is
  // used.
  int32_t W = d ? d->screen_width() : 0, H = d ? d->screen_height() : 0;
  PixelRect px = region_pixels(region, W, H);
  if (!has_area(px)) return err(kRegionTooSmall);

  // The region is tested before the target, so a region that is too small never changes the logged
  // target state.
  auto remembered = target.get();
  if (!remembered) {
    log_target_state(target, log, {false, "no_target"});
    return err(ErrorKind::TargetLost);
  }

  PixelPoint centre = region_centre(region, d->screen_width(), d->screen_height());
  // The target is judged at the centre of the region, not at a corner.
  if (!target_still_valid(*d, *remembered, centre.x, centre.y)) {
    log_target_state(target, log, {false, "off_screen"});
    return err(ErrorKind::TargetLost);
  }

  auto img = capture_window_region(*d, remembered->window, px.left, px.top, px.right - px.left, px.bottom - px.top);
  if (!img) {
    // The detailed reason is of no use to the player and is dropped.
    log_target_state(target, log, {false, "cannot_render"});
    return err(ErrorKind::CannotRender);
  }
  log_target_state(target, log, {true, "remembered"});
  return img;
}

}  // namespace orlu
