#pragma once
// Tesseract is opened when the first picture is read, not when the program starts: it and
// the image, archive and network libraries it needs are about a third of the program's own
// libraries, and mapping and relocating them held back the first window by tens of
// milliseconds at every start, for a recognizer that many sessions use only minutes later
// or never.
#include <tesseract/capi.h>

#include <string>

namespace orlu::platform {

struct TesseractLibrary {
  decltype(&TessBaseAPICreate) create;
  decltype(&TessBaseAPIDelete) destroy;
  decltype(&TessBaseAPIInit2) init;
  decltype(&TessBaseAPISetVariable) set_variable;
  decltype(&TessBaseAPISetPageSegMode) set_page_seg_mode;
  decltype(&TessBaseAPISetImage) set_image;
  decltype(&TessBaseAPISetSourceResolution) set_source_resolution;
  decltype(&TessBaseAPIRecognize) recognize;
  decltype(&TessBaseAPIGetIterator) get_iterator;
  decltype(&TessBaseAPIClear) clear;
  decltype(&TessBaseAPIEnd) end;
  decltype(&TessDeleteText) delete_text;
  decltype(&TessResultIteratorDelete) iterator_delete;
  decltype(&TessResultIteratorCopy) iterator_copy;
  decltype(&TessResultIteratorGetPageIteratorConst) page_iterator;
  decltype(&TessResultIteratorNext) next;
  decltype(&TessResultIteratorGetUTF8Text) text;
  decltype(&TessResultIteratorConfidence) confidence;
  decltype(&TessPageIteratorIsAtBeginningOf) is_at_beginning_of;
  decltype(&TessPageIteratorBoundingBox) bounding_box;
  // From the OpenMP runtime the library brings with it; nullptr in a build without one.
  void (*set_max_active_levels)(int);
};

// Opens the library on the first call, from whichever thread makes it, and gives the same
// table on every later one. Without the library (or with one that lacks a function) it
// gives nullptr and says why in `why`, every time.
const TesseractLibrary* tesseract_library(std::string& why);

}  // namespace orlu::platform
