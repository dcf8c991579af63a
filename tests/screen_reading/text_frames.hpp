#pragma once
// Frames that look like a game's dialogue box, for the change detector and the realtime loop:
// scenery that can move, a semi-transparent box over it, glyphs drawn as bright strokes with a
// soft fringe, and a small "next" mark.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "capture/capture.hpp"

namespace orlu::test {

struct BoxScene {
  int32_t width = 320, height = 96;
  double phase = 0;  // the scenery's moment; 0 with `animated` false is a flat colour
  bool animated = false;
  double box_alpha = 0.78;              // the dialogue box over the scenery
  std::vector<std::vector<int>> lines;  // glyph ids per line; id 0 is a small full stop
  int glyph = 20;                       // glyph cell size in pixels
  bool mark = false;                    // the blinking "next" mark, bottom right, clear of the text
  // The game's own button row along the box's bottom edge, as glyph ids, `button_glyph`
  // pixels tall; it stays whatever the text does.
  std::vector<int> buttons;
  int button_glyph = 12;
  // Hard-edged black and white stripes behind the box, `stripe` pixels wide, shifted right by
  // `phase` * 7 pixels: scenery whose edges are as sharp as text.
  int stripe = 0;
  // Small sharp flakes drawn over everything, the box and the text included; their places
  // follow from `phase`, as snow falling would.
  int particles = 0;
  // Rows where still scenery behind the box has a hard bright ledge one pixel tall, across the
  // box: a bench's edge, a window sill.
  std::vector<int> ledges;
};

namespace detail {

inline void blend(CapturedImage& img, int x, int y, double r, double g, double b, double a) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
  uint8_t* p = &img.data[(static_cast<size_t>(y) * img.width + x) * 4];
  p[0] = static_cast<uint8_t>(std::lround(p[0] * (1 - a) + b * a));
  p[1] = static_cast<uint8_t>(std::lround(p[1] * (1 - a) + g * a));
  p[2] = static_cast<uint8_t>(std::lround(p[2] * (1 - a) + r * a));
}

// A bright stroke one pixel wide with a half-covered fringe on either side, as anti-aliased
// text has.
inline void stroke(CapturedImage& img, int x0, int y0, int x1, int y1) {
  int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  bool horizontal = std::abs(x1 - x0) >= std::abs(y1 - y0);
  for (int i = 0; i <= n; ++i) {
    int x = x0 + (n ? (x1 - x0) * i / n : 0), y = y0 + (n ? (y1 - y0) * i / n : 0);
    for (int w = 0; w < 2; ++w) {
      int dx = horizontal ? 0 : w, dy = horizontal ? w : 0;
      blend(img, x + dx, y + dy, 255, 255, 255, 1.0);
    }
    int fx = horizontal ? 0 : 1, fy = horizontal ? 1 : 0;
    blend(img, x - fx, y - fy, 255, 255, 255, 0.45);
    blend(img, x + 2 * fx, y + 2 * fy, 255, 255, 255, 0.45);
  }
}

inline void glyph(CapturedImage& img, int id, int x, int y, int size) {
  if (id == 0) {  // a full stop: a small ring low in the cell
    int cx = x + size / 4, cy = y + size - size / 4, r = std::max(2, size / 8);
    for (int a = 0; a < 24; ++a) {
      double t = a * M_PI / 12;
      blend(img, cx + static_cast<int>(std::lround(r * std::cos(t))),
            cy + static_cast<int>(std::lround(r * std::sin(t))), 255, 255, 255, 1.0);
    }
    return;
  }
  // Three strokes chosen by the id: different ids look different, like different characters.
  int s = size - 4;
  unsigned h = static_cast<unsigned>(id) * 2654435761u;
  for (int k = 0; k < 3; ++k, h = h * 1103515245u + 12345u) {
    int a = static_cast<int>(h >> 8) % s, b = static_cast<int>(h >> 16) % s;
    switch ((h >> 28) % 3) {
      case 0: stroke(img, x + 2, y + 2 + a, x + 2 + s - 1, y + 2 + a); break;
      case 1: stroke(img, x + 2 + a, y + 2, x + 2 + a, y + 2 + s - 1); break;
      default: stroke(img, x + 2 + a / 2, y + 2, x + 2 + b / 2 + s / 2, y + 2 + s - 1); break;
    }
  }
}

}  // namespace detail

