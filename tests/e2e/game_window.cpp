// A stand-in game for the end-to-end runs and the realtime benchmarks. Two modes:
//
//   game_window TEXT_FILE [X Y W H]
//     Shows the lines of TEXT_FILE in a large font and re-reads the file whenever it changes, so
//     a test can change the "dialogue" by rewriting the file.
//
//   game_window --type [--cps N[,N...]] [--script FILE]... [--hold S] [--gap S] [--loop]
//               [--animate] [--blink] [--stripes] [--snow] [--buttons en|ja] [--wait] [X Y W H]
//     Plays a dialogue script the way most games do: a speaker name over one or two lines, typed
//     out into one box at N characters a second (default 20). Each entry is held S seconds after
//     it is fully shown (--hold, default 3), then the box is empty for --gap seconds (default
//     0.3) before the next one starts. Any of the flags below selects this mode; --type alone
//     plays the built-in Japanese script with the defaults.
//       --script FILE  entries separated by blank lines: the speaker on the first line, then one
//                      or two dialogue lines; lines starting with '#' are ignored. The built-in
//                      script keeps each next line about as long as the last.
//                      Given more than once, the scripts are played one after another.
//       --cps N,M,...  a list of speeds: the first pass through the script(s) at N, the next
//                      at M, and so on (a pass is one script played once).
//       --loop         starts again after the last pass, forever; without it the game plays
//                      as many passes as there are scripts or speeds, whichever is more.
//       --wait         shows the empty box until the process gets SIGUSR1, then plays.
//       --animate      draws a moving background behind a semi-transparent dialogue box.
//       --blink        draws a blinking "next" mark under the text once an entry is complete.
//       --stripes      draws hard-edged black and white stripes scrolling behind the box (the
//                      box then lets the scenery through, as with --animate).
//       --snow         draws small sharp flakes falling in front of everything, the box and
//                      the text included.
//       --buttons L    draws the game's own row of buttons inside the box, under the text:
//                      English labels for "en", Japanese for "ja" (reported in "ready").
//     Geometry: the window's top-left corner and size (default 200 300 1200 360). The box spans
//     the window's lower 62%, inset 20 px; the text starts 40 px inside it.
//
//     Reports on stdout, one JSON object a line, flushed at once, what is drawn and when. Each
//     report is written right after the window paints a text it had not painted before:
//       {"t": MS, "event": "shown"|"complete"|"cleared", "entry": I, "pass": P, "cps": N,
//        "speaker": "...", "text": "..."}
//     t is milliseconds since start on the monotonic clock; entry the index in the pass's script
//     (from 0); pass counts the passes from 0 (scripts, speeds and loops); cps is the pass's
//     speed (written after "pass"); text the whole text in the box
//     now: the speaker, a newline, then the dialogue typed so far, its lines joined by newlines.
//     "shown" is a partly typed entry (the speaker alone included), "complete" the entry fully
//     typed (written once per entry), "cleared" the empty box after an entry (text ""). Two
//     more: {"t": MS, "event": "ready", "x":..,"y":..,"w":..,"h":.., "box": [x1,y1,x2,y2],
//     "buttons": "..."} once the window first paints (box in window coordinates; buttons the
//     labels of the row, separated by spaces, "" without one), and {"t": MS, "event": "end"} after the
//     last entry is cleared when not looping (the window then stays open, empty).
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- the file mode --------------------------------------------------------------------------

struct FileGame {
  std::string path;
  std::string shown;
  GtkWidget* label = nullptr;
};

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

gboolean poll_file(gpointer data) {
  auto* game = static_cast<FileGame*>(data);
  std::string text = read_all(game->path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text != game->shown) {
    game->shown = text;
    gtk_label_set_text(GTK_LABEL(game->label), text.c_str());
  }
  return G_SOURCE_CONTINUE;
}

