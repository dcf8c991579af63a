#pragma once
// Glyphs at a line's ends that the recognizer read from something other than the text: the
// box's frame where the region cuts through it, or a sprite beside the box. They ride along
// with the line into every request, subtitle and capture, so a reading loses them first.
#include <string>
#include <vector>

#include "ocr/ocr.hpp"

namespace orlu {

// Takes off each line's first and last words while they look stray: a word of at most two
// glyphs that stands apart from the rest of the line by more than a glyph's height, or is
// far taller or shorter than the line's other words. The line's text loses the word only where it begins or ends with
// it, and a line keeps at least one word. Returns whether anything was taken off.
bool drop_stray_edge_words(std::vector<OcrLine>& lines, int32_t width, int32_t height);

// Joins to the line above it a line of at most two glyphs that is where the text wraps to:
// it starts at the left edge of the line before, follows it at a line's spacing with glyphs
// of its height, and the line before ends no sentence. The last glyphs of a line wrapped
// onto a row of their own ("ら。") look like a fleck read under the dialogue and would be
// lost with it. `joiner` goes between the two (a blank, or nothing for scripts without).
// Returns whether any line was joined.
bool join_wrapped_tails(std::vector<OcrLine>& lines, int32_t width, int32_t height, const std::string& joiner);

}  // namespace orlu
