#pragma once
// A scripted desktop for tests: windows in a stacking order, each with its facts and its
// own pixels; every query can be made to fail.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.hpp"

namespace orlu::platform {

struct FakeWindow {
  WindowId id = 0;
  ScreenRect rect;
  bool visible = true;
  std::optional<bool> cloaked = false;  // nothing: the cloak query fails
  uint32_t pid = 0;
  std::optional<std::string> class_name = std::string("GameWindow");  // nothing: unreadable
  uint32_t ex_style = 0;
  std::optional<WindowId> owner;
  bool enabled = true;
  bool rect_fails = false;
  // The window's own picture, (right - left) x (bottom - top); black when empty.
  BgraPixels pixels;
  std::optional<std::string> render_error;

  // Fills the picture with one colour.
  FakeWindow& fill(uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255);
};

class FakeDesktop : public Desktop {
 public:
  int32_t screen_width() override;
  int32_t screen_height() override;
  std::vector<WindowId> windows_top_down() override;
  bool is_window(WindowId w) override;
  Result<ScreenRect> window_rect(WindowId w) override;
  bool is_visible(WindowId w) override;
  Result<bool> is_cloaked(WindowId w) override;
  uint32_t window_pid(WindowId w) override;
  Result<std::string> class_name(WindowId w) override;
  uint32_t extended_style(WindowId w) override;
  std::optional<WindowId> owner(WindowId w) override;
  bool is_enabled(WindowId w) override;
  uint32_t current_pid() override;
  Result<std::string> process_image_path(uint32_t pid) override;
  Result<BgraPixels> render_window(WindowId w, const WindowArea& area) override;
  int dpi_awareness() override;

  // Test side.
  void set_screen(int32_t w, int32_t h);
  // Puts the window on top of the others (or replaces one with the same id in place).
  void add_window(FakeWindow w);
  void remove_window(WindowId id);
  // Changes a window in place; false when there is none with that id.
  bool update(WindowId id, const std::function<void(FakeWindow&)>& change);
  void set_process(uint32_t pid, std::optional<std::string> image_path);
  void set_current_pid(uint32_t pid);
  void set_dpi_awareness(int a);
  // Runs before every render, outside the lock (a window may vanish in it).
  void on_render(std::function<void(WindowId)> hook);
  int renders() const;

 private:
  FakeWindow* find(WindowId id);

  mutable std::mutex mu_;
  int32_t screen_w_ = 1920, screen_h_ = 1080;
  std::vector<FakeWindow> windows_;  // topmost first
  std::map<uint32_t, std::optional<std::string>> processes_;
  uint32_t current_pid_ = 1;
  int dpi_ = dpi::kPerMonitor;
  std::function<void(WindowId)> render_hook_;
  int renders_ = 0;
};

}  // namespace orlu::platform
