#pragma once
// Windows with known content on the real X server: a "game" that is another program
// (this test binary started under another name) showing lines of text, and a full-screen
// stand-in of the overlay that belongs to the test process itself.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orlu::test {

// Geometry of the text lines inside the game window's client area.
inline constexpr int kTextWindowW = 900, kTextWindowH = 260;
inline constexpr int kLineLeft = 10, kLineTop = 15, kLineHeight = 80, kLineBoxH = 66, kLineBoxW = 880;

class TextWindow {
 public:
  // Starts the program showing `text` (lines separated by "\n"); answers once its window
  // is mapped and painted, or nothing after a few seconds.
  static std::unique_ptr<TextWindow> start(const std::filesystem::path& dir, const std::string& text);
  ~TextWindow();

  // The window picks the new text up within about 100 ms.
  void set_text(const std::string& text);
  // Ends the program and waits for it.
  void close();
  pid_t pid() const { return pid_; }
  unsigned long window() const { return window_; }

 private:
  TextWindow() = default;
  std::filesystem::path text_file_;
  pid_t pid_ = -1;
  unsigned long window_ = 0;
};

// Where the client area of a top-level window lies in root coordinates.
std::optional<std::pair<int, int>> client_origin(unsigned long window);

// A red window over the whole screen, kept above the others, owned by this process.
class StandInOverlay {
 public:
  StandInOverlay();
  ~StandInOverlay();
  bool mapped() const { return window_ != 0; }
  unsigned long window() const { return window_; }

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace orlu::test
