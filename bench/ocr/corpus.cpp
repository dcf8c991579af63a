// Draws the game-text corpus of the OCR benchmark: dialogue boxes (dark, light, RPG
// window), name plates, subtitles over scenes, menus, HUD and item text, busy backgrounds,
// outlines, shadows, letter spacing and pixel fonts, in five languages, from the fonts the
// system has. Every picture comes with the text it shows.
//
//   ocr_corpus PHRASES.json OUTDIR
//
// writes OUTDIR/tune/*.png, OUTDIR/heldout/*.png and OUTDIR/corpus.jsonl, one line per
// picture: {"set", "image" (relative to OUTDIR), "lang", "style", "text"} with the lines of
// the text joined by "\n", "px", the font size of the text, and "name", the speaker's name
// line, where there is one. The held-out pictures use phrases the tuning set never shows
// (every third of each list) and other random draws; the same input gives the same corpus.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Random draws that come out the same with every standard library.
struct Rng {
  uint64_t s;
  // The state moves on by a fixed odd step, so it runs through all 64-bit values before it
  // repeats, and the shifts and multiplications shape just the returned number. One draw more or
  // less anywhere shifts what all later draws of the same generator give.
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Dropping 11 bits leaves 53, as many as a double holds exactly, and dividing by 2^53 gives a
  // value from 0 up to but not including 1.
  double uni() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  double uni(double a, double b) { return a + (b - a) * uni(); }
  // Both ends are included: range(3, 7) takes the remainder by 5, 0 to 4, and adds 3. b must not
  // be below a, since b = a - 1 would make the divisor zero.
  int range(int a, int b) { return a + static_cast<int>(next() % static_cast<uint64_t>(b - a + 1)); }
  // As uni() stays below 1, a chance of 1 is certain and a chance of 0 does not occur.
  bool chance(double p) { return uni() < p; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    // The list must not be empty, because its size is the divisor. The answer is a reference into
    // the list, valid as long as the list is unchanged.
    return v[next() % v.size()];
  }
};

// Channels run from 0 to 1, as cairo takes them, not from 0 to 255.
struct Rgb {
  double r = 0, g = 0, b = 0;
};

Rgb hsv(double h, double s, double v) {
  h = std::fmod(h, 360.0) / 60.0;
  int i = static_cast<int>(h);
  double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}

void set(cairo_t* cr, Rgb c, double a = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

struct Font {
  std::string family;
  // When false, draw() keeps the normal weight for this face whatever the style asks for.
  bool bold_ok = true;
  bool pixel = false;  // a bitmap-style face, drawn without smoothing at whole multiples
};

// Faces a game in that language might use; missing ones are left out at start.
std::map<std::string, std::vector<Font>> font_table() {
  // The second value in an entry is bold_ok, so {"VL Gothic", false} is a face that is not drawn
  // bold. The keys are the language tags main() looks up, and a language none of whose faces is
  // installed stops the run.
  return {
      {"en",
       {{"DejaVu Sans"},
        {"DejaVu Serif"},
        {"Liberation Sans"},
        {"Liberation Serif"},
        {"Nimbus Sans"},
        {"URW Gothic"},
        {"M PLUS 1"},
        {"C059"}}},
      {"ja", {{"Noto Sans CJK JP"}, {"Noto Serif CJK JP"}, {"M PLUS 1"}, {"M PLUS 2"}, {"VL Gothic", false}}},
      {"ko",
       {{"Noto Sans CJK KR"},
        {"Noto Serif CJK KR"},
        {"NanumGothic"},
        {"NanumMyeongjo"},
        {"NanumSquareRound"},
        {"NanumBarunGothic"}}},
      {"zh-Hans",
       {{"Noto Sans CJK SC"}, {"Noto Serif CJK SC"}, {"WenQuanYi Micro Hei", false}, {"AR PL UMing CN", false}}},
      {"zh-Hant",
       {{"Noto Sans CJK TC"}, {"Noto Serif CJK TC"}, {"AR PL UMing TW", false}, {"WenQuanYi Micro Hei", false}}},
  };
}

// Kept out of the table because the "pixel" style alone uses it; main() checks for it separately.
const Font kPixelFont{"Unifont", false, true};

std::set<std::string> installed_families() {
  std::set<std::string> out;
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoFontFamily** families = nullptr;
  int n = 0;
  pango_font_map_list_families(map, &families, &n);
  for (int i = 0; i < n; ++i) out.insert(pango_font_family_get_name(families[i]));
  // Pango hands over the array but keeps the family objects, so the array alone is freed. The
  // names were copied into the set before this.
  g_free(families);
  return out;
}

// How letters are painted, apart from their font and place. The defaults mean plain white text: an
// outline of 0 and a shadow alpha of 0 make draw_block() skip those steps.
struct TextLook {
  Rgb fill{1, 1, 1};
  double outline = 0;  // stroke width in pixels, 0 for none
  Rgb outline_color{0, 0, 0};
  double shadow_dx = 0, shadow_dy = 0, shadow_blur = 0, shadow_alpha = 0;
  Rgb shadow_color{0, 0, 0};
};

// What is written and in which type. measure() and draw_block() both build their layout from it,
// so anything that changes the size of the text belongs here and not in TextLook.
struct Block {
  std::vector<std::string> lines;
  Font font;
  int px = 24;
  bool bold = false;
  double letter_spacing = 0;
  // A factor on the font's own line height, not a number of pixels.
  double line_spacing = 1.2;
  PangoAlignment align = PANGO_ALIGN_LEFT;
};

// The layout text and the "text" field of the index both come from here with a line break between
// lines, so the recorded breaks match the drawn ones. The separator goes in once something has
// been written, so empty entries at the start add nothing.
std::string join(const std::vector<std::string>& lines, const char* sep) {
  std::string s;
  for (const auto& l : lines) s += (s.empty() ? "" : sep) + l;
  return s;
}

// The one place where a Block becomes a Pango layout, which keeps measured and drawn text alike.
// No width is set, so lines are not wrapped and break just where the Block breaks them. The caller
// owns the layout and releases it with g_object_unref.
PangoLayout* make_layout(cairo_t* cr, const Block& b) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  cairo_font_options_t* fo = cairo_font_options_create();
  // Bitmap-style faces get hard edges and full hinting, so that their square dots are not smeared
  // into grey.
  cairo_font_options_set_antialias(fo, b.font.pixel ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(fo, b.font.pixel ? CAIRO_HINT_STYLE_FULL : CAIRO_HINT_STYLE_SLIGHT);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), fo);
  cairo_font_options_destroy(fo);
  // The layout was made before the font options changed on its context, and it has to be told to
  // drop what it worked out from the old ones.
  pango_layout_context_changed(layout);
  PangoFontDescription* fd = pango_font_description_from_string(b.font.family.c_str());
  // An absolute size is in device units, so px means pixels. The ordinary size setter takes
  // points, and the result would then depend on the font map's resolution.
  pango_font_description_set_absolute_size(fd, b.px * PANGO_SCALE);
  pango_font_description_set_weight(fd, b.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, fd);
  pango_font_description_free(fd);
  std::string text = join(b.lines, "\n");
  pango_layout_set_text(layout, text.c_str(), -1);
  pango_layout_set_alignment(layout, b.align);
  pango_layout_set_line_spacing(layout, static_cast<float>(b.line_spacing));
  if (b.letter_spacing > 0) {
    PangoAttrList* attrs = pango_attr_list_new();
    // The list takes over the attribute, and the layout holds its own reference to the list, so
    // dropping ours below is all the cleanup needed.
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(b.letter_spacing * PANGO_SCALE)));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  return layout;
}

