/*
 * Opens the library in the constructor and looks its symbols up through find(), keeping a message
 * for what failed.
 */
#include "platform/runtime_library.hpp"

#include <dlfcn.h>

namespace orlu {

RuntimeLibrary::RuntimeLibrary(std::string what, const std::string& file, const char* served_if_loaded)
    : what_(std::move(what)) {
  if (served_if_loaded && dlsym(RTLD_DEFAULT, served_if_loaded)) {
    handle_ = RTLD_DEFAULT;
    // RTLD_DEFAULT is a null pointer in glibc, so success is kept in open_ rather than read from
    // handle_.
    open_ = true;
    return;
  }
  // Local: its symbols serve only the calls made through the table.
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  open_ = handle_ != nullptr;
  if (!open_) {
    const char* e = dlerror();
    error_ = what_ + " cannot be loaded: " + (e ? e : "unknown error");
  }
}

void* RuntimeLibrary::find(const char* symbol, bool needed) {
  if (!open_) return nullptr;
  void* fn = dlsym(handle_, symbol);
  // Only the first missing symbol is reported; later ones leave the message as it is.
  if (!fn && needed && error_.empty()) error_ = what_ + " has no " + symbol;
  return fn;
}

}  // namespace orlu
