// How long a page's call for an on-device reading holds the thread that serves the windows,
// beside how long the reading takes until its answer: every reading of a run, the first of a
// language (its model loads then) included. The windows stay painted when the hold stays far
// under a frame (16 ms) whatever the reading takes. Beside it, the hold of `ping`, a command
// that does nothing, called between the readings: on a loaded machine the scheduler alone
// stalls a thread now and then, and that is what the two share. The hold is also given as the
// calling thread's own CPU time (hold_cpu_*): what the call itself costs it, without the time
// the scheduler gave its core to another thread (the reading's worker, woken by the call, or
// anything else running on the machine).
// Run: bench_screen --benchmark_filter=ReadingCommand
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "ocr/reading.hpp"
#include "platform/tesseract/tesseract_engine.hpp"
#include "support/test_app.hpp"

namespace orlu {
namespace {

const std::filesystem::path kPictures = std::filesystem::path(__FILE__).parent_path() / "data";

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> xs) {
  if (xs.empty()) return 0;
  std::sort(xs.begin(), xs.end());
  return xs[xs.size() / 2];
}

// Each iteration asks for both pictures in a row, the way a player pressing the hotkey twice
// would, and waits for both answers. A fresh engine per run: its first readings load models.
void BM_ReadingCommand_HoldsTheCaller(benchmark::State& state) {
  test::TestApp t;
  if (!t.start()) {
    state.SkipWithError("the test application did not start");
    return;
  }
  auto engine = orlu::make_judging_engine(orlu::platform::make_tesseract_recognizer());
  t.app.platform.ocr = engine.get();
  const std::pair<const char*, const char*> pictures[] = {{"en-600x100.png", "en"}, {"ja-600x100.png", "ja"}};
  std::vector<double> held, held_cpu, pinged, answered;
  double first = 0;
  for (auto _ : state) {
    using Clock = std::chrono::steady_clock;
    std::vector<std::shared_ptr<shell::RecordingResponder>> calls;
    auto start = Clock::now();
    for (const auto& [file, lang] : pictures) {
      calls.push_back(std::make_shared<shell::RecordingResponder>());
      Json args{{"path", (kPictures / file).string()}, {"lang", lang}};
      double c0 = thread_cpu_ms();
      auto t0 = Clock::now();
      t.shell.call("main", "ocr_image_file", args, calls.back());
      held.push_back(ms(Clock::now() - t0));
      held_cpu.push_back(thread_cpu_ms() - c0);
      auto p0 = Clock::now();
      t.shell.call("main", "ping", Json::object(), std::make_shared<shell::RecordingResponder>());
      pinged.push_back(ms(Clock::now() - p0));
    }
    for (auto& c : calls) {
      if (!c->wait(60000) || !c->resolved()) {
        state.SkipWithError(("a reading failed: " + c->error()).c_str());
        return;
      }
    }
    answered.push_back(ms(Clock::now() - start));
    if (first == 0) first = answered.back();
  }
  state.counters["hold_max_ms"] = *std::max_element(held.begin(), held.end());
  state.counters["hold_median_ms"] = median(held);
  state.counters["hold_cpu_max_ms"] = *std::max_element(held_cpu.begin(), held_cpu.end());
  state.counters["ping_hold_max_ms"] = *std::max_element(pinged.begin(), pinged.end());
  state.counters["ping_hold_median_ms"] = median(pinged);
  state.counters["answers_median_ms"] = median(answered);
  state.counters["answers_first_ms"] = first;
}
BENCHMARK(BM_ReadingCommand_HoldsTheCaller)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orlu
