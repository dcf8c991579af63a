/*
 * Loads the Tesseract shared library at run time and fills one table with pointers to its C
 * functions. tesseract_library keeps the result of open_library, table and error together, in a
 * function-local static, and passes it to usable on each call.
 */
#include "platform/tesseract/tesseract_library.hpp"

#include <tesseract/version.h>

#include "platform/runtime_library.hpp"

namespace orlu::platform {

namespace {

Opened<TesseractLibrary> open_library() {
  // The major version comes from the headers that also give the table its pointer types, so
  // library and signatures match: headers of major version 5 ask for "libtesseract.so.5".
  const std::string file = "libtesseract.so." + std::to_string(TESSERACT_MAJOR_VERSION);
  RuntimeLibrary from("engine: the recognizer library " + file, file);
  Opened<TesseractLibrary> o;
  TesseractLibrary& l = o.table;
  from.need(l.create, "TessBaseAPICreate");
  from.need(l.destroy, "TessBaseAPIDelete");
  from.need(l.init, "TessBaseAPIInit2");
  from.need(l.set_variable, "TessBaseAPISetVariable");
  from.need(l.set_page_seg_mode, "TessBaseAPISetPageSegMode");
  from.need(l.set_image, "TessBaseAPISetImage");
  from.need(l.set_source_resolution, "TessBaseAPISetSourceResolution");
  from.need(l.recognize, "TessBaseAPIRecognize");
  from.need(l.get_iterator, "TessBaseAPIGetIterator");
  from.need(l.clear, "TessBaseAPIClear");
  from.need(l.end, "TessBaseAPIEnd");
  from.need(l.delete_text, "TessDeleteText");
  from.need(l.iterator_delete, "TessResultIteratorDelete");
  from.need(l.iterator_copy, "TessResultIteratorCopy");
  from.need(l.page_iterator, "TessResultIteratorGetPageIteratorConst");
  from.need(l.next, "TessResultIteratorNext");
  from.need(l.text, "TessResultIteratorGetUTF8Text");
  from.need(l.confidence, "TessResultIteratorConfidence");
  from.need(l.is_at_beginning_of, "TessPageIteratorIsAtBeginningOf");
  from.need(l.bounding_box, "TessPageIteratorBoundingBox");
  // Found among the library's own dependencies.
  from.want(l.set_max_active_levels, "omp_set_max_active_levels");
  o.error = from.error();
  return o;
}

}  // namespace

const TesseractLibrary* tesseract_library(std::string& why) {
  // Concurrent first callers wait here while one of them loads. A failed load is kept too, so it
  // is not retried within the process.
  static const auto opened = open_library();
  return usable(opened, why);
}

}  // namespace orlu::platform
