#pragma once
// Console-only lines (never in the log file): written whole, one write per line with its
// line feed, so that lines of concurrent tasks never mix.
#include <cstdio>
#include <string>

namespace orlu::console {

inline void line(std::FILE* stream, std::string text) {
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

inline void out(std::string text) { line(stdout, std::move(text)); }
inline void error(std::string text) { line(stderr, std::move(text)); }

}  // namespace orlu::console
