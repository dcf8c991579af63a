// A stand-in game for the end-to-end run: a window showing the lines of a text file in a
// large font, re-read whenever the file changes, so the test can change the "dialogue".
#include <gtk/gtk.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Game {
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

gboolean poll(gpointer data) {
  auto* game = static_cast<Game*>(data);
  std::string text = read_all(game->path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text != game->shown) {
    game->shown = text;
    gtk_label_set_text(GTK_LABEL(game->label), text.c_str());
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) {
    g_printerr("usage: game_window TEXT_FILE [X Y W H]\n");
    return 2;
  }
  Game game;
  game.path = argv[1];
  int x = argc > 5 ? std::atoi(argv[2]) : 200, y = argc > 5 ? std::atoi(argv[3]) : 300;
  int w = argc > 5 ? std::atoi(argv[4]) : 1200, h = argc > 5 ? std::atoi(argv[5]) : 360;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Test Game");
  gtk_window_set_default_size(GTK_WINDOW(window), w, h);
  gtk_window_move(GTK_WINDOW(window), x, y);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css,
                                  "window { background: #101828; }"
                                  "label { color: #ffffff; font-family: 'Noto Sans CJK JP', sans-serif; font-size: 40px; }",
                                  -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  game.label = gtk_label_new("");
  gtk_label_set_justify(GTK_LABEL(game.label), GTK_JUSTIFY_LEFT);
  gtk_container_add(GTK_CONTAINER(window), game.label);
  poll(&game);
  g_timeout_add(200, poll, &game);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
