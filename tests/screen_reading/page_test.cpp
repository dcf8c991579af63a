#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "ocr/prepare.hpp"

namespace orlu::page {
namespace {

Grey picture(int32_t w, int32_t h, uint8_t value) {
  Grey g;
  g.width = w;
  g.height = h;
  g.px.assign(static_cast<size_t>(w) * h, value);
  return g;
}

void fill(Grey& g, int32_t x0, int32_t y0, int32_t w, int32_t h, uint8_t value) {
  for (int32_t y = y0; y < y0 + h; ++y)
    for (int32_t x = x0; x < x0 + w; ++x) g.px[static_cast<size_t>(y) * g.width + x] = value;
}

uint8_t at(const Grey& g, int32_t x, int32_t y) { return g.px[static_cast<size_t>(y) * g.width + x]; }

TEST(PageFilters, DilateAndErodeTakeTheExtremeOfTheSquareCutAtTheEdges) {
  std::mt19937 rng(3);
  struct Case {
    int32_t w, h;
    int radius;
  } cases[] = {{1, 1, 1}, {7, 5, 1}, {13, 9, 2}, {40, 17, 4}, {9, 30, 8}, {5, 3, 6}};
  for (const auto& k : cases) {
    Grey g = picture(k.w, k.h, 0);
    for (auto& v : g.px) v = static_cast<uint8_t>(rng());
    Grey hi = dilated(g, k.radius), lo = eroded(g, k.radius);
    for (int32_t y = 0; y < k.h; ++y)
      for (int32_t x = 0; x < k.w; ++x) {
        uint8_t mx = 0, mn = 255;
        for (int32_t v = std::max(0, y - k.radius); v <= std::min(k.h - 1, y + k.radius); ++v)
          for (int32_t u = std::max(0, x - k.radius); u <= std::min(k.w - 1, x + k.radius); ++u)
            mx = std::max(mx, at(g, u, v)), mn = std::min(mn, at(g, u, v));
        ASSERT_EQ(at(hi, x, y), mx) << k.w << "x" << k.h << " r" << k.radius << " at " << x << "," << y;
        ASSERT_EQ(at(lo, x, y), mn) << k.w << "x" << k.h << " r" << k.radius << " at " << x << "," << y;
      }
  }
}

// White text over a green sprite: by brightness the two are close, by the least colour
// they are far apart; dark text on a coloured ground likewise by the greatest.
TEST(PageFilters, TheLeastAndGreatestColourKeepTextApartFromColouredGrounds) {
  struct Case {
    uint8_t b, g, r;
    uint8_t least, greatest;
  } cases[] = {{255, 255, 255, 255, 255},
               {40, 230, 60, 40, 230},
               {200, 255, 200, 200, 255},
               {0, 0, 0, 0, 0},
               {250, 10, 90, 10, 250}};
  // Sized first and written in place: g++ 12 at -O3 warns falsely on inserting a list.
  std::vector<uint8_t> bgra(std::size(cases) * 4);
  for (size_t i = 0; i < std::size(cases); ++i) {
    bgra[4 * i] = cases[i].b;
    bgra[4 * i + 1] = cases[i].g;
    bgra[4 * i + 2] = cases[i].r;
    bgra[4 * i + 3] = 255;
  }
  BitmapView view{bgra.data(), static_cast<int32_t>(std::size(cases)), 1};
  Grey lo = least_channel(view), hi = greatest_channel(view);
  ASSERT_EQ(lo.px.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(lo.px[i], cases[i].least) << i;
    EXPECT_EQ(hi.px[i], cases[i].greatest) << i;
  }
}

// Light text of any colour is found over a ground of about its darkness in one colour: yellow
// text on grained wood (as dark in blue as the wood) and white text over a green sprite (as
// bright in green). Strokes stand out, the grain and the sprite do not.
TEST(PageFilters, LightTextOfAColourStandsOutFromItsGround) {
  struct Colour {
    int b, g, r;
  };
  struct Case {
    const char* what;
    Colour ground, grain, text;
  } cases[] = {
      {"yellow text on grained wood", {40, 80, 120}, {12, 10, 12}, {40, 225, 240}},
      {"white text over a green sprite", {40, 210, 60}, {10, 10, 10}, {245, 245, 245}},
      {"white text on a dark box", {30, 30, 30}, {6, 6, 6}, {240, 240, 240}},
  };
  const int32_t w = 160, h = 48;
  for (const auto& k : cases) {
    std::mt19937 rng(7);
    std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4, 255);
    auto set = [&](int32_t x, int32_t y, Colour c) {
      uint8_t* p = &bgra[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(std::clamp(c.b, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(c.g, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(c.r, 0, 255));
    };
    // Grain in streaks along the rows, a few pixels long, lighter or darker by up to `grain`.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w;) {
        const int run = 2 + static_cast<int>(rng() % 6);
        const int sign = rng() % 2 ? 1 : -1;
        const Colour c{k.ground.b + sign * k.grain.b, k.ground.g + sign * k.grain.g, k.ground.r + sign * k.grain.r};
        for (int i = 0; i < run && x < w; ++i, ++x) set(x, y, c);
      }
    // Strokes of letters, 2 pixels wide and 14 high, in a row.
    for (int32_t x0 = 20; x0 < 140; x0 += 7)
      for (int32_t y = 16; y < 30; ++y)
        for (int32_t x = x0; x < x0 + 2; ++x) set(x, y, k.text);
    Grey b = dark_strokes(light_text(BitmapView{bgra.data(), w, h}), 4);
    int strokes = 0, stroke_px = 0, flecks = 0, ground_px = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const bool stroke = y >= 16 && y < 30 && x >= 20 && x < 140 && (x - 20) % 7 < 2;
        const bool near = y >= 12 && y < 34 && x >= 16 && x < 144;
        if (stroke) ++stroke_px, strokes += at(b, x, y) == 0;
        if (!near) ++ground_px, flecks += at(b, x, y) == 0;
      }
    EXPECT_GE(strokes * 10, stroke_px * 9) << k.what;
    EXPECT_LE(flecks * 100, ground_px) << k.what;
  }
}

TEST(PageFilters, ScalingKeepsFlatAreasAndSizes) {
  Grey g = picture(30, 10, 200);
  fill(g, 10, 0, 10, 10, 20);
  for (double f : {0.5, 1.0, 2.0, 3.0}) {
    Grey s = scaled(g, f);
    EXPECT_EQ(s.width, static_cast<int32_t>(30 * f));
    EXPECT_EQ(s.height, static_cast<int32_t>(10 * f));
    EXPECT_EQ(at(s, 0, 0), 200) << f;
    EXPECT_EQ(at(s, s.width / 2, s.height / 2), 20) << f;
  }
  EXPECT_EQ(scaled(g, 0.001).px.size(), 1u);
}

// Thin dark strokes are text wherever they lie; a wide dark area and a bright patch are not.
TEST(PageFilters, DarkStrokesAreFoundOnAnyBackground) {
  Grey g = picture(120, 40, 230);
  fill(g, 60, 0, 60, 40, 120);    // the right half is a darker panel
  fill(g, 5, 5, 30, 30, 10);      // a wide dark block on the light side
  fill(g, 40, 10, 3, 20, 110);    // a stroke on the light side
  fill(g, 80, 10, 3, 20, 0);      // a stroke of the same contrast on the panel
  fill(g, 100, 10, 12, 20, 255);  // a bright patch: not dark text
  Grey b = dark_strokes(g, 4);
  EXPECT_EQ(at(b, 41, 20), 0);
  EXPECT_EQ(at(b, 81, 20), 0);
  EXPECT_EQ(at(b, 20, 20), 255) << "inside the wide block";
  EXPECT_EQ(at(b, 105, 20), 255);
  EXPECT_EQ(at(b, 70, 20), 255) << "the panel itself";
}

// An empty dialogue box over soft scenery: its grain of a few levels is no stroke, while a
// faint stroke just above the floor still is.
TEST(PageFilters, GrainOfASmoothPictureIsNoStroke) {
  std::mt19937 rng(5);
  Grey g = picture(160, 40, 0);
  for (int32_t y = 0; y < g.height; ++y)
    for (int32_t x = 0; x < g.width; ++x)
      g.px[static_cast<size_t>(y) * g.width + x] = static_cast<uint8_t>(30 + x / 8 + y / 4 + rng() % 4);
  for (const Grey& way : {g, inverted(g)}) {
    Grey b = dark_strokes(way, 8);
    EXPECT_EQ(std::count(b.px.begin(), b.px.end(), 0), 0);
  }
  fill(g, 80, 10, 3, 20, static_cast<uint8_t>(at(g, 79, 20) + kLeastStrokeContrast + 12));
  Grey b = dark_strokes(inverted(g), 8);
  EXPECT_EQ(at(b, 81, 20), 0);
  EXPECT_EQ(at(b, 40, 20), 255);
}

TEST(PageFilters, FrameLinesAndLargeShapesAreNotText) {
  Grey b = picture(200, 60, 255);
  fill(b, 2, 2, 196, 2, 0);                                         // the top of a window frame
  fill(b, 2, 2, 2, 56, 0);                                          // its left side, joined to the top
  for (int i = 0; i < 6; ++i) fill(b, 20 + i * 20, 20, 10, 16, 0);  // characters 16 high
  fill(b, 150, 5, 30, 54, 0);                                       // a shape more than three characters tall
  fill(b, 160, 0, 4, 1, 0);                                         // a fleck at the edge stays: it might be cut text
  auto comps = components(b);
  EXPECT_EQ(comps.size(), 9u);
  EXPECT_EQ(text_height(b, comps), 16);
  remove_non_text(b, 16);
  comps = components(b);
  ASSERT_EQ(comps.size(), 7u);
  EXPECT_EQ(std::count_if(comps.begin(), comps.end(), [](const Component& c) { return c.height() == 16; }), 6);
  EXPECT_EQ(at(b, 3, 30), 255);
  EXPECT_EQ(at(b, 160, 30), 255);
}

TEST(PageFilters, TextCutCloseByTheRectangleGetsABlankFrame) {
  // Strokes of a small pixel font, 2 wide and 10 high, whose tops touch the picture's top
  // edge and the last of which touches its right edge, as in a crop cut close to a line: the
  // recognizer is given them scaled, inside a white frame, none of them lost or cut.
  Grey g = picture(200, 30, 230);
  for (int i = 0; i < 6; ++i) fill(g, 4 + i * 30, 0, 2, 10, 20);
  fill(g, 198, 0, 2, 10, 20);
  Prepared p = prepare(g, 30);
  ASSERT_GT(p.scale, 1.5);
  ASSERT_GE(p.margin, 8);
  const Grey& b = p.binary;
  EXPECT_EQ(b.width, static_cast<int32_t>(std::lround(200 * p.scale)) + 2 * p.margin);
  for (int32_t x = 0; x < b.width; ++x)
    for (int32_t y = 0; y < p.margin; ++y) ASSERT_EQ(at(b, x, y), 255) << x << "," << y;
  for (int32_t y = 0; y < b.height; ++y) ASSERT_EQ(at(b, b.width - 1, y), 255) << y;
  // The first character, scaled, lies just inside the frame.
  const auto mid = [&](double v) { return p.margin + static_cast<int32_t>(v * p.scale); };
  EXPECT_EQ(at(b, mid(5), mid(5)), 0);
  EXPECT_EQ(at(b, mid(199), mid(5)), 0);
  EXPECT_EQ(at(b, mid(20), mid(5)), 255);
}

// A character of a small pixel font: a box outline `size` square with a bar across its
// middle, of strokes `stroke` wide.
void character(Grey& g, int32_t x, int32_t y, int32_t size, uint8_t value = 0, int32_t stroke = 2) {
  fill(g, x, y, size, stroke, value);
  fill(g, x, y + size - stroke, size, stroke, value);
  fill(g, x, y, stroke, size, value);
  fill(g, x + size - stroke, y, stroke, size, value);
  fill(g, x, y + size / 2, size, stroke, value);
}

bool blank_row(const Grey& g, int32_t y) {
  for (int32_t x = 0; x < g.width; ++x)
    if (at(g, x, y) == 0) return false;
  return true;
}

// Lines set without leading, characters 16 high in lines 17 apart: in two columns a stroke
// runs on from a character into the one below it, as in Flare's dialogue font, the first
// line against the picture's top edge.
constexpr int32_t kSolidPitch = 17;
Grey solid_lines(int lines) {
  Grey b = picture(20 + 10 * 20, 20 + lines * kSolidPitch, 255);
  for (int l = 0; l < lines; ++l)
    for (int i = 0; i < 10; ++i) character(b, 10 + i * 20, l * kSolidPitch, 16);
  for (int l = 1; l < lines; ++l) {
    fill(b, 18, l * kSolidPitch - 3, 2, 6, 0);
    fill(b, 118, l * kSolidPitch - 3, 2, 6, 0);
  }
  return b;
}

TEST(PageFilters, CharactersJoinedDownLinesSetSolidAreText) {
  // Two and three lines whose first characters are joined down them and cut by the top edge
  // stay; a bar as large as such a column, a frame's dotted side and a frame's corner, cut by
  // the edges too, still go.
  for (int lines : {2, 3}) {
    const Grey text = solid_lines(lines);
    Grey b = text;
    const int32_t h = lines * kSolidPitch;
    fill(b, b.width - 6, 0, 4, h, 0);
    for (int32_t y = 0; y < h; ++y) fill(b, b.width - 12 + y % 2, y, 1, 1, 0);
    fill(b, 0, b.height - 1, 20, 1, 0);
    fill(b, 0, b.height - h, 1, h, 0);
    remove_non_text(b, 16);
    EXPECT_EQ(at(b, 11, 8), 0) << lines << " lines: the first character";
    EXPECT_EQ(at(b, 11, h - 8), 0) << lines << " lines: the one below it";
    EXPECT_EQ(at(b, b.width - 5, 10), 255) << lines << " lines: the bar";
    EXPECT_EQ(at(b, b.width - 12, 10), 255) << lines << " lines: the frame's side";
    EXPECT_EQ(at(b, 0, b.height - 10), 255) << lines << " lines: the frame's corner";
    EXPECT_EQ(b.px, text.px) << lines << " lines";
  }
}

TEST(PageFilters, LinesSetSolidArePartedBetweenTheirCharacters) {
  for (int lines : {2, 3}) {
    Grey b = solid_lines(lines);
    part_lines(b, 16);
    // Each character is a component of its own, no taller than a character.
    auto comps = components(b);
    EXPECT_EQ(comps.size(), static_cast<size_t>(10 * lines)) << lines << " lines";
    for (const auto& c : comps) EXPECT_LE(c.height(), 16) << lines << " lines";
    for (int l = 1; l < lines; ++l) {
      bool parted = false;
      for (int32_t y = l * kSolidPitch - 3; y <= l * kSolidPitch + 2; ++y) parted = parted || blank_row(b, y);
      EXPECT_TRUE(parted) << lines << " lines, after line " << l;
    }
  }
}

TEST(PageFilters, ALineIsNotPartedWithinItself) {
  struct Case {
    const char* what;
    Grey picture;
  };
  std::vector<Case> cases;
  {
    // Latin text measured by its small letters: capitals and descenders take the line to
    // nearly twice their height, the small letters fill its middle.
    Grey b = picture(200, 40, 255);
    for (int i = 0; i < 12; ++i) fill(b, 10 + i * 14, 12, 8, 10, 0);
    fill(b, 10, 4, 3, 18, 0);
    fill(b, 66, 4, 3, 18, 0);
    fill(b, 38, 12, 3, 18, 0);
    fill(b, 122, 12, 3, 18, 0);
    cases.push_back({"capitals, small letters and descenders", b});
  }
  {
    // Syllables of a block over a final consonant, half of them joined to it by a stem and
    // half apart from it: the gap inside a character is no gap between lines.
    Grey b = picture(200, 40, 255);
    for (int i = 0; i < 10; ++i) {
      character(b, 10 + i * 18, 4, 14);
      if (i % 2 == 0) fill(b, 16 + i * 18, 18, 2, 2, 0);
      fill(b, 10 + i * 18, 20, 14, 8, 0);
    }
    cases.push_back({"syllables with a gap inside", b});
  }
  {
    // Flecks of a busy scene right above a line, a streak among them: no characters there.
    Grey b = picture(220, 40, 255);
    for (int32_t y = 0; y < 16; y += 2) {
      fill(b, 10 + 7 * y, y, 6, 2, 0);
      fill(b, 150 - 5 * y, y, 6, 2, 0);
    }
    fill(b, 30, 4, 60, 2, 0);
    for (int i = 0; i < 10; ++i) character(b, 10 + i * 20, 16, 16);
    cases.push_back({"flecks over a line", b});
  }
  for (auto& c : cases) {
    Grey b = c.picture;
    const int text_h = text_height(b, components(b));
    ASSERT_GT(text_h, 0) << c.what;
    part_lines(b, text_h);
    EXPECT_EQ(b.px, c.picture.px) << c.what;
  }
}

TEST(PageFilters, SmallLinesSetSolidArePreparedApartAndWhole) {
  // A small pixel font of thin strokes, 12 high in lines 13 apart, light on a dark
  // translucent box over the map, the first line against the top edge and a stroke running
  // on from its first character into the one below: brought up to size, every character
  // stays, and the lines come to the recognizer apart.
  Grey g = picture(158, 30, 30);
  for (int32_t x = 0; x < g.width; x += 7) fill(g, x, 0, 3, g.height, 45);
  for (int l = 0; l < 2; ++l)
    for (int i = 0; i < 10; ++i) character(g, 4 + i * 15, l * 13, 12, 220, 1);
  fill(g, 9, 10, 1, 5, 220);
  Prepared p = prepare(inverted(g), 30);
  ASSERT_GT(p.scale, 2);
  const Grey& b = p.binary;
  const auto px = [&](double v) { return p.margin + static_cast<int32_t>(std::lround(v * p.scale)); };
  for (int l = 0; l < 2; ++l)
    for (int i = 0; i < 10; ++i) EXPECT_EQ(at(b, px(4 + i * 15 + 0.5), px(l * 13 + 3)), 0) << l << "," << i;
  bool parted = false;
  for (int32_t y = px(11); y <= px(14); ++y) parted = parted || blank_row(b, y);
  EXPECT_TRUE(parted);
}

TEST(PageFilters, TheSmallerClassIsTheText) {
  Grey dark_box = picture(100, 30, 20);
  fill(dark_box, 10, 10, 40, 10, 240);
  EXPECT_TRUE(light_text_likelier(dark_box));
  EXPECT_FALSE(light_text_likelier(inverted(dark_box)));
}

}  // namespace
}  // namespace orlu::page
