// Top-level windows, their facts and their own pixels on X11.
//
// A window here is the client window the window manager manages; its rectangle is that of
// the frame around it (decorations included), in coordinates whose origin is the primary
// monitor's top-left corner, so that the primary screen spans (0, 0) to its size. Pixels
// come from the frame's own backing pixmap, which the compositing extension keeps apart
// from the screen, so nothing lying over the window (the overlay) is ever read.
#include "platform/x11/x11_desktop.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

// X headers last: they define macros (None, Status, Bool...) that clash with C++ names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>

namespace orlu::platform {

namespace {

// Errors on our own connection are expected (a window can vanish at any moment) and are
// seen in the return values; they must never reach the default handler, which exits.
std::atomic<Display*> g_own_display{nullptr};
XErrorHandler g_previous_handler = nullptr;

int on_x_error(Display* d, XErrorEvent* e) {
  if (d == g_own_display.load()) return 0;
  return g_previous_handler ? g_previous_handler(d, e) : 0;
}

void install_error_handler() {
  static std::once_flag once;
  std::call_once(once, [] { g_previous_handler = XSetErrorHandler(on_x_error); });
}

// Memory that Xlib hands out and XFree takes back, freed when the owner goes out of scope.
template <class T>
class XMem {
 public:
  XMem() = default;
  explicit XMem(T* p) : p_(p) {}
  XMem(const XMem&) = delete;
  XMem& operator=(const XMem&) = delete;
  ~XMem() { reset(); }

  // For Xlib's out-parameters: frees what was held and takes what the call stores.
  T** out() {
    reset();
    return &p_;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator[](size_t i) const { return p_[i]; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  void reset() {
    if (p_) XFree(p_);
    p_ = nullptr;
  }
  T* p_ = nullptr;
};

// How many windows keep a redirection of ours at a time: the remembered one and the
// last few probed ones.
constexpr size_t kMaxRedirected = 8;

struct Monitor {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

class X11Desktop : public Desktop {
 public:
  explicit X11Desktop(const char* display) : display_name_(display ? display : "") { install_error_handler(); }

  ~X11Desktop() override {
    std::lock_guard lock(mu_);
    if (dpy_) {
      g_own_display.store(nullptr);
      XCloseDisplay(dpy_);
    }
  }

  int32_t screen_width() override {
    std::lock_guard lock(mu_);
    return open() ? primary().w : 0;
  }

  int32_t screen_height() override {
    std::lock_guard lock(mu_);
    return open() ? primary().h : 0;
  }

  std::vector<WindowId> windows_top_down() override {
    std::lock_guard lock(mu_);
    std::vector<WindowId> out;
    if (!open()) return out;
    // The window manager's stacking list, bottom to top; empty while nothing is managed.
    bool managed = false;
    auto stacking = cardinals(root_, a_client_list_stacking_, XA_WINDOW, &managed, true);
    if (managed) {
      for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) out.push_back(*it);
      return out;
    }
    // No window manager: the children of the root, bottom to top.
    Window root_ret, parent_ret;
    XMem<Window> children;
    unsigned int n = 0;
    if (!XQueryTree(dpy_, root_, &root_ret, &parent_ret, children.out(), &n)) return out;
    for (unsigned int i = n; i-- > 0;) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(dpy_, children[i], &a) || a.override_redirect || a.c_class != InputOutput) continue;
      Window client = find_client(children[i], 3);
      out.push_back(client ? client : children[i]);
    }
    return out;
  }

  bool is_window(WindowId w) override {
    std::lock_guard lock(mu_);
    XWindowAttributes a;
    return open() && w && XGetWindowAttributes(dpy_, w, &a);
  }

  Result<ScreenRect> window_rect(WindowId w) override {
    std::lock_guard lock(mu_);
    if (!open()) return err("no display");
    Window frame = top_level(w);
    XWindowAttributes a;
    if (!frame || !XGetWindowAttributes(dpy_, frame, &a)) return err("window is gone");
    Monitor m = primary();
    int32_t left = a.x - m.x, top = a.y - m.y;
    return ScreenRect{left, top, left + a.width + 2 * a.border_width, top + a.height + 2 * a.border_width};
  }

