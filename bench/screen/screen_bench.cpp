// Screen reading without a display: the frame hash of the realtime loop, and on-device
// recognition of fixed 600 x 100 pictures in-process against the tesseract command line
// started once per picture, the way many tools call it.
// Run: bench_screen [--benchmark_filter=...]; bench/screen.sh prints the medians and ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ocr/ocr.hpp"
#include "ocr/reading.hpp"
#include "platform/tesseract/tesseract_engine.hpp"
#include "realtime/realtime.hpp"

extern char** environ;

namespace orlu {
namespace {

const std::filesystem::path kData = std::filesystem::path(__FILE__).parent_path() / "data";

struct Picture {
  const char* file;
  const char* tag;
  const char* model;
};
const Picture kPictures[] = {{"en-600x100.png", "en", "eng"}, {"ja-600x100.png", "ja", "jpn"}};

void BM_FrameDhash_600x100(benchmark::State& state) {
  CapturedImage img;
  img.width = img.w = 600;
  img.height = img.h = 100;
  img.data.resize(600 * 100 * 4);
  std::mt19937 rng(7);
  for (auto& b : img.data) b = static_cast<uint8_t>(rng());
  for (auto _ : state) benchmark::DoNotOptimize(frame_dhash(img));
}
BENCHMARK(BM_FrameDhash_600x100);

void BM_Recognize_InProcess(benchmark::State& state) {
  const Picture& p = kPictures[state.range(0)];
  static auto engine = orlu::make_judging_engine(orlu::platform::make_tesseract_recognizer());
  auto img = decode_image_file((kData / p.file).string());
  if (!img) {
    state.SkipWithError(img.error().c_str());
    return;
  }
  platform::BitmapView view{img->bgra.data(), img->width, img->height};
  auto warm = engine->recognize(view, std::string(p.tag),
                                orlu::platform::Readers::Screen);  // loads the model once, as the program does
  if (!warm) {
    state.SkipWithError(warm.error().c_str());
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(engine->recognize(view, std::string(p.tag), orlu::platform::Readers::Screen));
  state.SetLabel(p.tag);
}
BENCHMARK(BM_Recognize_InProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Recognize_CommandLine(benchmark::State& state) {
  const Picture& p = kPictures[state.range(0)];
  std::string file = (kData / p.file).string();
  // The child gets the environment a tool would give it, without our thread limit.
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "OMP_THREAD_LIMIT=", 17) != 0) env.push_back(*e);
  env.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::string model = p.model;
  char* argv[] = {const_cast<char*>("tesseract"), file.data(),  const_cast<char*>("stdout"),
                  const_cast<char*>("-l"),        model.data(), nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawnp(&pid, "tesseract", &fa, nullptr, argv, env.data()) != 0) {
      state.SkipWithError("cannot start tesseract");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("tesseract failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&fa);
  state.SetLabel(p.tag);
}
BENCHMARK(BM_Recognize_CommandLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orlu

BENCHMARK_MAIN();
