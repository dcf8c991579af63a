/*
 * Answers desktop queries from an in-memory list of windows and a map of processes that a test
 * fills in. One mutex guards all of that state, so a test can change the desktop while another
 * thread queries it. Queries look a window up by id and turn a missing window or a scripted
 * failure into an error or a neutral value. Rendering copies from the window's stored picture,
 * after giving a test hook the chance to change the desktop first.
 */
#include "platform/fake/fake_desktop.hpp"

#include <algorithm>
#include <cstring>

namespace orlu::platform {

// Sizes the picture from `rect`, so the rectangle has to be set before this is called. A rectangle
// of 10..14 by 0..2 gives 4 x 2 pixels and 32 bytes; an inverted one gives an empty picture.
FakeWindow& FakeWindow::fill(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  pixels.width = std::max(rect.right - rect.left, 0);
  pixels.height = std::max(rect.bottom - rect.top, 0);
  pixels.data.resize(static_cast<size_t>(pixels.width) * pixels.height * 4);
  for (size_t i = 0; i < pixels.data.size(); i += 4) {
    pixels.data[i] = b;
    pixels.data[i + 1] = g;
    pixels.data[i + 2] = r;
    pixels.data[i + 3] = a;
  }
  return *this;
}

// The caller must hold mu_, and may use the pointer only while it does: adding or removing a
// window moves the elements of the vector.
FakeWindow* FakeDesktop::find(WindowId id) {
  for (auto& w : windows_)
    if (w.id == id) return &w;
  return nullptr;
}

int32_t FakeDesktop::screen_width() {
  std::lock_guard lock(mu_);
  return screen_w_;
}
int32_t FakeDesktop::screen_height() {
  std::lock_guard lock(mu_);
  return screen_h_;
}

std::vector<WindowId> FakeDesktop::windows_top_down() {
  std::lock_guard lock(mu_);
  std::vector<WindowId> ids;
  for (const auto& w : windows_) ids.push_back(w.id);
  return ids;
}

bool FakeDesktop::is_window(WindowId id) {
  std::lock_guard lock(mu_);
  return find(id) != nullptr;
}

Result<ScreenRect> FakeDesktop::window_rect(WindowId id) {
  std::lock_guard lock(mu_);
  auto* w = find(id);
  // A window that is gone and one scripted to fail give the same error, so a caller cannot tell
  // them apart here.
  if (!w || w->rect_fails) return err("no such window");
  return w->rect;
}

bool FakeDesktop::is_visible(WindowId id) {
  std::lock_guard lock(mu_);
  auto* w = find(id);
  return w && w->visible;
}

Result<bool> FakeDesktop::is_cloaked(WindowId id) {
  std::lock_guard lock(mu_);
  auto* w = find(id);
  if (!w || !w->cloaked) return err("cloak query failed");
  return *w->cloaked;
}

uint32_t FakeDesktop::window_pid(WindowId id) {
  std::lock_guard lock(mu_);
  auto* w = find(id);
  return w ? w->pid : 0;
}

Result<std::string> FakeDesktop::class_name(WindowId id) {
  std::lock_guard lock(mu_);
  auto* w = find(id);
  if (!w || !w->class_name) return err("class name unreadable");
  return *w->class_name;
}

uint32_t FakeDesktop::extended_style(WindowId id) {
  std::lock_guard lock(mu_);
  auto* w = find(id);
  return w ? w->ex_style : 0;
}

std::optional<WindowId> FakeDesktop::owner(WindowId id) {
  std::lock_guard lock(mu_);
  auto* w = find(id);
  return w ? w->owner : std::nullopt;
}

bool FakeDesktop::is_enabled(WindowId id) {
  std::lock_guard lock(mu_);
  auto* w = find(id);
  return w && w->enabled;
}

uint32_t FakeDesktop::current_pid() {
  std::lock_guard lock(mu_);
  return current_pid_;
}

Result<std::string> FakeDesktop::process_image_path(uint32_t pid) {
  std::lock_guard lock(mu_);
  auto it = processes_.find(pid);
  // A pid never registered and one registered without a path both fail.
  if (it == processes_.end() || !it->second) return err("cannot open process");
  return *it->second;
}

Result<BgraPixels> FakeDesktop::render_window(WindowId id, const WindowArea& area) {
  std::function<void(WindowId)> hook;
  {
    std::lock_guard lock(mu_);
    // Copied out so that the hook runs without the lock; it can then call add_window,
    // remove_window or update, which would deadlock on the held mutex.
    hook = render_hook_;
  }
  if (hook) hook(id);
  std::lock_guard lock(mu_);
  // Counted before any check, so failed renders are included.
  ++renders_;
  // Looked up only after the hook, so a window the hook removed is reported as missing.
  auto* w = find(id);
  if (!w) return err("no such window");
  if (w->render_error) return err(*w->render_error);
  if (area.w <= 0 || area.h <= 0) return err("empty area");
  BgraPixels out;
  out.width = area.w;
  out.height = area.h;
  // Starts as zeros, which is what the parts outside the picture keep.
  out.data.assign(static_cast<size_t>(area.w) * area.h * 4, 0);
  for (int32_t row = 0; row < area.h; ++row) {
    int32_t sy = area.y + row;
    if (sy < 0 || sy >= w->pixels.height) continue;
    for (int32_t col = 0; col < area.w; ++col) {
      int32_t sx = area.x + col;
      // With area.x = -2, columns 0 and 1 are skipped and column 2 reads source column 0.
      if (sx < 0 || sx >= w->pixels.width) continue;
      std::memcpy(&out.data[(static_cast<size_t>(row) * area.w + col) * 4],
                  &w->pixels.data[(static_cast<size_t>(sy) * w->pixels.width + sx) * 4], 4);
    }
  }
  return out;
}

int FakeDesktop::dpi_awareness() {
  std::lock_guard lock(mu_);
  return dpi_;
}

void FakeDesktop::set_screen(int32_t w, int32_t h) {
  std::lock_guard lock(mu_);
  screen_w_ = w;
  screen_h_ = h;
}

void FakeDesktop::add_window(FakeWindow w) {
  std::lock_guard lock(mu_);
  // A known id keeps its place in the stacking order; only a new window goes to the front.
  if (auto* old = find(w.id)) {
    *old = std::move(w);
    return;
  }
  windows_.insert(windows_.begin(), std::move(w));
}

void FakeDesktop::remove_window(WindowId id) {
  std::lock_guard lock(mu_);
  std::erase_if(windows_, [id](const FakeWindow& w) { return w.id == id; });
}

// `change` runs with the lock held, so it must not call back into this desktop.
bool FakeDesktop::update(WindowId id, const std::function<void(FakeWindow&)>& change) {
  std::lock_guard lock(mu_);
  auto* w = find(id);
  if (!w) return false;
  change(*w);
  return true;
}

void FakeDesktop::set_process(uint32_t pid, std::optional<std::string> image_path) {
  std::lock_guard lock(mu_);
  processes_[pid] = std::move(image_path);
}

void FakeDesktop::set_current_pid(uint32_t pid) {
  std::lock_guard lock(mu_);
  current_pid_ = pid;
}

void FakeDesktop::set_dpi_awareness(int a) {
  std::lock_guard lock(mu_);
  dpi_ = a;
}

void FakeDesktop::on_render(std::function<void(WindowId)> hook) {
  std::lock_guard lock(mu_);
  render_hook_ = std::move(hook);
}

int FakeDesktop::renders() const {
  std::lock_guard lock(mu_);
  return renders_;
}

}  // namespace orlu::platform