// Size of the block's lines on the page, in pixels.
void measure(const Block& b, int& w, int& h) {
  // The surface is there just to give Pango a context; the extents do not depend on its size, so
  // one pixel will do.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(s);
  PangoLayout* layout = make_layout(cr, b);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  // The logical rectangle counts full line heights and advances, while the ink rectangle would
  // shrink or grow with the letters that happen to be in the text. Outline and shadow are not
  // included, so draw() adds room for the outline itself.
  w = logical.width;
  h = logical.height;
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

// Three box blurs come close to a Gaussian; enough for a soft drop shadow.
void blur_alpha(cairo_surface_t* s, int radius) {
  // Below one pixel there is nothing to average and the shadow stays sharp.
  if (radius < 1) return;
  // Cairo must finish pending drawing before the bytes are touched directly, and must be told at
  // the end that they changed. The code treats a pixel as one byte, so the surface has to be in A8
  // format.
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  unsigned char* d = cairo_image_surface_get_data(s);
  // One buffer serves both rows and columns, hence the larger of the two sizes.
  std::vector<int> tmp(static_cast<size_t>(std::max(w, h)));
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) {
      unsigned char* row = d + y * stride;
      // The line is copied first because it is overwritten in place while later pixels still need
      // the values from before this pass.
      for (int x = 0; x < w; ++x) tmp[x] = row[x];
      for (int x = 0; x < w; ++x) {
        int sum = 0, n = 0;
        // The window is cut off at the edges, and n counts the pixels really inside it. With
        // radius 2, pixel 0 averages pixels 0 to 2 and divides by 3, where a pixel in the middle
        // divides by 5.
        for (int k = std::max(0, x - radius); k <= std::min(w - 1, x + radius); ++k) sum += tmp[k], ++n;
        row[x] = static_cast<unsigned char>(sum / n);
      }
    }
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y) tmp[y] = d[y * stride + x];
      for (int y = 0; y < h; ++y) {
        int sum = 0, n = 0;
        for (int k = std::max(0, y - radius); k <= std::min(h - 1, y + radius); ++k) sum += tmp[k], ++n;
        d[y * stride + x] = static_cast<unsigned char>(sum / n);
      }
    }
  }
  cairo_surface_mark_dirty(s);
}

