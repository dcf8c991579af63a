#pragma once
#include "util/json.hpp"

namespace orlu {

// A rectangle as fractions of the primary screen: left, top, width, height.
struct RegionFrac {
  double fx = 0, fy = 0, fw = 0, fh = 0;
};

// x, y, w, h; as fractions of an image or of the screen, depending on where it appears.
struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

// An interactive rectangle of the overlay in physical pixels relative to its top-left corner.
struct RegionInput {
  double x = 0, y = 0, w = 0, h = 0;
  bool contains(double px, double py) const { return x <= px && px <= x + w && y <= py && py <= y + h; }
};

inline void to_json(Json& j, const Rect& r) { j = Json{{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}}; }

}  // namespace orlu
