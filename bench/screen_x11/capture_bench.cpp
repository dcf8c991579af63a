// Screen reading on a real X server: the capture of a 600 x 100 region from a window, and
// the processor time a realtime loop takes while its region does not change.
// Needs DISPLAY (with a compositor, as on a desktop). bench/screen.sh starts one if needed.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <thread>

#include "capture/capture.hpp"
#include "ocr/ocr.hpp"
#include "ocr/reading.hpp"
#include "platform/tesseract/tesseract_engine.hpp"
#include "platform/x11/x11_desktop.hpp"
#include "realtime/realtime.hpp"
#include "support/test_app.hpp"
#include "target/target.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace orlu {
namespace {

using namespace std::chrono_literals;

// A 1280 x 720 window of this process with some drawing in it.
class Window1280 {
 public:
  Window1280() {
    d_ = XOpenDisplay(nullptr);
    if (!d_) return;
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1280, 720, 0, 0, 0x203040);
    unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(d_, w_, XInternAtom(d_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XMapRaised(d_, w_);
    XSync(d_, False);
    std::this_thread::sleep_for(500ms);
  }
  ~Window1280() {
    if (d_) XCloseDisplay(d_);
  }
  void draw() {
    GC gc = XCreateGC(d_, w_, 0, nullptr);
    for (int i = 0; i < 40; ++i) {
      XSetForeground(d_, gc, 0x10101 * static_cast<unsigned long>(i * 6));
      XFillRectangle(d_, w_, gc, 20 + i * 30, 200 + (i % 5) * 20, 25, 60);
    }
    XFreeGC(d_, gc);
    XSync(d_, False);
  }
  bool ok() const { return d_ && w_; }
  unsigned long id() const { return w_; }

 private:
  Display* d_ = nullptr;
  unsigned long w_ = 0;
};

struct Rig {
  Rig() {
    desktop = platform::make_x11_desktop();
    ocr = orlu::make_judging_engine(orlu::platform::make_tesseract_recognizer());
    app.app.platform.desktop = desktop.get();
    app.app.platform.ocr = ocr.get();
    (void)app.start();
    // Capture once so that the window keeps its own pixmap, then paint into it.
    (void)desktop->render_window(win.id(), {0, 0, 1, 1});
    win.draw();
    app.target.set(RememberedTarget{win.id(), static_cast<uint32_t>(getpid())});
  }
  std::unique_ptr<platform::Desktop> desktop;
  std::unique_ptr<platform::OcrEngine> ocr;
  test::TestApp app;
  Window1280 win;
};

Rig* rig() {
  static Rig* r = std::getenv("DISPLAY") ? new Rig : nullptr;
  return r;
}

// 600 x 100 pixels inside the window, wherever the window manager put it.
RegionFrac region_600x100() {
  double W = rig()->desktop->screen_width(), H = rig()->desktop->screen_height();
  auto r = rig()->desktop->window_rect(rig()->win.id());
  double x = r ? r->left + 100 : 100, y = r ? r->top + 150 : 150;
  return RegionFrac{x / W, y / H, 600 / W, 100 / H};
}

void BM_CaptureTargetRegion_600x100(benchmark::State& state) {
  if (!rig() || !rig()->win.ok()) {
    state.SkipWithError("needs an X display");
    return;
  }
  RegionFrac r = region_600x100();
  for (auto _ : state) {
    auto img = capture_target_region(rig()->app.app.platform.desktop, rig()->app.target, rig()->app.log, r);
    if (!img || img->w != 600 || img->h != 100) {
      state.SkipWithError(img ? "wrong size" : img.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(img->data.data());
  }
}
BENCHMARK(BM_CaptureTargetRegion_600x100)->Unit(benchmark::kMicrosecond)->UseRealTime();

double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The loop at its real pace; the first frame is read (recognised) before measuring starts,
// so what is measured is the steady state of an unchanged region: capture and hash.
void BM_RealtimeLoopIdleCpu(benchmark::State& state) {
  if (!rig() || !rig()->win.ok()) {
    state.SkipWithError("needs an X display");
    return;
  }
  auto& t = rig()->app;
  const auto seconds = std::chrono::seconds(state.range(0));
  for (auto _ : state) {
    t.shell.clear_events();
    RegionFrac r = region_600x100();
    (void)start_realtime(t.app, t.realtime, t.target, r, std::string("en"));
    for (int i = 0; i < 200 && t.shell.events().empty(); ++i) std::this_thread::sleep_for(50ms);
    double cpu0 = process_cpu_seconds();
    auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(seconds);
    double cpu = process_cpu_seconds() - cpu0;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    (void)stop_realtime(t.realtime);
    t.realtime.wait_loops_ended(5s);
    int unchanged = 0, read = 0;
    for (const auto& e : t.shell.events()) {
      if (e.event != "ol://realtime-stats") continue;
      (e.payload["changed"] == true ? read : unchanged)++;
    }
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["frames_skipped"] = unchanged;
    state.counters["frames_read"] = read;
  }
}
BENCHMARK(BM_RealtimeLoopIdleCpu)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace orlu

BENCHMARK_MAIN();