int run_file_mode(const std::string& path, int x, int y, int w, int h) {
  FileGame game;
  game.path = path;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Test Game");
  gtk_window_set_default_size(GTK_WINDOW(window), w, h);
  gtk_window_move(GTK_WINDOW(window), x, y);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      css,
      "window { background: #101828; }"
      "label { color: #ffffff; font-family: 'Noto Sans CJK JP', sans-serif; font-size: 40px; }",
      -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  game.label = gtk_label_new("");
  gtk_label_set_justify(GTK_LABEL(game.label), GTK_JUSTIFY_LEFT);
  gtk_container_add(GTK_CONTAINER(window), game.label);
  poll_file(&game);
  g_timeout_add(200, poll_file, &game);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

// ---- the typing mode ------------------------------------------------------------------------

struct Entry {
  std::string speaker;
  std::vector<std::string> lines;
};

// Every next line is about as long as the last (16-19 characters), which is what a single
// frame hash over the whole box fails to tell apart.
const char* const kBuiltInScript =
    "レン\n地図によると、この先に古い橋がある。\nでも夜になる前に渡らないと危ない。\n\n"
    "アオイ\nやっと目を覚ましたのね。よかった。\n三日も眠っていたのよ、心配したわ。\n\n"
    "商人\n回復薬なら一つ五十ゴールドだよ。\n今日は特別に三つで百二十にしよう。\n\n"
    "レン\n橋の向こうに村の灯りが見えてきた。\n\n"
    "アオイ\n急ぎましょう、雨が強くなってきた。\n風も冷たいし、早く宿を探さないと。\n\n"
    "村長\nよく来てくれた、旅の方たちよ。\n北の森で魔物が暴れて困っておる。\n\n"
    "レン\n任せてください、明日の朝に行きます。\n\n"
    "商人\nそれなら地図を一枚持っていきなさい。\n森の奥の道は迷いやすいからね。\n";

std::vector<Entry> parse_script(const std::string& text) {
  std::vector<Entry> entries;
  Entry current;
  auto flush = [&] {
    if (!current.speaker.empty() && !current.lines.empty()) entries.push_back(current);
    current = Entry{};
  };
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '#') continue;
    if (line.find_first_not_of(" \t") == std::string::npos) {
      flush();
      continue;
    }
    if (current.speaker.empty())
      current.speaker = line;
    else
      current.lines.push_back(line);
  }
  flush();
  return entries;
}

// Dialogue is typed by characters, not bytes: the first `count` code points of the lines.
std::string typed_prefix(const Entry& entry, long count) {
  std::string out;
  for (size_t i = 0; i < entry.lines.size() && count > 0; ++i) {
    const std::string& line = entry.lines[i];
    if (i > 0) out += '\n';
    const char* p = line.c_str();
    const char* end = p + line.size();
    while (p < end && count > 0) {
      p = g_utf8_next_char(p);
      --count;
    }
    out.append(line.c_str(), static_cast<size_t>(p - line.c_str()));
  }
  return out;
}

long dialogue_length(const Entry& entry) {
  long n = 0;
  for (const auto& line : entry.lines) n += g_utf8_strlen(line.c_str(), -1);
  return n;
}

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

enum class Phase { Typing, Holding, Gap, Ended };

struct TypingGame {
  std::vector<std::vector<Entry>> scripts;
  std::vector<double> speeds{20};
  std::vector<Entry> script;  // the pass's script
  double cps = 20;            // the pass's speed
  bool waiting = false;       // --wait until SIGUSR1
  double hold_s = 3;
  double gap_s = 0.3;
  bool loop = false, animate = false, blink = false, stripes = false, snow = false;
  std::string buttons;  // the labels of the button row, separated by spaces; empty: none
  int x = 200, y = 300, w = 1200, h = 360;

  GtkWidget* area = nullptr;
  gint64 start_us = 0;
  Phase phase = Phase::Typing;
  size_t entry = 0;
  long pass = 0;
  gint64 phase_start_us = 0;