// Paints from back to front: shadow, outline, fill. x and y are the top left corner of the layout
// in unscaled page units, and scale must be the one already set on cr, because the shadow is
// prepared on a separate surface that has to line up with it.
void draw_block(cairo_t* cr, int canvas_w, int canvas_h, const Block& b, double x, double y, const TextLook& look,
                double scale) {
  PangoLayout* layout = make_layout(cr, b);
  if (look.shadow_alpha > 0) {
    // Drawn at the canvas's own resolution so the blur has the same reach at any scale.
    int sw = static_cast<int>(canvas_w * scale), sh = static_cast<int>(canvas_h * scale);
    // The mask holds coverage alone; the shadow's colour and strength come in when it is painted
    // through the mask.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, sw, sh);
    cairo_t* mc = cairo_create(mask);
    cairo_scale(mc, scale, scale);
    cairo_move_to(mc, x + look.shadow_dx, y + look.shadow_dy);
    PangoLayout* ml = make_layout(mc, b);
    // Outlined text casts the shadow of the whole outlined shape, so the mask gets stroke and fill
    // together. The stroke must preserve the path, or the fill after it would have nothing left to
    // fill.
    if (look.outline > 0) {
      pango_cairo_layout_path(mc, ml);
      cairo_set_line_width(mc, look.outline * 2);
      cairo_set_line_join(mc, CAIRO_LINE_JOIN_ROUND);
      cairo_stroke_preserve(mc);
      cairo_fill(mc);
    } else {
      pango_cairo_show_layout(mc, ml);
    }
    g_object_unref(ml);
    cairo_destroy(mc);
    // The blur radius is in page units and the mask in real pixels: a blur of 3 at scale 1.5 gives
    // 4.5, rounded to 5.
    blur_alpha(mask, static_cast<int>(std::lround(look.shadow_blur * scale)));
    cairo_save(cr);
    // The mask was already drawn at the scaled size. Without the reset, cr's own scale would apply
    // to it a second time; the restore below brings that scale back for the letters.
    cairo_identity_matrix(cr);
    set(cr, look.shadow_color, look.shadow_alpha);
    cairo_mask_surface(cr, mask, 0, 0);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
  }
  if (look.outline > 0) {
    cairo_move_to(cr, x, y);
    pango_cairo_layout_path(cr, layout);
    // A stroke lies half on each side of the letter's edge. For an outline of 2 the line is 4
    // wide: 2 pixels show outside, and the inner 2 are covered by the fill painted afterwards.
    cairo_set_line_width(cr, look.outline * 2);
    // Round joins keep sharp corners of letters from growing long spikes.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    set(cr, look.outline_color);
    cairo_stroke(cr);
  }
  // Stroking the outline used up the path and with it the current point, so the position is set
  // again.
  cairo_move_to(cr, x, y);
  set(cr, look.fill);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

void rounded(cairo_t* cr, double x, double y, double w, double h, double r) {
  // A radius above half of the shorter side would make the corners overlap. A 40 by 20 box asked
  // for 16 gets 10.
  r = std::min({r, w / 2, h / 2});
  // Starts a fresh piece, so that no line is drawn from an earlier current point to the first
  // corner. The function adds to the path and leaves filling or stroking to the caller.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// An outdoor or indoor scene: sky, hills, trees, houses, lights.
void scene(cairo_t* cr, int w, int h, Rng& rng) {
  double hue = rng.uni(0, 360);
  // Night lowers the brightness of sky and hills and makes the house windows stand out more.
  bool night = rng.chance(0.3);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  Rgb top = hsv(hue, rng.uni(0.3, 0.8), night ? 0.15 : rng.uni(0.6, 1.0));
  Rgb bottom = hsv(hue + rng.uni(-40, 40), rng.uni(0.1, 0.5), night ? 0.3 : rng.uni(0.7, 1.0));
  cairo_pattern_add_color_stop_rgb(sky, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(sky, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  if (rng.chance(0.6)) {
    set(cr, night ? Rgb{0.95, 0.95, 0.8} : Rgb{1, 0.9, 0.6}, 0.9);
    cairo_arc(cr, rng.uni(0, w), rng.uni(0, h * 0.4), rng.uni(15, 60), 0, 2 * M_PI);
    cairo_fill(cr);
  }
  int layers = rng.range(2, 4);
  for (int l = 0; l < layers; ++l) {
    // Ridges zigzag up to 15% of the height around their base, and later layers cover earlier
    // ones.
    double base = h * rng.uni(0.3, 0.9);
    set(cr, hsv(rng.uni(60, 160), rng.uni(0.3, 0.8), (night ? 0.25 : 0.7) * rng.uni(0.4, 1.0)));
    cairo_move_to(cr, 0, h);
    // Going past w makes the last step land beyond the right edge, so no gap opens there: with w =
    // 500 the points run to 520.
    for (int x = 0; x <= w + 40; x += 40) cairo_line_to(cr, x, base + rng.uni(-h * 0.15, h * 0.15));
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  int things = rng.range(3, 14);
  for (int i = 0; i < things; ++i) {
    double x = rng.uni(0, w), y = rng.uni(h * 0.3, h);
    if (rng.chance(0.5)) {  // a tree
      set(cr, {0.35, 0.22, 0.1});
      // The trunk comes before the crown, which then hides its upper end.
      cairo_rectangle(cr, x - 4, y, 8, rng.uni(15, 40));
      cairo_fill(cr);
      set(cr, hsv(rng.uni(80, 150), rng.uni(0.4, 0.9), rng.uni(0.2, 0.7)));
      cairo_arc(cr, x, y, rng.uni(12, 40), 0, 2 * M_PI);
      cairo_fill(cr);
    } else {  // a house with lit windows
      double bw = rng.uni(40, 120), bh = rng.uni(30, 90);
      set(cr, hsv(rng.uni(0, 60), rng.uni(0.2, 0.6), rng.uni(0.3, 0.9)));
      cairo_rectangle(cr, x, y - bh, bw, bh);
      cairo_fill(cr);
      set(cr, hsv(rng.uni(0, 30), 0.6, 0.4));
      cairo_move_to(cr, x - 6, y - bh);
      cairo_line_to(cr, x + bw / 2, y - bh - rng.uni(15, 40));
      cairo_line_to(cr, x + bw + 6, y - bh);
      cairo_fill(cr);
      set(cr, {1, 0.9, 0.5}, night ? 0.9 : 0.5);
      // Windows are 10 wide and 18 apart, and stop when the next would not fit. A house 60 wide
      // has them at 6, 24 and 42; one at 60 would stick out.
      for (double wx = x + 6; wx + 10 < x + bw; wx += 18) {
        cairo_rectangle(cr, wx, y - bh + 8, 10, 10);
        cairo_fill(cr);
      }
    }
  }
}

// Many sharp shapes and lines: what a battle effect or a cluttered room puts behind text.
void busy(cairo_t* cr, int w, int h, Rng& rng) {
  // The scene fills the whole canvas first, so the gaps between the shapes are not left black.
  scene(cr, w, h, rng);
  int n = rng.range(80, 220);
  for (int i = 0; i < n; ++i) {
    Rgb c = hsv(rng.uni(0, 360), rng.uni(0, 1), rng.uni(0, 1));
    set(cr, c, rng.uni(0.4, 1));
    // Starting at -20 lets shapes be cut by the left and top edges too.
    double x = rng.uni(-20, w), y = rng.uni(-20, h);
    switch (rng.range(0, 3)) {
      case 0:
        cairo_rectangle(cr, x, y, rng.uni(3, 60), rng.uni(3, 60));
        cairo_fill(cr);
        break;
      case 1:
        cairo_arc(cr, x, y, rng.uni(2, 30), 0, 2 * M_PI);
        cairo_fill(cr);
        break;
      case 2:
        cairo_set_line_width(cr, rng.uni(1, 4));
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + rng.uni(-120, 120), y + rng.uni(-60, 60));
        cairo_stroke(cr);
        break;
      default:
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + rng.uni(-40, 40), y + rng.uni(-40, 40));
        cairo_line_to(cr, x + rng.uni(-40, 40), y + rng.uni(-40, 40));
        // Filling closes the open path by itself, so two lines are enough for a triangle.
        cairo_fill(cr);
    }
  }
}

// Grain of a textured surface (stone, paper, wood) over what is drawn already.
void grain(cairo_surface_t* s, Rng& rng, int amount) {
  // Pixels are edited directly, so drawing has to be finished first and the surface marked as
  // changed afterwards. The surface must have four bytes per pixel; the fourth byte is left as it
  // is.
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  unsigned char* d = cairo_image_surface_get_data(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // One draw serves all three channels, so the grain makes a pixel lighter or darker by the
      // same step without adding coloured specks, except where a channel hits 0 or 255.
      int n = rng.range(-amount, amount);
      unsigned char* p = d + y * stride + x * 4;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(std::clamp(p[c] + n, 0, 255));
    }
  cairo_surface_mark_dirty(s);
}

Rgb light_text(Rng& rng) {
  // Draws 3 to 5 fall to the default, so half of the texts are pure white.
  switch (rng.range(0, 5)) {
    case 0: return {1, 1, 0.85};
    case 1: return {0.85, 0.95, 1};
    case 2: return {1, 0.9, 0.5};
    default: return {1, 1, 1};
  }
}

Rgb dark_text(Rng& rng) {
  // Draws 2 and 3 share the default, so half of the texts are near black.
  switch (rng.range(0, 3)) {
    case 0: return {0.25, 0.15, 0.05};
    case 1: return {0.1, 0.12, 0.3};
    default: return {0.08, 0.08, 0.08};
  }
}

// The phrases of one language for one set; main() has already divided the lists, so draw() can
// pick freely without mixing tuning and held-out phrases.
struct Pools {
  std::vector<std::string> dialogue, names, menu, hud;
  std::vector<std::pair<std::string, std::string>> items;
};

// Works on its own copy of the pattern, so the same pattern can be filled again with other
// numbers. All values are drawn even if the pattern uses few of them, so the number of draws does
// not depend on the pattern.
std::string fill_hud(std::string pattern, Rng& rng) {
  auto num = [&](int v, bool grouped) {
    std::string digits = std::to_string(v), s;
    for (size_t i = 0; i < digits.size(); ++i) {
      // A comma goes in where a multiple of three digits remains: in 12345 that is before the
      // third digit, giving 12,345.
      if (grouped && i > 0 && (digits.size() - i) % 3 == 0) s += ',';
      s += digits[i];
    }
    return s;
  };
  // The order matters: n is drawn up to m and sv up to t, so a pair such as {n}/{m} cannot show
  // more than its maximum.
  int m = rng.range(100, 9999), n = rng.range(1, m), t = rng.range(20, 999), sv = rng.range(0, t);
  std::map<std::string, std::string> v{{"{n}", num(n, false)},
                                       {"{m}", num(m, false)},
                                       {"{s}", num(sv, false)},
                                       {"{t}", num(t, false)},
                                       {"{l}", num(rng.range(1, 99), false)},
                                       {"{g}", num(rng.range(0, 999999), rng.chance(0.6))},
                                       {"{h}", num(rng.range(0, 23), false)},
                                       {"{mm}", (rng.range(0, 5) == 0 ? "0" : "") + std::to_string(rng.range(10, 59))}};
  // Replaces repeated keys too, all with the same value. The loop ends because the values hold
  // digits and commas and so cannot form a new key. The closing brace is part of the key, so {m}
  // does not match inside {mm}.
  for (const auto& [k, val] : v)
    for (size_t p; (p = pattern.find(k)) != std::string::npos;) pattern.replace(p, k.size(), val);
  return pattern;
}

// What main() writes to the index about a picture. truth lists the lines from top to bottom, the
// speaker's name first when there is a plate.
struct Picture {
  std::string style;
  std::vector<std::string> truth;
  std::string name;  // the speaker's name line, when the picture has one
  int px = 0;        // the size of the text's font
};

// draw() compares these names as strings, so a style added here needs its own branch there. Their
// order and number also decide which pictures main() gives to which language.
const std::vector<std::string> kStyles = {
    "dialogue_dark", "dialogue_light", "rpg_window", "nameplate", "subtitle_outline", "subtitle_shadow", "menu", "hud",
    "item",          "busy_outline",   "spaced",     "pixel"};

// Draws one picture of the given style and writes it; answers what it shows.
Picture draw(const std::string& style, const std::string& lang, const Pools& pool, const std::vector<Font>& fonts,
             Rng& rng, const fs::path& file) {
  bool cjk = lang != "en";
  // Answers 1 to most different lines. A line drawn twice is drawn again, so n is capped at the
  // size of the list; this relies on the entries of a list being different from one another.
  auto dialogue_lines = [&](int most) {
    std::vector<std::string> lines;
    int n = std::min(rng.range(1, most), static_cast<int>(pool.dialogue.size()));
    while (static_cast<int>(lines.size()) < n) {
      const std::string& l = rng.pick(pool.dialogue);
      if (std::find(lines.begin(), lines.end(), l) == lines.end()) lines.push_back(l);
    }
    return lines;
  };
  // Font, weight, size and spacing are drawn here for all styles, and the branches below overwrite
  // what they need otherwise. Anything copied from text, such as the plate, has to be copied after
  // this.
  Block text;
  text.font = rng.pick(fonts);
  // For a face without bold the chance is not drawn at all, so the choice of font also changes the
  // draws that follow.
  text.bold = text.font.bold_ok && rng.chance(0.35);
  text.px = rng.range(20, 36);
  text.line_spacing = rng.uni(1.15, 1.5);
  TextLook look;
  Picture pic{style, {}};

  // Each style says what lies behind its text and how the text looks.
  enum class Back { Scene, Busy, Plain } back = Back::Scene;
  // A panel with a gradient from top to bottom. alpha applies to the gradient and not to the
  // border, and a border_w of 0 means no border.
  struct Box {
    bool on = false;
    Rgb top{}, bottom{}, border{};
    double alpha = 1, border_w = 0, radius = 0;
  } box;
  std::optional<Block> plate;  // the speaker's name above a dialogue box
  Rgb plate_color{}, plate_text{};
  int highlight = -1;
  Rgb highlight_color{};
  int pad = rng.range(14, 30), margin = rng.range(0, 16);
  // A smallest box width, so that a short line still sits in a wide dialogue box. With 0 the box
  // fits the text.
  int min_w = 0;

  if (style == "dialogue_dark" || style == "nameplate") {
    text.lines = dialogue_lines(style == "nameplate" ? 2 : 3);
    box = {
        true,          {0, 0, 0}, {0.05, 0.05, 0.1}, {0.9, 0.9, 0.9}, rng.uni(0.55, 0.85), rng.chance(0.5) ? 2.0 : 0.0,
        rng.uni(0, 16)};
    look.fill = light_text(rng);
    if (rng.chance(0.4)) look.shadow_dx = look.shadow_dy = 2, look.shadow_alpha = 0.8;
    min_w = rng.range(480, 900);
    if (style == "nameplate") {
      // Starts as a copy of the dialogue text, so the name has the same font and line spacing;
      // then its line, weight and size are replaced.
      plate = text;
      plate->lines = {rng.pick(pool.names)};
      plate->bold = plate->font.bold_ok;
      // Up to 6 pixels smaller than the dialogue but not below 18: a text of 20 with a draw of 5
      // gives 18, not 15.
      plate->px = std::max(18, text.px - rng.range(0, 6));
      plate_color = hsv(rng.uni(0, 360), rng.uni(0.4, 0.8), rng.uni(0.3, 0.6));
      plate_text = rng.chance(0.5) ? Rgb{1, 1, 1} : Rgb{1, 0.85, 0.3};
    }
  } else if (style == "dialogue_light") {
    text.lines = dialogue_lines(3);
    box = {true,          {0.98, 0.95, 0.85}, {0.9, 0.84, 0.7}, {0.45, 0.3, 0.15}, rng.uni(0.9, 1),
           rng.uni(2, 5), rng.uni(4, 14)};
    look.fill = dark_text(rng);
    min_w = rng.range(480, 900);
  } else if (style == "rpg_window") {
    text.lines = dialogue_lines(3);
    Rgb blue = hsv(rng.uni(210, 240), rng.uni(0.6, 0.9), rng.uni(0.45, 0.7));
    box = {true, blue, {blue.r * 0.3, blue.g * 0.3, blue.b * 0.4}, {1, 1, 1}, rng.uni(0.85, 1), 3, rng.uni(4, 10)};
    look.fill = {1, 1, 1};
    look.shadow_dx = look.shadow_dy = rng.range(1, 2), look.shadow_alpha = 0.9;
    min_w = rng.range(480, 900);
  } else if (style == "subtitle_outline" || style == "subtitle_shadow" || style == "busy_outline") {
    text.lines = dialogue_lines(2);
    text.align = PANGO_ALIGN_CENTER;
    text.bold = text.font.bold_ok && rng.chance(0.6);
    back = style == "busy_outline" ? Back::Busy : Back::Scene;
    // There is no box behind these styles, so the outline or the shadow chosen below has to set
    // the letters off from the picture.
    look.fill = rng.chance(0.7) ? Rgb{1, 1, 1} : Rgb{1, 0.92, 0.3};
    if (style == "subtitle_shadow") {
      look.shadow_dx = look.shadow_dy = rng.range(2, 3);
      look.shadow_blur = rng.range(1, 4);
      look.shadow_alpha = 1;
    } else {
      look.outline = rng.range(2, 4);
      if (style == "busy_outline" && rng.chance(0.3)) look.fill = hsv(rng.uni(0, 360), 0.3, 1);
    }
    pad = rng.range(8, 30);
  } else if (style == "menu") {
    int n = std::min(rng.range(3, 7), static_cast<int>(pool.menu.size()));
    while (static_cast<int>(text.lines.size()) < n) {
      const std::string& l = rng.pick(pool.menu);
      if (std::find(text.lines.begin(), text.lines.end(), l) == text.lines.end()) text.lines.push_back(l);
    }
    text.line_spacing = rng.uni(1.4, 1.9);
    bool blue = rng.chance(0.5);
    Rgb c = blue ? hsv(rng.uni(210, 240), 0.8, 0.55) : Rgb{0.1, 0.1, 0.12};
    box = {true,         c, {c.r * 0.5, c.g * 0.5, c.b * 0.5}, {0.85, 0.85, 0.85}, rng.uni(0.8, 1), rng.uni(0, 3),
           rng.uni(0, 8)};
    look.fill = light_text(rng);
    // An index into the entries, so there must be at least one. The other styles leave it at -1,
    // which means no bar.
    highlight = rng.range(0, n - 1);
    highlight_color = rng.chance(0.5) ? Rgb{1, 1, 1} : Rgb{1, 0.8, 0.2};
    min_w = rng.range(180, 360);
  } else if (style == "hud") {
    int n = rng.range(1, 3);
    std::vector<std::string> parts;
    for (int i = 0; i < n; ++i) parts.push_back(fill_hud(rng.pick(pool.hud), rng));
    // The same readings either share one line, two blanks apart, or stand one below the other; the
    // recorded text follows the same choice.
    if (rng.chance(0.5)) {
      text.lines = {join(parts, "  ")};
    } else {
      text.lines = parts;
    }
    text.px = rng.range(14, 22);
    text.bold = text.font.bold_ok && rng.chance(0.6);
    look.fill = light_text(rng);
    if (rng.chance(0.5)) {
      // Without a panel the outline carries the contrast; the other branch uses a translucent
      // panel instead.
      look.outline = rng.chance(0.5) ? 1.5 : 2;
    } else {
      box = {true, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, rng.uni(0.4, 0.7), 0, rng.uni(0, 6)};
      if (rng.chance(0.5)) look.shadow_dx = look.shadow_dy = 1, look.shadow_alpha = 1;
    }
    pad = rng.range(6, 14);
  } else if (style == "item") {
    const auto& it = rng.pick(pool.items);
    text.lines = {it.first, it.second};
    text.px = rng.range(18, 28);
    text.line_spacing = rng.uni(1.4, 1.8);
    Rgb c = rng.chance(0.5) ? hsv(rng.uni(200, 250), 0.7, 0.5) : Rgb{0.15, 0.12, 0.1};
    box = {true, c, {c.r * 0.5, c.g * 0.5, c.b * 0.5}, {0.8, 0.7, 0.4}, rng.uni(0.85, 1), 2, 6};
    look.fill = light_text(rng);
    min_w = rng.range(360, 700);
  } else if (style == "spaced") {
    if (rng.chance(0.5)) {
      text.lines = {rng.pick(pool.names)};
      if (rng.chance(0.5)) text.lines.push_back(rng.pick(pool.menu));
    } else {
      text.lines = dialogue_lines(1);
    }
    // The spacing may go wider for the languages other than English, up to 10 pixels against 7.
    text.letter_spacing = rng.uni(2, cjk ? 10 : 7);
    text.px = rng.range(22, 40);
    text.align = PANGO_ALIGN_CENTER;
    bool banner = rng.chance(0.5);
    if (banner) {
      Rgb c = hsv(rng.uni(0, 360), 0.7, 0.35);
      box = {true, c, {c.r * 0.6, c.g * 0.6, c.b * 0.6}, {0.9, 0.8, 0.4}, 1, 2, 0};
      look.fill = light_text(rng);
    } else {
      look.fill = {1, 1, 1};
      look.outline = 2;
    }
  } else if (style == "pixel") {
    // A name shown here is an ordinary first line: it is in the recorded text, but the picture
    // gets no separate name because there is no plate.
    text.lines =
        rng.chance(0.3) ? std::vector<std::string>{rng.pick(pool.names), rng.pick(pool.dialogue)} : dialogue_lines(2);
    // Replaces the font drawn above, and with it the weight that was chosen for that font.
    text.font = kPixelFont;
    text.bold = false;
    // 32 is exactly twice 16, so at both sizes the dots of the face fall on whole pixels.
    text.px = rng.chance(0.5) ? 16 : 32;
    text.line_spacing = 1.25;
    Rgb c = rng.chance(0.5) ? hsv(rng.uni(215, 235), 0.9, 0.5) : Rgb{0, 0, 0};
    box = {true, c, c, {1, 1, 1}, 1, 2, 0};
    look.fill = {1, 1, 1};
    min_w = rng.range(360, 700);
  }

  int tw = 0, th = 0;
  measure(text, tw, th);
  int pw = 0, ph = 0, plate_gap = 0;
  if (plate) {
    measure(*plate, pw, ph);
    plate_gap = rng.range(4, 10);
  }
  // The box grows with the longest line, since nothing wraps. Text 300 wide with pad 20 and
  // outline 2 needs 300 + 40 + 4 = 344, and a min_w of 480 raises that to 480.
  int box_w = std::max(tw + 2 * pad + static_cast<int>(look.outline * 2), min_w);
  int box_h = th + 2 * pad + static_cast<int>(look.outline * 2);
  // The 16 is 8 pixels above and 8 below the name, matching where the plate is drawn further down.
  int plate_h = plate ? ph + 16 + plate_gap : 0;
  int W = box_w + 2 * margin, H = box_h + plate_h + 2 * margin;

  // Some games run below or above the screen's resolution and get stretched.
  double scale = 1;
  // A bitmap face keeps scale 1, as stretching would blur its dots. Of the others about a quarter
  // are drawn smaller or larger and brought back to W by H at the end, which leaves the softness
  // of a stretched game.
  if (!text.font.pixel && rng.chance(0.25)) scale = rng.chance(0.5) ? rng.uni(0.6, 0.85) : rng.uni(1.3, 2);
  int SW = std::max(1, static_cast<int>(std::lround(W * scale))),
      SH = std::max(1, static_cast<int>(std::lround(H * scale)));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, SW, SH);
  cairo_t* cr = cairo_create(surface);
  // From here on all places are given in W by H units, whatever the real size of the surface.
  cairo_scale(cr, scale, scale);
  if (back == Back::Busy)
    busy(cr, W, H, rng);
  else if (back == Back::Scene)
    scene(cr, W, H, rng);
  // The grain changes all pixels of the surface, so it has to come before box and text; the
  // letters themselves stay free of it.
  if (rng.chance(0.3)) {
    cairo_surface_flush(surface);
    grain(surface, rng, rng.range(4, 14));
  }

  double bx = margin, by = margin + plate_h;
  if (plate) {
    set(cr, plate_color, 0.9);
    // The plate is 32 wider and 16 taller than the name, which is then set in by 16 and 8 and so
    // sits in the middle.
    rounded(cr, margin, margin, pw + 32, ph + 16, 6);
    cairo_fill(cr);
    TextLook pl;
    pl.fill = plate_text;
    draw_block(cr, W, H, *plate, margin + 16, margin + 8, pl, scale);
  }
  if (box.on) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, by, 0, by + box_h);
    cairo_pattern_add_color_stop_rgba(g, 0, box.top.r, box.top.g, box.top.b, box.alpha);
    cairo_pattern_add_color_stop_rgba(g, 1, box.bottom.r, box.bottom.g, box.bottom.b, box.alpha);
    rounded(cr, bx, by, box_w, box_h, box.radius);
    cairo_set_source(cr, g);
    // The path is kept because the border is stroked along the same outline.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    if (box.border_w > 0) {
      set(cr, box.border);
      cairo_set_line_width(cr, box.border_w);
      cairo_stroke(cr);
    }
    // Without a border the kept path would still be there and would become part of the next shape
    // drawn.
    cairo_new_path(cr);
  }
  // The outline reaches outside the letters, so the text moves in by its width and the full
  // padding stays free.
  double tx = bx + pad + look.outline, ty = by + pad + look.outline;
  // Pango centres the lines within the widest one; this centres the block as a whole in the box,
  // which may be wider because of min_w.
  if (text.align == PANGO_ALIGN_CENTER) tx = bx + (box_w - tw) / 2.0;
  if (highlight >= 0) {
    // The chosen entry: a bar behind it, and text that stands out.
    double line_h = static_cast<double>(th) / static_cast<double>(text.lines.size());
    set(cr, highlight_color, 0.25);
    // Entries do not wrap, so the height divides evenly among them. With 4 entries in 160 pixels a
    // line is 40, and entry 2 gets a bar starting at 80 - 2 = 78 below the top of the text.
    cairo_rectangle(cr, bx + 4, ty + highlight * line_h - 2, box_w - 8, line_h + 2);
    cairo_fill(cr);
  }
  draw_block(cr, W, H, text, tx, ty, look, scale);
  cairo_destroy(cr);

  cairo_surface_t* out = surface;
  if (scale != 1) {
    // The result has the unscaled size again, so places and font size mean the same in all
    // pictures.
    out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* oc = cairo_create(out);
    cairo_scale(oc, 1 / scale, 1 / scale);
    cairo_set_source_surface(oc, surface, 0, 0);
    // The filter belongs to the pattern that setting the source has just created, so it cannot be
    // chosen earlier.
    cairo_pattern_set_filter(cairo_get_source(oc), CAIRO_FILTER_GOOD);
    cairo_paint(oc);
    cairo_destroy(oc);
    cairo_surface_destroy(surface);
  }
  cairo_surface_write_to_png(out, file.c_str());
  cairo_surface_destroy(out);

  // Holds for stretched pictures too, as they were brought back to the unscaled size. It is the
  // size of the main text, not of the name on a plate.
  pic.px = text.px;
  if (plate) pic.truth.push_back(pic.name = plate->lines[0]);
  for (const auto& l : text.lines) pic.truth.push_back(l);
  return pic;
}

}  // namespace

