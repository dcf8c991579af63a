/*
 * Runs one executable in two roles. `TextWindow::start` launches a copy of the running binary with
 * an environment variable naming a text file, and a static initialiser in the copy sees the
 * variable and shows a GTK window before main is reached. That file carries the text from test to
 * child: `set_text` replaces it, and a timer in the child rereads it and redraws. The test side
 * finds the window by process id through the list the window manager keeps on the root window, so
 * a manager must be running. The overlay has an X connection of its own.
 */
#include "text_window.hpp"

#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace orlu::test {

namespace {

constexpr const char* kTextEnv = "ORLU_TEST_TEXT_WINDOW";

// A file that can't be opened gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// ---- the program side: runs instead of the tests when started under the other name ----

struct TextState {
  std::string path;
  // What was last read; `poll_text` compares the file with it to decide on a redraw.
  std::string text;
  GtkWidget* area = nullptr;
};

gboolean draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* st = static_cast<TextState*>(data);
  int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  PangoFontDescription* font = pango_font_description_from_string("Noto Sans CJK JP 36px");
  std::istringstream lines(st->text);
  int i = 0;
  for (std::string line; std::getline(lines, line); ++i) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, line.c_str(), -1);
    cairo_move_to(cr, kLineLeft + 10, kLineTop + 6 + i * kLineHeight);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
  }
  pango_font_description_free(font);
  return TRUE;
}

gboolean poll_text(gpointer data) {
  auto* st = static_cast<TextState*>(data);
  std::string now = read_file(st->path);
  if (now != st->text) {
    st->text = now;
    gtk_widget_queue_draw(st->area);
  }
  return G_SOURCE_CONTINUE;
}

[[noreturn]] void run_text_window(const char* path) {
  gtk_init(nullptr, nullptr);
  static TextState st;
  st.path = path;
  // Read before the window is shown, so that the first frame already has the text.
  st.text = read_file(path);
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(win), "Text game");
  gtk_window_set_decorated(GTK_WINDOW(win), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(win), kTextWindowW, kTextWindowH);
  gtk_window_move(GTK_WINDOW(win), 200, 150);
  st.area = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(win), st.area);
  g_signal_connect(st.area, "draw", G_CALLBACK(draw), &st);
  g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_timeout_add(50, poll_text, &st);
  gtk_widget_show_all(win);
  gtk_main();
  // Static initialisation is still under way and main has not run, so the process leaves without
  // running exit handlers or static destructors.
  _exit(0);
}

// Initialised before main. In the child the call never returns, so no test runs there; in the test
// process the variable is unset and this is just 0.
const int kRunAsTextWindow = [] {
  if (const char* path = std::getenv(kTextEnv)) run_text_window(path);
  return 0;
}();

// ---- the test side ----

Display* shared_display() {
  // Opened at first use and kept until the process ends. A failed attempt is kept as well, and
  // callers get null.
  static Display* d = XOpenDisplay(nullptr);
  return d;
}

unsigned long find_window_of(pid_t pid) {
  Display* d = shared_display();
  if (!d) return 0;
  Atom list = XInternAtom(d, "_NET_CLIENT_LIST", False), wm_pid = XInternAtom(d, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  unsigned long found = 0;
  // Reads up to 4096 window ids. A missing property still answers Success, with no data, hence the
  // second check.
  if (XGetWindowProperty(d, DefaultRootWindow(d), list, 0, 4096, False, XA_WINDOW, &type, &format, &n, &after, &data) ==
          Success &&
      data) {
    // Xlib hands out 32-bit property items as an array of long, 8 bytes apiece on 64-bit Linux, so
    // a cast to a 32-bit type would misread them.
    auto* wins = reinterpret_cast<unsigned long*>(data);
    for (unsigned long i = 0; i < n && !found; ++i) {
      unsigned char* p = nullptr;
      unsigned long pn = 0;
      if (XGetWindowProperty(d, wins[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &pn, &after, &p) ==
              Success &&
          p) {
        if (pn == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(p)) == pid) found = wins[i];
        XFree(p);
      }
    }
    XFree(data);
  }
  return found;
}

}  // namespace