inline CapturedImage paint(const BoxScene& scene) {
  CapturedImage img;
  img.width = img.w = scene.width;
  img.height = img.h = scene.height;
  img.data.assign(static_cast<size_t>(scene.width) * scene.height * 4, 255);
  for (int y = 0; y < scene.height; ++y)
    for (int x = 0; x < scene.width; ++x) {
      uint8_t* p = &img.data[(static_cast<size_t>(y) * scene.width + x) * 4];
      double r = 40, g = 60, b = 90;
      if (scene.animated) {
        // Sky that shifts hue, and a bright soft sun drifting across.
        double s = 0.5 + 0.5 * std::sin(scene.phase);
        r = 40 + 120 * s + 60.0 * y / scene.height;
        g = 70 + 50 * s;
        b = 150 - 90 * s;
        double cx = std::fmod(scene.phase * 60, scene.width + 80.0) - 40, cy = scene.height * 0.5;
        double d = std::hypot(x - cx, y - cy) / 50.0;
        if (d < 1) {
          double k = (1 - d) * (1 - d);
          r += (255 - r) * k;
          g += (240 - g) * k;
          b += (200 - b) * k;
        }
      }
      p[0] = static_cast<uint8_t>(std::clamp(b, 0.0, 255.0));
      p[1] = static_cast<uint8_t>(std::clamp(g, 0.0, 255.0));
      p[2] = static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
    }
  if (scene.stripe > 0) {
    int shift = static_cast<int>(std::lround(scene.phase * 7));
    for (int y = 0; y < scene.height; ++y)
      for (int x = 0; x < scene.width; ++x) {
        uint8_t v = ((x + shift) / scene.stripe) % 2 ? 235 : 15;
        uint8_t* p = &img.data[(static_cast<size_t>(y) * scene.width + x) * 4];
        p[0] = p[1] = p[2] = v;
      }
  }
  for (int y : scene.ledges)
    for (int x = 0; x < scene.width && y >= 0 && y < scene.height; ++x) {
      uint8_t* p = &img.data[(static_cast<size_t>(y) * scene.width + x) * 4];
      p[0] = p[1] = p[2] = 255;
    }
  const int bx0 = 4, by0 = 4, bx1 = scene.width - 4, by1 = scene.height - 4;
  for (int y = by0; y < by1; ++y)
    for (int x = bx0; x < bx1; ++x) detail::blend(img, x, y, 10, 12, 30, scene.box_alpha);
  for (size_t l = 0; l < scene.lines.size(); ++l)
    for (size_t i = 0; i < scene.lines[l].size(); ++i)
      detail::glyph(img, scene.lines[l][i], 10 + static_cast<int>(i) * scene.glyph,
                    8 + static_cast<int>(l) * (scene.glyph + 4), scene.glyph);
  for (size_t i = 0; i < scene.buttons.size(); ++i)
    detail::glyph(img, scene.buttons[i], 10 + static_cast<int>(i) * (scene.button_glyph + 6),
                  by1 - scene.button_glyph - 2, scene.button_glyph);
  if (scene.mark) {
    int mx = bx1 - 18, my = by1 - 14;
    for (int row = 0; row < 8; ++row)
      for (int x = mx + row; x < mx + 14 - row; ++x) detail::blend(img, x, my + row, 255, 220, 120, 1.0);
  }
  for (int k = 0; k < scene.particles; ++k) {
    // Each flake falls at its own speed from its own column and wraps round at the bottom.
    unsigned h = static_cast<unsigned>(k + 1) * 2246822519u;
    double speed = 9 + (h >> 8) % 13;
    int x = static_cast<int>((h >> 4) % static_cast<unsigned>(scene.width)) +
            static_cast<int>(std::lround(4 * std::sin(scene.phase + k)));
    int y = static_cast<int>(std::fmod((h >> 12) % 97 + scene.phase * speed, scene.height + 6.0)) - 3;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (dx == 0 || dy == 0) detail::blend(img, x + dx, y + dy, 255, 255, 255, 1.0);
  }
  return img;
}

// The first n glyphs of a line of distinct glyphs starting at `first`.
inline std::vector<int> typed(int first, int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(first + i);
  return out;
}

}  // namespace orlu::test
