#pragma once
// A library opened while the program runs rather than linked: what it costs at start (its
// own mapping and relocation, and those of everything it brings) is paid on first use. The
// opening itself is a system service (posix_runtime_library.cpp).
#include <string>

namespace orlu {

class RuntimeLibrary {
 public:
  // Opens `file` (a soname), described in errors as `what`. With `served_if_loaded`, a
  // process that already has a library defining that symbol (a program linked with it)
  // is served by the libraries it has, and `file` is not opened.
  RuntimeLibrary(std::string what, const std::string& file, const char* served_if_loaded = nullptr);

  // Points `fn` at `symbol`; a needed one that is missing makes the library unusable.
  template <class Fn>
  void need(Fn& fn, const char* symbol) {
    fn = reinterpret_cast<Fn>(find(symbol, true));
  }
  // Points `fn` at `symbol`, or at nothing where the library has none.
  template <class Fn>
  void want(Fn& fn, const char* symbol) {
    fn = reinterpret_cast<Fn>(find(symbol, false));
  }

  // Empty while the library opened and every needed function was found; else the first
  // thing that failed. The library stays open for the life of the process either way.
  const std::string& error() const { return error_; }

 private:
  void* find(const char* symbol, bool needed);

  std::string what_;
  void* handle_ = nullptr;  // RTLD_DEFAULT, a null pointer, where the process serves
  bool open_ = false;
  std::string error_;
};

// A table of a library's functions, as opening it left it.
template <class Table>
struct Opened {
  Table table{};
  std::string error;  // empty when the table is whole
};

// The table, or nullptr with `why` set when the library could not serve it.
template <class Table>
const Table* usable(const Opened<Table>& opened, std::string& why) {
  if (!opened.error.empty()) {
    why = opened.error;
    return nullptr;
  }
  return &opened.table;
}

}  // namespace orlu
