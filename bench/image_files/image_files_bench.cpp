// Reads hostile and large image files the way `ocr_image_file` does (the file read whole,
// then decoded), each in a fresh process, and prints the time it took and the process's peak
// resident memory, or the error it was refused with.
//
//   bench_image_files [--keep DIR]
//
// Each line reads
//   <case>: <bytes> bytes, <ms> ms, peak <MB> MB (<MB> MB at the start), <answer>
// The files are made by a process of their own first, so that none of the memory spent making
// them counts for the readers. The targets: under 2 s and 256 MB each, or refused.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ocr/ocr.hpp"
#include "support/image_files.hpp"

namespace fs = std::filesystem;
namespace files = orlu::test::image_files;

namespace {

// One row of the benchmark. The maker process writes the bytes of `make` to `file`, and a reader
// process later opens that same `file`, so the two sides share nothing but the directory.
struct Case {
  const char* name;
  // Must differ from row to row: files are all written before the first is read, so a repeated
  // name would leave both rows reading the later bytes.
  const char* file;
  std::function<std::string()> make;
};

std::vector<Case> cases() {
  // Passes on the pixels of `noise_bgra` without converting them. The rows below capture this
  // lambda by copy, because `make` runs after `cases()` has returned.
  auto noise_rgb = [](int w, int h) {
    auto px = files::noise_bgra(w, h);
    return px;
  };
  return {
      {"valid 16-bit PGM", "deep.pgm", [] { return files::pgm16(64, 64); }},
      {"74-byte JPEG overfilling a Huffman table", "huffman.jpg",
       [] { return files::jpeg_with_overfull_huffman_table(); }},
      {"PNG of 10000x10000 zeros", "zeros.png", [] { return files::png_of_zeros(10000, 10000); }},
      {"GIF announcing 10000x10000", "canvas.gif", [] { return files::gif_announcing(10000, 10000, 2200); }},
      {"3 KB JPEG patched to 10000x10000", "patched.jpg",
       [] { return files::with_jpeg_size(files::jpeg(40, 40, files::noise_bgra(40, 40)), 10000, 10000); }},
      {"3 KB JPEG patched to 4096x4096", "patched-4096.jpg",
       [] { return files::with_jpeg_size(files::jpeg(40, 40, files::noise_bgra(40, 40)), 4096, 4096); }},
      {"progressive JPEG patched to 4096x4096", "patched-progressive.jpg",
       [] { return files::with_jpeg_size(files::jpeg(40, 40, files::noise_bgra(40, 40), true), 4096, 4096); }},
      {"2 KB GIF announcing 4096x4096", "canvas-4096.gif", [] { return files::gif_announcing(4096, 4096, 2200); }},
      {"largest read: PNG of 4096x4096 zeros", "big-zeros.png", [] { return files::png_of_zeros(4096, 4096); }},
      {"largest read: JPEG of 4096x4096 noise", "big-noise.jpg",
       [=] { return files::jpeg(4096, 4096, noise_rgb(4096, 4096)); }},
      {"largest read: progressive JPEG of 4096x4096 noise", "big-noise-progressive.jpg",
       [=] { return files::jpeg(4096, 4096, noise_rgb(4096, 4096), true); }},
      {"largest read: PNG of 2896x2896 noise", "big-noise.png",
       [=] { return files::png(2896, 2896, noise_rgb(2896, 2896)); }},
      {"largest read: GIF of 4096x4096 stripes", "big-stripes.gif",
       [] {
         std::vector<uint8_t> idx(size_t{4096} * 4096);
         // Runs of seven equal pixels: indexes 0 to 6 give 0, 7 to 13 give 1. As 4096 is no
         // multiple of 14, the stripes shift from row to row: row 1 starts at 4096 / 7 = 585,
         // which is odd, so with colour 1.
         for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint8_t>((i / 7) % 2);
         return files::gif(4096, 4096, idx, {0, 0, 0, 255, 255, 255});
       }},
      {"largest read: BMP of 4096x4096, 24 bits", "big.bmp",
       [] { return files::bmp(4096, 4096, 24, std::vector<uint8_t>(size_t{4096} * 4096 * 3, 0x55)); }},
  };
}

// Finds the line starting with `field`, which must include the colon. `stod` skips the padding and
// stops before the "kB" unit, so 262144 kB gives 256. A missing field gives 0.
double megabytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir;
  bool keep = argc == 3 && std::string(argv[1]) == "--keep";
  if (keep)
    dir = argv[2];
  else
    dir = fs::temp_directory_path() / ("orlu-image-files-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Only the recipes are built here; no image bytes exist in this process, whose memory every
  // reader inherits through fork.
  const auto all = cases();

  pid_t maker = ::fork();
  if (maker == 0) {
    for (const auto& c : all) std::ofstream(dir / c.file, std::ios::binary) << c.make();
    std::fflush(nullptr);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(maker, &status, 0);
  // An exception thrown while making a file ends the maker by a signal, so it is caught here too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_image_files: making the files failed\n");
    return 1;
  }

  int over = 0;
  for (const auto& c : all) {
    int pipe_fd[2];
    if (::pipe(pipe_fd) != 0) return 1;
    // The child leaves through `_exit`, so report lines still buffered in the inherited stdout are
    // not printed twice.
    pid_t reader = ::fork();
    if (reader == 0) {
      ::close(pipe_fd[0]);
      const double start_mb = megabytes("VmRSS:");
      auto t0 = std::chrono::steady_clock::now();
      auto img = orlu::decode_image_file((dir / c.file).string());
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      char line[1024];
      std::string answer =
          img ? "read " + std::to_string(img->width) + "x" + std::to_string(img->height) : "refused: " + img.error();
      // `VmHWM` is a high-water mark, so buffers the decoder has already freed still count. The
      // answer goes last because it may contain spaces.
      int n = std::snprintf(line, sizeof line, "%.1f %.1f %.1f %s", ms, megabytes("VmHWM:"), start_mb, answer.c_str());
      (void)!::write(pipe_fd[1], line, static_cast<size_t>(n));
      ::_exit(0);
    }
    ::close(pipe_fd[1]);
    std::string got;
    char buf[1024];
    // Reads until end of file, which comes only once every write end is closed, the parent's own
    // included.
    for (ssize_t n; (n = ::read(pipe_fd[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    ::close(pipe_fd[0]);
    ::waitpid(reader, &status, 0);
    double ms = 0, peak = 0, start = 0;
    int used = 0;
    // `%n` stores the offset of the answer and is not counted in the result: "12.5 180.0 6.0 read
    // 64x64" returns 3 and sets `used` to 15.
    if (!WIFEXITED(status) || std::sscanf(got.c_str(), "%lf %lf %lf %n", &ms, &peak, &start, &used) < 3) {
      std::printf("%s: the reader died (status %d)\n", c.name, status);
      ++over;
      continue;
    }
    std::printf("%s: %ju bytes, %.0f ms, peak %.0f MB (%.0f MB at the start), %s\n", c.name,
                static_cast<uintmax_t>(fs::file_size(dir / c.file)), ms, peak, start, got.c_str() + used);
    // Refused files are held to the limits too, and a case over both counts once.
    if (ms >= 2000 || peak >= 256) ++over;
  }
  if (!keep) fs::remove_all(dir);
  std::printf("image files: %zu read or refused, %d over 2 s or 256 MB\n", all.size(), over);
  return over ? 1 : 0;
}