  // What the last paint put on screen, so each change is reported once and after it is drawn.
  bool painted_once = false;
  std::string painted_text;
  bool painted_complete = false;
  long painted_entry = -1;

  size_t passes() const { return std::max(scripts.size(), speeds.size()); }
  void begin_pass() {
    script = scripts[static_cast<size_t>(pass) % scripts.size()];
    cps = speeds[static_cast<size_t>(pass) % speeds.size()];
  }

  long ms_now() const { return static_cast<long>((g_get_monotonic_time() - start_us) / 1000); }

  std::string shown_text(bool* complete) const {
    *complete = false;
    if (waiting || phase == Phase::Gap || phase == Phase::Ended) return "";
    const Entry& e = script[entry];
    if (phase == Phase::Holding) {
      *complete = true;
      return e.speaker + "\n" + typed_prefix(e, dialogue_length(e));
    }
    double elapsed = static_cast<double>(g_get_monotonic_time() - phase_start_us) / 1e6;
    long n = static_cast<long>(std::floor(elapsed * cps));
    if (n >= dialogue_length(e)) {
      *complete = true;
      n = dialogue_length(e);
    }
    std::string text = e.speaker;
    if (n > 0) {
      text += '\n';
      text += typed_prefix(e, n);
    }
    return text;
  }

  void box(int* x1, int* y1, int* x2, int* y2) const {
    *x1 = 20;
    *x2 = w - 20;
    *y1 = static_cast<int>(h * 0.38);
    *y2 = h - 20;
  }
};

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

gboolean on_start_signal(gpointer data) {
  auto* g = static_cast<TypingGame*>(data);
  if (g->waiting) {
    g->waiting = false;
    g->phase_start_us = g_get_monotonic_time();
    gtk_widget_queue_draw(g->area);
  }
  return G_SOURCE_CONTINUE;
}

void emit(const std::string& json) {
  std::fputs(json.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

gboolean tick(gpointer data) {
  auto* g = static_cast<TypingGame*>(data);
  if (!g->painted_once || g->waiting) return G_SOURCE_CONTINUE;
  gint64 now = g_get_monotonic_time();
  double in_phase = static_cast<double>(now - g->phase_start_us) / 1e6;
  switch (g->phase) {
    case Phase::Typing:
      if (in_phase * g->cps >= static_cast<double>(dialogue_length(g->script[g->entry]))) {
        g->phase = Phase::Holding;
        g->phase_start_us = now;
      }
      break;
    case Phase::Holding:
      if (in_phase >= g->hold_s) {
        g->phase = Phase::Gap;
        g->phase_start_us = now;
      }
      break;
    case Phase::Gap:
      if (in_phase >= g->gap_s) {
        if (g->entry + 1 < g->script.size()) {
          ++g->entry;
        } else if (g->loop || static_cast<size_t>(g->pass) + 1 < g->passes()) {
          g->entry = 0;
          ++g->pass;
          g->begin_pass();
        } else {
          g->phase = Phase::Ended;
          gtk_widget_queue_draw(g->area);
          return G_SOURCE_CONTINUE;
        }
        g->phase = Phase::Typing;
        g->phase_start_us = now;
      }
      break;
    case Phase::Ended: break;
  }
  bool complete = false;
  if (g->animate || g->blink || g->stripes || g->snow || g->shown_text(&complete) != g->painted_text)
    gtk_widget_queue_draw(g->area);
  return G_SOURCE_CONTINUE;
}

void draw_background(cairo_t* cr, const TypingGame& g, double t) {
  if (g.stripes) {
    // Edges as sharp as a glyph's, moving 90 px a second: what tells scenery from text is
    // not its sharpness.
    cairo_set_source_rgb(cr, 0.06, 0.06, 0.06);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    const double width = 22;
    double shift = std::fmod(t * 90, 2 * width);
    for (double x = shift - 2 * width; x < g.w; x += 2 * width) cairo_rectangle(cr, x, 0, width, g.h);
    cairo_fill(cr);
    return;
  }
  if (!g.animate) {
    cairo_set_source_rgb(cr, 16 / 255.0, 24 / 255.0, 40 / 255.0);
    cairo_paint(cr);
    return;
  }
  // Scenery drifting by: a sky gradient whose hue shifts, and soft hills and clouds moving at
  // different speeds, so every pixel behind the box changes from frame to frame.
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, g.h);
  double s = 0.5 + 0.5 * std::sin(t * 0.7);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.15 + 0.2 * s, 0.30, 0.55 - 0.2 * s);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.55, 0.35 + 0.2 * s, 0.25);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  for (int i = 0; i < 6; ++i) {
    double speed = 40 + 25 * i;
    double cx = std::fmod(t * speed + i * 260.0, g.w + 300.0) - 150.0;
    double cy = g.h * (0.25 + 0.12 * i) + 20 * std::sin(t * 1.3 + i);
    double r = 60 + 18 * i;
    cairo_pattern_t* blob = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(blob, 0, 1.0, 0.95 - 0.1 * i, 0.7, 0.9);
    cairo_pattern_add_color_stop_rgba(blob, 1, 1.0, 0.95, 0.7, 0.0);
    cairo_set_source(cr, blob);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(blob);
  }
}

gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* g = static_cast<TypingGame*>(data);
  if (!g->painted_once || g->waiting) g->phase_start_us = g_get_monotonic_time();
  double t = static_cast<double>(g_get_monotonic_time() - g->start_us) / 1e6;
  draw_background(cr, *g, t);

  int x1, y1, x2, y2;
  g->box(&x1, &y1, &x2, &y2);
  cairo_set_source_rgba(cr, 0.04, 0.05, 0.12, g->animate || g->stripes ? 0.78 : 1.0);
  cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0.85, 0.85, 0.95, 0.9);
  cairo_set_line_width(cr, 2);
  cairo_rectangle(cr, x1 + 1, y1 + 1, x2 - x1 - 2, y2 - y1 - 2);
  cairo_stroke(cr);

  bool complete = false;
  std::string text = g->shown_text(&complete);
  if (!text.empty()) {
    size_t nl = text.find('\n');
    std::string speaker = text.substr(0, nl);
    std::string dialogue = nl == std::string::npos ? "" : text.substr(nl + 1);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Noto Sans CJK JP Bold 24px");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, speaker.c_str(), -1);
    cairo_set_source_rgb(cr, 1.0, 0.85, 0.45);
    cairo_move_to(cr, x1 + 40, y1 + 14);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    font = pango_font_description_from_string("Noto Sans CJK JP 36px");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, dialogue.c_str(), -1);
    pango_layout_set_spacing(layout, 8 * PANGO_SCALE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, x1 + 40, y1 + 52);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
  }
  if (!g->buttons.empty()) {
    // The quick menu: small labels in a row along the box's bottom edge, always there.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Noto Sans CJK JP 18px");
    pango_layout_set_font_description(layout, font);
    std::string row;
    for (char c : g->buttons) row += c == ' ' ? std::string("    ") : std::string(1, c);
    pango_layout_set_text(layout, row.c_str(), -1);
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.8);
    cairo_move_to(cr, x1 + 40, y2 - 32);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
  }
  if (g->blink && complete && static_cast<long>(t * 2) % 2 == 0) {
    // A small triangle in the box's bottom-right corner, clear of the text.
    double bx = x2 - 46, by = y2 - 34;
    cairo_set_source_rgb(cr, 1.0, 0.85, 0.45);
    cairo_move_to(cr, bx, by);
    cairo_line_to(cr, bx + 20, by);
    cairo_line_to(cr, bx + 10, by + 14);
    cairo_close_path(cr);
    cairo_fill(cr);
  }

  if (g->snow) {
    // Flakes of 3 px, each falling at its own speed down its own drifting column.
    cairo_set_source_rgb(cr, 1, 1, 1);
    for (int k = 0; k < 60; ++k) {
      unsigned hash = static_cast<unsigned>(k + 1) * 2654435761u;
      double speed = 50 + static_cast<double>((hash >> 8) % 90);
      double fx = static_cast<double>((hash >> 4) % static_cast<unsigned>(g->w)) + 12 * std::sin(t * 1.5 + k);
      double fy =
          std::fmod(static_cast<double>((hash >> 12) % static_cast<unsigned>(g->h)) + t * speed, g->h + 6.0) - 3;
      cairo_rectangle(cr, std::floor(fx), std::floor(fy), 3, 3);
    }
    cairo_fill(cr);
  }

  long now = g->ms_now();
  if (!g->painted_once) {
    // The first entry starts once the window has painted (loading the fonts takes a while), so
    // its typing is seen from the first character.
    g->painted_once = true;
    g->phase_start_us = g_get_monotonic_time();
    emit("{\"t\": " + std::to_string(now) + ", \"event\": \"ready\", \"x\": " + std::to_string(g->x) +
         ", \"y\": " + std::to_string(g->y) + ", \"w\": " + std::to_string(g->w) + ", \"h\": " + std::to_string(g->h) +
         ", \"box\": [" + std::to_string(x1) + ", " + std::to_string(y1) + ", " + std::to_string(x2) + ", " +
         std::to_string(y2) + "], \"buttons\": " + json_string(g->buttons) + "}");
  }
  long entry_now = static_cast<long>(g->entry);
  bool changed =
      text != g->painted_text || complete != g->painted_complete || (!text.empty() && entry_now != g->painted_entry);
  if (changed && !(text.empty() && g->painted_text.empty())) {
    const char* event = text.empty() ? "cleared" : complete ? "complete" : "shown";
    // A cleared box belongs to the entry that was just on it.
    long reported = text.empty() ? g->painted_entry : entry_now;
    const Entry& e = g->script[static_cast<size_t>(reported < 0 ? 0 : reported)];
    emit("{\"t\": " + std::to_string(now) + ", \"event\": \"" + event + "\", \"entry\": " + std::to_string(reported) +
         ", \"pass\": " + std::to_string(g->pass) + ", \"cps\": " + number(g->cps) +
         ", \"speaker\": " + json_string(e.speaker) + ", \"text\": " + json_string(text) + "}");
  }
  if (changed) {
    g->painted_text = text;
    g->painted_complete = complete;
    if (!text.empty()) g->painted_entry = entry_now;
  }
  if (g->phase == Phase::Ended && g->painted_text.empty() && g->painted_entry >= 0) {
    emit("{\"t\": " + std::to_string(now) + ", \"event\": \"end\"}");
    g->painted_entry = -1;
  }
  return FALSE;
}