std::unique_ptr<TextWindow> TextWindow::start(const std::filesystem::path& dir, const std::string& text) {
  std::unique_ptr<TextWindow> tw(new TextWindow);
  // Another executable name, so that the window is not one of ours.
  std::filesystem::path exe = dir / "text-game";
  std::error_code ec;
  // A real copy, since a symbolic link would show up in /proc under the test binary's own path.
  std::filesystem::copy_file("/proc/self/exe", exe, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return nullptr;
  std::filesystem::permissions(exe, std::filesystem::perms::owner_all, ec);
  tw->text_file_ = dir / "text-game.txt";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the child starts.
  std::ofstream(tw->text_file_) << text;

  // `envp` points into this string, so it has to live until the spawn is done. The rest of the
  // environment is passed on, DISPLAY included.
  std::string env_entry = std::string(kTextEnv) + "=" + tw->text_file_.string();
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(env_entry.data());
  envp.push_back(nullptr);
  std::string exe_s = exe.string();
  char* argv[] = {exe_s.data(), nullptr};
  if (posix_spawn(&tw->pid_, exe_s.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return nullptr;

  // Waits up to 5 seconds. On a timeout the return below destroys `tw`, whose destructor ends the
  // child.
  for (int i = 0; i < 100 && !tw->window_; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    tw->window_ = find_window_of(tw->pid_);
  }
  if (!tw->window_) return nullptr;
  // Test programs may share the display: each puts its game in a place of its own among
  // eight, so that the game under its region is most likely its own.
  if (Display* d = shared_display()) {
    // Slots form two columns and four rows. Slot 1 goes to (990, 5) and slot 6 to (30, 815); a
    // 900x260 window there still ends inside a 1920x1080 screen.
    int slot = static_cast<int>(getpid() % 8);
    XMoveWindow(d, tw->window_, (slot % 2) * 960 + 30, (slot / 2) * 270 + 5);
    XSync(d, False);
  }
  // Give it time to paint its first frame.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return tw;
}

TextWindow::~TextWindow() { close(); }

// Writes a file next to the old one and renames it over it, so the child's timer reads either the
// old text or the new, never half of one.
void TextWindow::set_text(const std::string& text) {
  auto tmp = text_file_;
  tmp += ".new";
  std::ofstream(tmp) << text;
  std::filesystem::rename(tmp, text_file_);
}

void TextWindow::close() {
  // Makes a second call harmless, as when the destructor follows an explicit close. It also keeps
  // kill from getting 0 or -1, which would signal a whole group of processes.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::optional<std::pair<int, int>> client_origin(unsigned long window) {
  Display* d = shared_display();
  if (!d) return std::nullopt;
  int x = 0, y = 0;
  Window child;
  if (!XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child)) return std::nullopt;
  return std::make_pair(x, y);
}

StandInOverlay::StandInOverlay() {
  Display* d = XOpenDisplay(nullptr);
  // `window_` stays 0, so `mapped()` tells the caller that there is no overlay.
  if (!d) return;
  display_ = d;
  int screen = DefaultScreen(d);
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen), 0, 0,
                                 0xff0000);
  // Marks the window as belonging to the test process. It is a long because Xlib expects format 32
  // data in longs.
  unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  // Set before mapping, because the manager reads a window's initial state when it is mapped;
  // later changes have to be asked for by message.
  Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&above), 1);
  // No decorations: flags = decorations, decorations = none.
  unsigned long motif[5] = {2, 0, 0, 0, 0};
  Atom motif_atom = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  XChangeProperty(d, w, motif_atom, motif_atom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
  XStoreName(d, w, "overlay stand-in");
  XMapRaised(d, w);
  XSync(d, False);
  window_ = w;
  // Until the manager has stacked it above the game.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

StandInOverlay::~StandInOverlay() {
  auto* d = static_cast<Display*>(display_);
  if (!d) return;
  if (window_) XDestroyWindow(d, window_);
  XCloseDisplay(d);
}

}  // namespace orlu::test
