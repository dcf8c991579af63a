#include "app/dispatcher.hpp"

#include <string_view>

#include "app/click_through.hpp"
#include "app/log_commands.hpp"
#include "app/windows.hpp"
#include "config/builtin_config.hpp"
#include "core/app.hpp"
#include "ocr/ocr.hpp"
#include "ocrpack/install.hpp"
#include "realtime/realtime.hpp"
#include "shell/args.hpp"
#include "target/target.hpp"
#include "translator/translate_text.hpp"
#include "updater/updater.hpp"
#include "util/tasks.hpp"
#include "vision/vision.hpp"

namespace orlu {

namespace {

enum class Cmd {
  ping, os_info, log_info, open_log_dir, update_support, check_for_update, overlay_visible, set_overlay_visible,
  set_interactive_regions, remember_target, ocr_screen_region_frac, ocr_image_file, ocr_vision_region,
  ocr_available_languages, ocr_packs_status, install_ocr_pack, start_realtime, stop_realtime, translate_text,
  translator_stats, unknown
};

// Length first, then content: at most four comparisons for any name.
Cmd match(std::string_view n) {
  switch (n.size()) {
    case 4: return n == "ping" ? Cmd::ping : Cmd::unknown;
    case 7: return n == "os_info" ? Cmd::os_info : Cmd::unknown;
    case 8: return n == "log_info" ? Cmd::log_info : Cmd::unknown;
    case 12: return n == "open_log_dir" ? Cmd::open_log_dir : Cmd::unknown;
    case 13: return n == "stop_realtime" ? Cmd::stop_realtime : Cmd::unknown;
    case 14:
      if (n == "ocr_image_file") return Cmd::ocr_image_file;
      if (n == "translate_text") return Cmd::translate_text;
      if (n == "start_realtime") return Cmd::start_realtime;
      if (n == "update_support") return Cmd::update_support;
      return Cmd::unknown;
    case 15:
      if (n == "overlay_visible") return Cmd::overlay_visible;
      if (n == "remember_target") return Cmd::remember_target;
      return Cmd::unknown;
    case 16:
      if (n == "ocr_packs_status") return Cmd::ocr_packs_status;
      if (n == "install_ocr_pack") return Cmd::install_ocr_pack;
      if (n == "translator_stats") return Cmd::translator_stats;
      if (n == "check_for_update") return Cmd::check_for_update;
      return Cmd::unknown;
    case 17: return n == "ocr_vision_region" ? Cmd::ocr_vision_region : Cmd::unknown;
    case 19: return n == "set_overlay_visible" ? Cmd::set_overlay_visible : Cmd::unknown;
    case 22: return n == "ocr_screen_region_frac" ? Cmd::ocr_screen_region_frac : Cmd::unknown;
    case 23:
      if (n == "set_interactive_regions") return Cmd::set_interactive_regions;
      if (n == "ocr_available_languages") return Cmd::ocr_available_languages;
      return Cmd::unknown;
    default: return Cmd::unknown;
  }
}

void answer(shell::PageCall& call, const Result<Json>& r) {
  if (r) call.resolve(*r);
  else call.reject(r.error());
}

// Reads each argument in turn; the first unreadable one rejects before the body runs.
#define ORLU_READ(var, expr)          \
  auto var = (expr);                  \
  if (!var) {                         \
    call.reject(var.error());         \
    return true;                      \
  }

void as_task(App& app, shell::PageCall call, void (*body)(App&, shell::PageCall)) {
  App* handle = &app;
  app.tasks.spawn([handle, body, call = std::move(call)]() mutable { body(*handle, std::move(call)); });
}

}  // namespace

bool invoke_handler(App& app, shell::PageCall call) {
  switch (match(call.command)) {
    case Cmd::unknown: return false;
    case Cmd::ping: call.resolve("pong"); return true;
    case Cmd::os_info: call.resolve(os_info(app)); return true;
    case Cmd::log_info: call.resolve(log_info(app)); return true;
    case Cmd::open_log_dir: {
      auto dir = open_log_dir(app);
      if (dir) call.resolve(*dir);
      else call.reject(dir.error());
      return true;
    }
    case Cmd::update_support: {
      bool supported = is_unpackaged_build(app);
      call.resolve(Json{{"supported", supported}, {"version", app.config.version_text}});
      return true;
    }
    case Cmd::overlay_visible: call.resolve(overlay_visible(app)); return true;
    case Cmd::set_overlay_visible: {
      ORLU_READ(visible, args::boolean(call, "visible"));
      set_overlay_visible(app, *visible);
      call.resolve(nullptr);
      return true;
    }
    case Cmd::set_interactive_regions: {
      ORLU_READ(regions, args::regions(call, "regions"));
      app.regions.replace(std::move(*regions));
      call.resolve(nullptr);
      return true;
    }
    case Cmd::remember_target: {
      ORLU_READ(region, args::region_frac(call));
      answer(call, remember_target(app, app.target, *region));
      return true;
    }
    case Cmd::ocr_screen_region_frac: {
      ORLU_READ(region, args::region_frac(call));
      ORLU_READ(lang, args::opt_string(call, "lang"));
      answer(call, ocr_screen_region_frac(app, *region, *lang));
      return true;
    }
    case Cmd::ocr_image_file: {
      ORLU_READ(path, args::string(call, "path"));
      ORLU_READ(lang, args::opt_string(call, "lang"));
      answer(call, ocr_image_file(app, *path, *lang));
      return true;
    }
    case Cmd::ocr_available_languages: answer(call, ocr_available_languages(app)); return true;
    case Cmd::ocr_packs_status: answer(call, ocr_packs_status(app)); return true;
    case Cmd::start_realtime: {
      ORLU_READ(region, args::region_frac(call));
      ORLU_READ(lang, args::opt_string(call, "lang"));
      answer(call, start_realtime(app, app.realtime, *region, *lang));
      return true;
    }
    case Cmd::stop_realtime: answer(call, stop_realtime(app.realtime)); return true;
    case Cmd::translator_stats: answer(call, translator_stats(app.translator)); return true;
    case Cmd::translate_text: as_task(app, std::move(call), translate_text_task); return true;
    case Cmd::ocr_vision_region: as_task(app, std::move(call), ocr_vision_region_task); return true;
    case Cmd::install_ocr_pack: as_task(app, std::move(call), install_ocr_pack_task); return true;
    case Cmd::check_for_update: as_task(app, std::move(call), check_for_update_task); return true;
  }
  return false;
}

}  // namespace orlu
