#pragma once
// What screen reading needs of the desktop: the top-level windows in stacking order with
// the few facts that tell a game window from everything else, and a window's own pixels
// (never the screen, which holds the overlay on top of the game).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace orlu::platform {

// A top-level window; 0 is never a window.
using WindowId = uint64_t;

// Screen pixels, right and bottom exclusive.
struct ScreenRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A part of a window in pixels relative to the window's top-left corner.
struct WindowArea {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

// Pixels, four bytes each (blue, green, red, alpha), rows top-down without gaps.
struct BgraPixels {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> data;
};

// Extended window style bits as the desktop reports them for the reject tests.
namespace exstyle {
inline constexpr uint32_t kTransparent = 0x20;      // input passes through to what lies below
inline constexpr uint32_t kNoActivate = 0x8000000;  // never takes the keyboard
inline constexpr uint32_t kToolWindow = 0x80;       // palettes, docks, menus, notifications
inline constexpr uint32_t kAppWindow = 0x40000;     // forced onto the task bar
}  // namespace exstyle

// The awareness values of `dpi_awareness`.
namespace dpi {
inline constexpr int kUnaware = 0;
inline constexpr int kSystem = 1;
inline constexpr int kPerMonitor = 2;
}  // namespace dpi

class Desktop {
 public:
  virtual ~Desktop() = default;

  // The primary screen in pixels; 0 for a side that cannot be read.
  virtual int32_t screen_width() = 0;
  virtual int32_t screen_height() = 0;

  // Every top-level window, topmost first.
  virtual std::vector<WindowId> windows_top_down() = 0;

  // false once the window has been destroyed.
  virtual bool is_window(WindowId w) = 0;
  // The window's outer rectangle in screen pixels.
  virtual Result<ScreenRect> window_rect(WindowId w) = 0;
  virtual bool is_visible(WindowId w) = 0;
  // true when the window exists but is hidden from the screen (minimised to nothing, on
  // another workspace...). An error when it cannot be told.
  virtual Result<bool> is_cloaked(WindowId w) = 0;
  // The owning process, 0 when unknown.
  virtual uint32_t window_pid(WindowId w) = 0;
  virtual Result<std::string> class_name(WindowId w) = 0;
  // The `exstyle` bits that apply to the window.
  virtual uint32_t extended_style(WindowId w) = 0;
  // The window this one belongs to (a dialog's parent), if any.
  virtual std::optional<WindowId> owner(WindowId w) = 0;
  virtual bool is_enabled(WindowId w) = 0;

  virtual uint32_t current_pid() = 0;
  // Full path of the executable a process was started from.
  virtual Result<std::string> process_image_path(uint32_t pid) = 0;

  // Renders `area` of the window by itself, as if nothing lay on top of it. The answer
  // is exactly area.w x area.h; parts the window does not cover are zero. Alpha is
  // whatever the window drew.
  virtual Result<BgraPixels> render_window(WindowId w, const WindowArea& area) = 0;

  // One of the `dpi` values for the calling thread, or any other value when unknown.
  virtual int dpi_awareness() = 0;
};

}  // namespace orlu::platform
