#pragma once
// What the recognizer is given to read from a game's rectangle. Game text sits on boxes,
// gradients and whole scenes, light or dark, often outlined or shadowed; the recognizer
// reads best dark, clean text on white at the size it was trained on. So the picture is made
// grey, the strokes of the text are found by their contrast with what is right around them
// (a morphological top-hat: wide shapes of the background drop out whatever their
// brightness), the result is brought to the recognizer's text size and freed of frame lines
// and large shapes.
#include <cstdint>
#include <vector>

#include "platform/ocr_engine.hpp"

namespace orlu::page {

using platform::BitmapView;

struct Grey {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> px;  // rows top-down without gaps
};

// Brightness with the weights of the frame hash.
Grey to_grey(const BitmapView& bitmap);

Grey inverted(const Grey& g);

// The least (or greatest) of each pixel's three colours. Light text is light in all three,
// where a coloured sprite or scene behind it is not: the least keeps it apart from them, as
// the greatest keeps dark text apart from a coloured ground.
Grey least_channel(const BitmapView& bitmap);
Grey greatest_channel(const BitmapView& bitmap);

// Resized by `factor` (both sides): bilinear when enlarging, the mean of the covered
// pixels when shrinking; at least 1 x 1.
Grey scaled(const Grey& g, double factor);

// Greatest (dilated) or least (eroded) value in the square of side 2 * radius + 1 around
// each pixel.
Grey dilated(const Grey& g, int radius);
Grey eroded(const Grey& g, int radius);

// The threshold that best splits the histogram into two classes (Otsu); values above it are
// the bright class.
int otsu_threshold(const Grey& g);

// Whether the text is likelier light on dark than dark on light: text covers less of a
// rectangle than what it is written on.
bool light_text_likelier(const Grey& g);

// Black (0) where a shape darker than its surroundings and narrower than 2 * radius + 1
// lies, by more than kLeastStrokeContrast levels, white (255) elsewhere: the strokes of dark
// text, whatever lies behind them.
inline constexpr int kLeastStrokeContrast = 16;
Grey dark_strokes(const Grey& g, int radius);

// How far the strokes of dark text stand out from what lies right around them: the contrast
// that the hundredth of the picture standing out most reaches.
double stroke_contrast(const Grey& dark_text, int radius);

// The picture in which light text is dark, for `prepare`: the inverted least of each pixel's
// colours, or the greatest where the text is far clearer there.
Grey light_text(const BitmapView& bitmap);

// A connected set of black pixels, 8-connected.
struct Component {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // inclusive
  int32_t pixels = 0;
  int32_t width() const { return right - left + 1; }
  int32_t height() const { return bottom - top + 1; }
};

// The components of a black-on-white picture, and in `label` (when given) which component
// each pixel belongs to, -1 for white.
std::vector<Component> components(const Grey& binary, std::vector<int32_t>* label = nullptr);

// The height of the characters of a black-on-white picture: the median height of its
// components weighted by their pixels, so that dots, accents and loose strokes count for
// less than whole characters; 0 when it holds no text-sized components.
int text_height(const Grey& binary, const std::vector<Component>& comps);

// Whitens what cannot be text of that height: frame and rule lines, shapes far taller than
// a character, and large shapes cut by the edge of the picture within its blank frame
// `margin` pixels wide. Characters of lines set without leading, joined down the lines, are
// text.
void remove_non_text(Grey& binary, int text_h, int margin = 0);

// Lines of text of that height whose characters touch down the lines (a small font set
// without leading), parted by blank rows where least of them crosses.
void part_lines(Grey& binary, int text_h);

// The picture the recognizer reads for text that is dark in `dark_text`, the factor by which
// it was scaled from it, and the white margin laid around it on every side, in its pixels.
struct Prepared {
  Grey binary;
  double scale = 1;
  int margin = 0;
};

// `g` inside a frame of `value` `margin` pixels wide.
Grey framed(const Grey& g, int margin, uint8_t value = 255);
Prepared prepare(const Grey& dark_text, int target_text_height);

}  // namespace orlu::page