int run_typing_mode(TypingGame& g) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Test Game");
  gtk_window_set_default_size(GTK_WINDOW(window), g.w, g.h);
  gtk_window_move(GTK_WINDOW(window), g.x, g.y);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g.area = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(window), g.area);
  g_signal_connect(g.area, "draw", G_CALLBACK(on_draw), &g);
  g.start_us = g_get_monotonic_time();
  g.phase_start_us = g.start_us;
  g_unix_signal_add(SIGUSR1, on_start_signal, &g);
  // The clock decides how much is typed; the tick only asks for paints, at about 60 a second
  // while something moves.
  g_timeout_add(16, tick, &g);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

bool parse_double(const char* s, double* out) {
  char* end = nullptr;
  double v = std::strtod(s, &end);
  if (end == s || *end != '\0' || !std::isfinite(v) || v < 0) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  TypingGame g;
  bool typing = false;
  std::vector<std::string> script_paths;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](double* out) {
      if (i + 1 >= argc || !parse_double(argv[i + 1], out)) {
        g_printerr("game_window: %s needs a number\n", a.c_str());
        std::exit(2);
      }
      ++i;
    };
    if (a == "--type") {
      typing = true;
    } else if (a == "--cps") {
      if (i + 1 >= argc) {
        g_printerr("game_window: --cps needs a speed\n");
        return 2;
      }
      g.speeds.clear();
      std::stringstream list(argv[++i]);
      std::string item;
      while (std::getline(list, item, ',')) {
        double v = 0;
        if (!parse_double(item.c_str(), &v) || v <= 0) {
          g_printerr("game_window: --cps takes speeds above 0, comma-separated\n");
          return 2;
        }
        g.speeds.push_back(v);
      }
      if (g.speeds.empty()) {
        g_printerr("game_window: --cps needs a speed\n");
        return 2;
      }
      typing = true;
    } else if (a == "--wait") {
      g.waiting = typing = true;
    } else if (a == "--hold") {
      value(&g.hold_s);
      typing = true;
    } else if (a == "--gap") {
      value(&g.gap_s);
      typing = true;
    } else if (a == "--script") {
      if (i + 1 >= argc) {
        g_printerr("game_window: --script needs a file\n");
        return 2;
      }
      script_paths.push_back(argv[++i]);
      typing = true;
    } else if (a == "--loop") {
      g.loop = typing = true;
    } else if (a == "--animate") {
      g.animate = typing = true;
    } else if (a == "--blink") {
      g.blink = typing = true;
    } else if (a == "--stripes") {
      g.stripes = typing = true;
    } else if (a == "--snow") {
      g.snow = typing = true;
    } else if (a == "--buttons") {
      std::string lang = i + 1 < argc ? argv[++i] : "";
      if (lang == "en") {
        g.buttons = "Back History Skip Auto Save Q.Save Q.Load Prefs";
      } else if (lang == "ja") {
        g.buttons = "戻る 履歴 スキップ オート セーブ Q.セーブ Q.ロード 設定";
      } else {
        g_printerr("game_window: --buttons takes en or ja\n");
        return 2;
      }
      typing = true;
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      g_printerr("game_window: unknown option %s\n", a.c_str());
      return 2;
    } else {
      positional.push_back(a);
    }
  }

  if (!typing) {
    if (positional.empty()) {
      g_printerr(
          "usage: game_window TEXT_FILE [X Y W H]\n"
          "       game_window --type [--cps N[,N...]] [--script FILE]... [--hold S] [--gap S] [--loop] [--animate]\n"
          "                   [--blink] [--stripes] [--snow] [--buttons en|ja] [--wait] [X Y W H]\n");
      return 2;
    }
    bool geo = positional.size() >= 5;
    return run_file_mode(positional[0], geo ? std::atoi(positional[1].c_str()) : 200,
                         geo ? std::atoi(positional[2].c_str()) : 300, geo ? std::atoi(positional[3].c_str()) : 1200,
                         geo ? std::atoi(positional[4].c_str()) : 360);
  }

  if (positional.size() >= 4) {
    g.x = std::atoi(positional[0].c_str());
    g.y = std::atoi(positional[1].c_str());
    g.w = std::atoi(positional[2].c_str());
    g.h = std::atoi(positional[3].c_str());
  } else if (!positional.empty()) {
    g_printerr("game_window: the geometry is X Y W H\n");
    return 2;
  }
  std::vector<std::string> sources;
  for (const auto& path : script_paths) {
    std::ifstream in(path);
    if (!in) {
      g_printerr("game_window: cannot read %s\n", path.c_str());
      return 2;
    }
    sources.push_back(read_all(path));
  }
  if (sources.empty()) sources.push_back(kBuiltInScript);
  for (size_t i = 0; i < sources.size(); ++i) {
    g.scripts.push_back(parse_script(sources[i]));
    if (g.scripts.back().empty()) {
      g_printerr("game_window: script %zu has no entry (a speaker line, then one or two lines)\n", i + 1);
      return 2;
    }
  }
  g.begin_pass();
  return run_typing_mode(g);
}
