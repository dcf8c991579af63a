#pragma once
// Glyphs at a line's ends that the recognizer read from something other than the text: the
// box's frame where the region cuts through it, or a sprite beside the box. They ride along
// with the line into every request, subtitle and capture, so a reading loses them first.
#include <vector>

#include "ocr/ocr.hpp"

namespace orlu {

// Takes off each line's first and last words while they look stray: a word of at most two
// glyphs that stands apart from the rest of the line by more than a glyph's height, or is
// far taller or shorter than the line's other words. The line's text loses the word only where it begins or ends with
// it, and a line keeps at least one word. Returns whether anything was taken off.
bool drop_stray_edge_words(std::vector<OcrLine>& lines, int32_t width, int32_t height);

}  // namespace orlu
