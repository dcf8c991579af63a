#include "platform/tesseract/tesseract_library.hpp"

#include <dlfcn.h>
#include <tesseract/version.h>

namespace orlu::platform {

namespace {

struct Opened {
  TesseractLibrary lib{};
  std::string error;  // empty when lib is whole
};

Opened open_library() {
  Opened o;
  const std::string name = "libtesseract.so." + std::to_string(TESSERACT_MAJOR_VERSION);
  // Local: its symbols serve only the calls made through the table.
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* e = dlerror();
    o.error = "engine: the recognizer library " + name + " cannot be loaded: " + (e ? e : "unknown error");
    return o;
  }
  auto need = [&](auto& fn, const char* symbol) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, symbol));
    if (!fn && o.error.empty()) o.error = "engine: the recognizer library " + name + " has no " + symbol;
  };
  TesseractLibrary& l = o.lib;
  need(l.create, "TessBaseAPICreate");
  need(l.destroy, "TessBaseAPIDelete");
  need(l.init, "TessBaseAPIInit2");
  need(l.set_variable, "TessBaseAPISetVariable");
  need(l.set_page_seg_mode, "TessBaseAPISetPageSegMode");
  need(l.set_image, "TessBaseAPISetImage");
  need(l.set_source_resolution, "TessBaseAPISetSourceResolution");
  need(l.recognize, "TessBaseAPIRecognize");
  need(l.get_iterator, "TessBaseAPIGetIterator");
  need(l.clear, "TessBaseAPIClear");
  need(l.end, "TessBaseAPIEnd");
  need(l.delete_text, "TessDeleteText");
  need(l.iterator_delete, "TessResultIteratorDelete");
  need(l.iterator_copy, "TessResultIteratorCopy");
  need(l.page_iterator, "TessResultIteratorGetPageIteratorConst");
  need(l.next, "TessResultIteratorNext");
  need(l.text, "TessResultIteratorGetUTF8Text");
  need(l.confidence, "TessResultIteratorConfidence");
  need(l.is_at_beginning_of, "TessPageIteratorIsAtBeginningOf");
  need(l.bounding_box, "TessPageIteratorBoundingBox");
  // Looked up among the library's own dependencies.
  l.set_max_active_levels = reinterpret_cast<void (*)(int)>(dlsym(handle, "omp_set_max_active_levels"));
  // The handle stays open for the life of the process, whatever was found.
  return o;
}

}  // namespace

const TesseractLibrary* tesseract_library(std::string& why) {
  static const Opened opened = open_library();
  if (!opened.error.empty()) {
    why = opened.error;
    return nullptr;
  }
  return &opened.lib;
}

}  // namespace orlu::platform
