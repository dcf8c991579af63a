#pragma once
// The one road from the player's region to pixels: the fraction-to-pixel rule, the render
// of one window cut to a rectangle, and the capture from the remembered game window.
#include <cstdint>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "platform/desktop.hpp"
#include "util/geometry.hpp"
#include "util/result.hpp"

namespace orlu {

class TargetState;

// The error text of a region without a pixel; the pages know the capture's other failures
// as the error kinds TargetLost and CannotRender.
inline constexpr const char* kRegionTooSmall = "selected region is too small";

// Captured pixels: blue, green, red, alpha 255, rows top-down without gaps. x, y, w, h
// are the screen rectangle really captured (the request cut to the window).
struct CapturedImage {
  std::vector<uint8_t> data;
  int32_t width = 0, height = 0;
  int32_t x = 0, y = 0, w = 0, h = 0;
};

// The pixel rectangle of a region, right and bottom exclusive.
struct PixelRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A fraction of `extent` pixels: clamped to [0, 1], rounded half away from zero,
// saturated to 32 bits; NaN gives 0.
int32_t fraction_to_pixel(double fraction, int32_t extent);

// Each edge converted on its own, so a region beyond the screen is cut at its edge.
PixelRect region_pixels(const RegionFrac& region, int32_t screen_w, int32_t screen_h);

// The centre of a region: the pixels of fx + fw / 2 and fy + fh / 2.
struct PixelPoint {
  int32_t x = 0, y = 0;
};
PixelPoint region_centre(const RegionFrac& region, int32_t screen_w, int32_t screen_h);

// Renders `window` by itself and cuts the screen rectangle (x, y, w, h) out of it.
Result<CapturedImage> capture_window_region(platform::Desktop& desktop, platform::WindowId window, int32_t x, int32_t y,
                                            int32_t w, int32_t h);

// Whether `region` covers at least one pixel of the primary screen, as a capture measures
// it; kRegionTooSmall when it does not (no area, NaN, or wholly off the screen).
Result<void> check_capture_region(platform::Desktop* desktop, const RegionFrac& region);

// Captures `region` from the window `target` remembers. Errors: kRegionTooSmall or the
// texts of ErrorKind::TargetLost and ErrorKind::CannotRender, nothing else. Writes the
// deduplicated target state line to `log`. Safe to call from any thread.
Result<CapturedImage> capture_target_region(platform::Desktop* desktop, TargetState& target, Log& log,
                                            const RegionFrac& region);

}  // namespace orlu
