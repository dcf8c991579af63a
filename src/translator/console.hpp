#pragma once
// Console-only lines of the translator: written whole (one write per line, line feed
// included) so that lines of concurrent tasks never mix.
#include <cstdio>
#include <string>

namespace orlu::translator {

inline void console_line(std::FILE* stream, std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

inline void console_out(std::string line) { console_line(stdout, std::move(line)); }
inline void console_err(std::string line) { console_line(stderr, std::move(line)); }

}  // namespace orlu::translator