  bool is_visible(WindowId w) override {
    std::lock_guard lock(mu_);
    XWindowAttributes a;
    return open() && w && XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
  }

  Result<bool> is_cloaked(WindowId w) override {
    std::lock_guard lock(mu_);
    if (!open()) return err("no display");
    bool ok = false;
    auto states = atom_list(w, a_wm_state_, &ok);
    if (!ok) return err("window state unreadable");
    return std::find(states.begin(), states.end(), a_state_hidden_) != states.end();
  }

  uint32_t window_pid(WindowId w) override {
    std::lock_guard lock(mu_);
    if (!open() || !w) return 0;
    bool ok = false;
    auto pid = cardinals(w, a_wm_pid_, XA_CARDINAL, &ok);
    if (ok && !pid.empty() && pid[0] > 0) return static_cast<uint32_t>(pid[0]);
    // Clients that do not say: ask the server which client created the window. It
    // answers for any id in a client's range, so the window must exist.
    XWindowAttributes a;
    if (!has_xres_ || !XGetWindowAttributes(dpy_, w, &a)) return 0;
    XResClientIdSpec spec{static_cast<XID>(w), XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    uint32_t found = 0;
    if (XResQueryClientIds(dpy_, 1, &spec, &count, &ids) == Success) {
      for (long i = 0; i < count && !found; ++i) {
        pid_t p = XResGetClientPid(&ids[i]);
        if (p > 0) found = static_cast<uint32_t>(p);
      }
      XResClientIdsDestroy(count, ids);
    }
    return found;
  }

  Result<std::string> class_name(WindowId w) override {
    std::lock_guard lock(mu_);
    if (!open()) return err("no display");
    // A desktop window (icons on the background) is the desktop shell.
    if (first_window_type(w) == a_type_desktop_) return std::string("Progman");
    XClassHint hint{nullptr, nullptr};
    if (!XGetClassHint(dpy_, w, &hint)) return err("no class hint");
    XMem<char> name(hint.res_name), cls(hint.res_class);
    return std::string(cls ? cls.get() : "");
  }

  uint32_t extended_style(WindowId w) override {
    std::lock_guard lock(mu_);
    if (!open()) return 0;
    uint32_t style = 0;
    if (input_shape_empty(w)) style |= exstyle::kTransparent;
    if (refuses_focus(w)) style |= exstyle::kNoActivate;
    Atom type = first_window_type(w);
    if (type == a_type_utility_ || type == a_type_toolbar_ || type == a_type_menu_ || type == a_type_dock_ ||
        type == a_type_splash_ || type == a_type_notification_)
      style |= exstyle::kToolWindow;
    return style;
  }

  std::optional<WindowId> owner(WindowId w) override {
    std::lock_guard lock(mu_);
    if (!open()) return std::nullopt;
    Window for_window = 0;
    if (XGetTransientForHint(dpy_, w, &for_window) && for_window) return static_cast<WindowId>(for_window);
    return std::nullopt;
  }

  // X has no disabled top-level windows.
  bool is_enabled(WindowId) override { return true; }

  uint32_t current_pid() override { return static_cast<uint32_t>(::getpid()); }

  Result<std::string> process_image_path(uint32_t pid) override {
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char buf[4096];
    ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    if (n < 0) return err(std::strerror(errno));
    std::string path(buf, static_cast<size_t>(n));
    // A program replaced on disk while it runs (an update) still has its own name.
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    return path;
  }

  Result<BgraPixels> render_window(WindowId w, const WindowArea& area) override {
    std::lock_guard lock(mu_);
    if (!open()) return err("no display");
    if (area.w <= 0 || area.h <= 0) return err("empty area");
    XWindowAttributes own;
    if (!w || !XGetWindowAttributes(dpy_, w, &own)) return err("window is gone");
    if (own.map_state != IsViewable) return err("window is not mapped");
    Window frame = top_level(w);
    XWindowAttributes a;
    if (!frame || !XGetWindowAttributes(dpy_, frame, &a)) return err("window is gone");
    // Without the compositing extension a window has no pixels of its own: reading it would
    // read the screen, overlay and all.
    if (!has_composite_) return err("the X server has no compositing extension");
    keep_redirected(frame, w);

    BgraPixels out;
    out.width = area.w;
    out.height = area.h;
    out.data.assign(static_cast<size_t>(area.w) * area.h * 4, 0);
    // The area is relative to the outer edge; the window's pixels start inside its border.
    // The window may have shrunk since its rectangle was read: read what is left of it.
    int32_t x0 = std::max(area.x - a.border_width, 0), y0 = std::max(area.y - a.border_width, 0);
    int32_t x1 = std::min(area.x - a.border_width + area.w, a.width);
    int32_t y1 = std::min(area.y - a.border_width + area.h, a.height);
    if (x1 <= x0 || y1 <= y0) return err("area lies outside the window");
    XImage* img = XGetImage(dpy_, frame, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                            AllPlanes, ZPixmap);
    if (!img) return err("XGetImage failed");
    size_t dx = static_cast<size_t>(x0 - (area.x - a.border_width)),
           dy = static_cast<size_t>(y0 - (area.y - a.border_width));
    copy_pixels(img, a.visual, out, dx, dy);
    XDestroyImage(img);
    return out;
  }

  // Coordinates on X are never scaled for a process: every program sees physical pixels.
  int dpi_awareness() override { return dpi::kPerMonitor; }

 private:
  bool open() {
    if (dpy_) return true;
    dpy_ = XOpenDisplay(display_name_.empty() ? nullptr : display_name_.c_str());
    if (!dpy_) return false;
    g_own_display.store(dpy_);
    root_ = DefaultRootWindow(dpy_);
    auto atom = [this](const char* name) { return XInternAtom(dpy_, name, False); };
    a_client_list_stacking_ = atom("_NET_CLIENT_LIST_STACKING");
    a_wm_pid_ = atom("_NET_WM_PID");
    a_wm_state_ = atom("_NET_WM_STATE");
    a_state_hidden_ = atom("_NET_WM_STATE_HIDDEN");
    a_window_type_ = atom("_NET_WM_WINDOW_TYPE");
    a_type_desktop_ = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    a_type_utility_ = atom("_NET_WM_WINDOW_TYPE_UTILITY");
    a_type_toolbar_ = atom("_NET_WM_WINDOW_TYPE_TOOLBAR");
    a_type_menu_ = atom("_NET_WM_WINDOW_TYPE_MENU");
    a_type_dock_ = atom("_NET_WM_WINDOW_TYPE_DOCK");
    a_type_splash_ = atom("_NET_WM_WINDOW_TYPE_SPLASH");
    a_type_notification_ = atom("_NET_WM_WINDOW_TYPE_NOTIFICATION");
    a_icccm_state_ = atom("WM_STATE");
    a_take_focus_ = atom("WM_TAKE_FOCUS");
    std::string cm = "_NET_WM_CM_S" + std::to_string(DefaultScreen(dpy_));
    a_compositor_ = atom(cm.c_str());

    int ev, er, major = 0, minor = 0;
    has_composite_ = XCompositeQueryExtension(dpy_, &ev, &er) && XCompositeQueryVersion(dpy_, &major, &minor) &&
                     (major > 0 || minor >= 2);
    major = minor = 0;
    has_input_shape_ = XShapeQueryExtension(dpy_, &ev, &er) && XShapeQueryVersion(dpy_, &major, &minor) &&
                       (major > 1 || (major == 1 && minor >= 1));
    major = minor = 0;
    has_xres_ = XResQueryExtension(dpy_, &ev, &er) && XResQueryVersion(dpy_, &major, &minor) &&
                (major > 1 || (major == 1 && minor >= 2));
    has_randr_ = XRRQueryExtension(dpy_, &ev, &er) && XRRQueryVersion(dpy_, &major, &minor) &&
                 (major > 1 || (major == 1 && minor >= 5));
    return true;
  }

  // The primary monitor, or the whole screen when the server cannot tell. A capture asks
  // several times within a millisecond; monitors change far more rarely than that.
  Monitor primary() {
    auto now = std::chrono::steady_clock::now();
    if (monitor_read_ && now - monitor_at_ < std::chrono::milliseconds(500)) return monitor_;
    monitor_ = read_primary();
    monitor_at_ = now;
    monitor_read_ = true;
    return monitor_;
  }

  Monitor read_primary() {
    Monitor m{0, 0, DisplayWidth(dpy_, DefaultScreen(dpy_)), DisplayHeight(dpy_, DefaultScreen(dpy_))};
    if (!has_randr_) return m;
    int n = 0;
    XRRMonitorInfo* mons = XRRGetMonitors(dpy_, root_, True, &n);
    if (!mons) return m;
    int pick = -1;
    for (int i = 0; i < n; ++i)
      if (mons[i].primary) pick = i;
    if (pick < 0 && n > 0) pick = 0;
    if (pick >= 0) m = Monitor{mons[pick].x, mons[pick].y, mons[pick].width, mons[pick].height};
    XRRFreeMonitors(mons);
    return m;
  }

  // Format-32 properties arrive as longs whatever their type.
  // `ok`: the read succeeded; with `present`, also only when the property exists.
  std::vector<unsigned long> cardinals(Window w, Atom prop, Atom type, bool* ok, bool present = false) {
    std::vector<unsigned long> out;
    Atom actual = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    XMem<unsigned char> data;
    int rc = XGetWindowProperty(dpy_, w, prop, 0, 1 << 16, False, type, &actual, &format, &n, &after, data.out());
    *ok = rc == Success && (!present || actual == type);
    if (rc == Success && data && format == 32) {
      auto* v = reinterpret_cast<unsigned long*>(data.get());
      out.assign(v, v + n);
    }
    return out;
  }

  std::vector<unsigned long> atom_list(Window w, Atom prop, bool* ok) { return cardinals(w, prop, XA_ATOM, ok); }

  Atom first_window_type(Window w) {
    bool ok = false;
    auto types = atom_list(w, a_window_type_, &ok);
    return types.empty() ? 0 : types[0];
  }

  bool has_property(Window w, Atom prop) {
    Atom actual = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    XMem<unsigned char> data;
    int rc = XGetWindowProperty(dpy_, w, prop, 0, 0, False, AnyPropertyType, &actual, &format, &n, &after, data.out());
    return rc == Success && actual != 0;
  }

  // The managed window inside a frame: the first descendant with WM_STATE.
  Window find_client(Window w, int depth) {
    if (has_property(w, a_icccm_state_)) return w;
    if (depth == 0) return 0;
    Window root_ret, parent_ret;
    XMem<Window> children;
    unsigned int n = 0;
    if (!XQueryTree(dpy_, w, &root_ret, &parent_ret, children.out(), &n)) return 0;
    Window found = 0;
    for (unsigned int i = n; i-- > 0 && !found;) found = find_client(children[i], depth - 1);
    return found;
  }

  // The child of the root that holds the window: its frame, or itself without a manager.
  Window top_level(Window w) {
    if (!w) return 0;
    for (int guard = 0; guard < 32; ++guard) {
      Window root_ret, parent = 0;
      XMem<Window> children;
      unsigned int n = 0;
      if (!XQueryTree(dpy_, w, &root_ret, &parent, children.out(), &n)) return 0;
      if (parent == root_ || parent == 0) return w;
      w = parent;
    }
    return 0;
  }

  bool input_shape_empty(Window w) {
    if (!has_input_shape_) return false;
    int count = -1, ordering = 0;
    XMem<XRectangle> rects(XShapeGetRectangles(dpy_, w, ShapeInput, &count, &ordering));
    return count == 0;
  }

  // The "no input" model of the window-manager conventions: the window asks never to be
  // given the keyboard, neither by the manager nor by taking it itself.
  bool refuses_focus(Window w) {
    XMem<XWMHints> hints(XGetWMHints(dpy_, w));
    if (!hints) return false;
    bool no_input = (hints->flags & InputHint) && !hints->input;
    if (!no_input) return false;
    XMem<Atom> protocols;
    int n = 0;
    bool takes_focus = false;
    if (XGetWMProtocols(dpy_, w, protocols.out(), &n))
      for (int i = 0; i < n; ++i) takes_focus |= protocols[i] == a_take_focus_;
    return !takes_focus;
  }

  // Gives the frame a backing pixmap of its own, so that its pixels are never those of
  // the windows over it. Without a compositing manager the pixmap starts out with
  // whatever the screen showed, so the client is asked to paint itself once.
  void keep_redirected(Window frame, Window client) {
    if (std::find(redirected_.begin(), redirected_.end(), frame) != redirected_.end()) return;
    bool managed = XGetSelectionOwner(dpy_, a_compositor_) != 0;
    XCompositeRedirectWindow(dpy_, frame, CompositeRedirectAutomatic);
    redirected_.push_back(frame);
    if (redirected_.size() > kMaxRedirected) {
      XCompositeUnredirectWindow(dpy_, redirected_.front(), CompositeRedirectAutomatic);
      redirected_.pop_front();
    }
    if (!managed) {
      XClearArea(dpy_, frame, 0, 0, 0, 0, True);
      XClearArea(dpy_, client, 0, 0, 0, 0, True);
      XSync(dpy_, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    XSync(dpy_, False);
  }

  static int shift_of(unsigned long mask) {
    if (!mask) return 0;
    int s = 0;
    while (!(mask & 1)) mask >>= 1, ++s;
    return s;
  }

  static uint8_t channel(unsigned long pixel, unsigned long mask, int shift) {
    if (!mask) return 0;
    unsigned long v = (pixel & mask) >> shift, max = mask >> shift;
    return static_cast<uint8_t>(max == 255 ? v : v * 255 / max);
  }

  static void copy_pixels(XImage* img, Visual* visual, BgraPixels& out, size_t dx, size_t dy) {
    unsigned long rm = img->red_mask, gm = img->green_mask, bm = img->blue_mask;
    if (!rm && !gm && !bm && visual) rm = visual->red_mask, gm = visual->green_mask, bm = visual->blue_mask;
    const size_t stride = static_cast<size_t>(out.width) * 4;
    if (img->bits_per_pixel == 32 && img->byte_order == LSBFirst && rm == 0xff0000 && gm == 0xff00 && bm == 0xff) {
      // Blue, green, red, pad in memory: already the layout we answer.
      for (int y = 0; y < img->height; ++y)
        std::memcpy(&out.data[(dy + y) * stride + dx * 4], img->data + static_cast<size_t>(y) * img->bytes_per_line,
                    static_cast<size_t>(img->width) * 4);
      return;
    }
    int rs = shift_of(rm), gs = shift_of(gm), bs = shift_of(bm);
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x) {
        unsigned long p = XGetPixel(img, x, y);
        uint8_t* d = &out.data[(dy + y) * stride + (dx + x) * 4];
        d[0] = channel(p, bm, bs);
        d[1] = channel(p, gm, gs);
        d[2] = channel(p, rm, rs);
        d[3] = 255;
      }
  }

  std::mutex mu_;
  std::string display_name_;
  Display* dpy_ = nullptr;
  Window root_ = 0;
  bool has_composite_ = false, has_input_shape_ = false, has_xres_ = false, has_randr_ = false;
  Atom a_client_list_stacking_ = 0, a_wm_pid_ = 0, a_wm_state_ = 0, a_state_hidden_ = 0, a_window_type_ = 0;
  Atom a_type_desktop_ = 0, a_type_utility_ = 0, a_type_toolbar_ = 0, a_type_menu_ = 0, a_type_dock_ = 0;
  Atom a_type_splash_ = 0, a_type_notification_ = 0, a_icccm_state_ = 0, a_take_focus_ = 0, a_compositor_ = 0;
  std::deque<Window> redirected_;
  Monitor monitor_;
  std::chrono::steady_clock::time_point monitor_at_;
  bool monitor_read_ = false;
};

}  // namespace

std::unique_ptr<Desktop> make_x11_desktop(const char* display) { return std::make_unique<X11Desktop>(display); }

}  // namespace orlu::platform