// Loads the phrases, then for each set and language filters the fonts, divides the phrases, draws
// the pictures and adds an index line for each. Exit status 2 means wrong arguments, 1 an
// unreadable phrase file or a language without a font.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: ocr_corpus PHRASES.json OUTDIR\n";
    return 2;
  }
  Json phrases;
  try {
    std::ifstream in(argv[1]);
    // A file that could not be opened gives an empty stream, which the parser rejects, so that
    // case ends in the handler below as well.
    phrases = Json::parse(in);
  } catch (const std::exception& e) {
    std::cerr << "ocr_corpus: cannot read " << argv[1] << ": " << e.what() << '\n';
    return 1;
  }
  fs::path out = argv[2];
  auto have = installed_families();
  auto table = font_table();
  std::ofstream index(out / "corpus.jsonl.tmp");
  const std::vector<std::string> langs = {"ja", "en", "ko", "zh-Hans", "zh-Hant"};
  const int kPerLanguage = 20;
  bool pixel = have.count(kPixelFont.family) > 0;
  if (!pixel) std::cerr << "ocr_corpus: no " << kPixelFont.family << " font; pixel pictures are drawn without it\n";
  for (const char* set_name : {"tune", "heldout"}) {
    const bool heldout = std::string(set_name) == "heldout";
    fs::create_directories(out / set_name);
    // One generator runs through all languages of a set. A change in the fonts, phrases or
    // pictures of one language therefore also changes the pictures of the languages after it, but
    // not those of the other set.
    Rng rng{heldout ? 0x5eed0002ull : 0x5eed0001ull};
    for (size_t li = 0; li < langs.size(); ++li) {
      const std::string& lang = langs[li];
      std::vector<Font> fonts;
      for (const auto& f : table[lang]) {
        if (have.count(f.family))
          fonts.push_back(f);
        else if (!heldout)
          std::cerr << "ocr_corpus: font " << f.family << " is not installed\n";
      }
      if (fonts.empty()) {
        std::cerr << "ocr_corpus: no font for " << lang << '\n';
        return 1;
      }
      // Every third entry of each list is kept for the held-out pictures.
      Pools pool;
      const Json& p = phrases.at(lang);
      auto split = [&](const Json& list, auto& into, auto conv) {
        // Of seven entries the held-out set gets numbers 2 and 5, and the tuning set 0, 1, 3, 4
        // and 6. Inserting an entry in the middle of a list moves later ones between the sets.
        for (size_t i = 0; i < list.size(); ++i)
          if ((i % 3 == 2) == heldout) into.push_back(conv(list[i]));
      };
      auto str = [](const Json& j) { return j.get<std::string>(); };
      split(p.at("dialogue"), pool.dialogue, str);
      split(p.at("names"), pool.names, str);
      split(p.at("menu"), pool.menu, str);
      pool.hud = p.at("hud").get<std::vector<std::string>>();  // patterns; their numbers differ
      split(p.at("items"), pool.items,
            [](const Json& j) { return std::make_pair(j[0].get<std::string>(), j[1].get<std::string>()); });
      for (int i = 0; i < kPerLanguage; ++i) {
        // With 20 pictures and 12 styles a language shows all styles, eight of them twice. The
        // shift by 5 changes which: "ja" starts at style 0, "en" at style 5.
        std::string style = kStyles[(static_cast<size_t>(i) + li * 5) % kStyles.size()];
        // Swapped before the file name is made, so name, index and picture agree on the style
        // really drawn.
        if (style == "pixel" && !pixel) style = "rpg_window";
        char name[96];
        std::snprintf(name, sizeof name, "%s-%02d-%s.png", lang.c_str(), i, style.c_str());
        fs::path rel = fs::path(set_name) / name;
        Picture pic = draw(style, lang, pool, fonts, rng, out / rel);
        Json row{{"set", set_name},    {"image", rel.string()},         {"lang", lang},
                 {"style", pic.style}, {"text", join(pic.truth, "\n")}, {"px", pic.px}};
        // The key is left out, not written empty, for pictures without a name plate.
        if (!pic.name.empty()) row["name"] = pic.name;
        index << row.dump() << '\n';
      }
    }
  }
  // Closing writes out what is still buffered before the file gets its final name. A run that
  // stops earlier leaves an existing corpus.jsonl as it was.
  index.close();
  fs::rename(out / "corpus.jsonl.tmp", out / "corpus.jsonl");
  return 0;
}
