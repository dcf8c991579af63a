#include "app/dispatcher.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/autostart.hpp"
#include "app/click_through.hpp"
#include "app/host.hpp"
#include "app/log_commands.hpp"
#include "app/windows.hpp"
#include "config/builtin_config.hpp"
#include "config/wire.hpp"
#include "core/app.hpp"
#include "ocr/ocr.hpp"
#include "ocrpack/install.hpp"
#include "realtime/realtime.hpp"
#include "realtime/realtime_state.hpp"
#include "shell/args.hpp"
#include "target/target.hpp"
#include "target/target_state.hpp"
#include "translator/translate_text.hpp"
#include "translator/translator_service.hpp"
#include "updater/updater.hpp"
#include "util/console.hpp"
#include "util/tasks.hpp"
#include "vision/vision.hpp"

namespace orlu {

namespace {

// One host command: its name, matched exactly and case-sensitively, and what answers a call.
struct Command {
  std::string_view name;
  Runs runs;
  std::function<void(Host&, shell::PageCall&)> run;
};

// A body takes the whole host when it hands a subsystem its own state, else the shared
// services alone.
template <class Body, class... Args>
decltype(auto) run_body(Body& body, Host& host, Args&&... args) {
  if constexpr (std::is_invocable_v<Body&, Host&, Args...>)
    return body(host, std::forward<Args>(args)...);
  else
    return body(host.app, std::forward<Args>(args)...);
}

template <class T>
inline constexpr bool is_result = false;
template <class T, class E>
inline constexpr bool is_result<Result<T, E>> = true;

// Answers with what the body returns: a Result resolves with its value or rejects with its
// error, nothing resolves with null, anything else resolves with its JSON.
template <class Run>
void answer(shell::PageCall& call, Run&& run) {
  using R = decltype(run());
  if constexpr (std::is_void_v<R>) {
    run();
    call.resolve(nullptr);
  } else if constexpr (is_result<R>) {
    auto r = run();
    if (!r) return call.reject(r.error());
    if constexpr (std::is_void_v<typename R::value_type>)
      call.resolve(nullptr);
    else
      call.resolve(Json(std::move(*r)));
  } else {
    call.resolve(Json(run()));
  }
}

// The arguments of a command, read in this order; the first unreadable one rejects the call
// before the body runs. Each reader takes the call and answers a Result.
template <class... Readers>
struct Reads {
  std::tuple<Readers...> readers;
};
template <class... Readers>
Reads<Readers...> reads(Readers... readers) {
  return {{std::move(readers)...}};
}
inline const Reads<> no_args{};

// A command answered at once: its arguments are read, then `body(host, arguments...)` runs.
template <class Body, class... Readers>
Command now(std::string_view name, Reads<Readers...> args, Body body) {
  return {name, Runs::Now, [args = std::move(args), body](Host& host, shell::PageCall& call) {
            std::optional<std::string> error;
            auto read = [&](const auto& reader) {
              using T = typename decltype(reader(call))::value_type;
              if (error) return std::optional<T>{};
              auto value = reader(call);
              if (!value) {
                error = value.error();
                return std::optional<T>{};
              }
              return std::optional<T>{std::move(*value)};
            };
            // A braced list is evaluated left to right: the reading order is the written one.
            auto values = std::apply([&](const auto&... r) { return std::tuple{read(r)...}; }, args.readers);
            if (error) return call.reject(*error);
            answer(call, [&] {
              return std::apply([&](auto&... v) { return run_body(body, host, std::move(*v)...); }, values);
            });
          }};
}

// Runs `work`; if it throws, `guard` (the call without its arguments) rejects with the
// command's name and the reason. A body that throws is a fault of the host, but the page
// still gets its answer and the process stays up.
template <class Work>
void guarded(shell::PageCall guard, Work&& work) {
  try {
    work();
  } catch (const std::exception& e) {
    console::error("[shell] command " + guard.command + " failed: " + e.what());
    guard.reject(guard.command + ": " + e.what());
  } catch (...) {
    console::error("[shell] command " + guard.command + " failed: unknown failure");
    guard.reject(guard.command + ": unknown failure");
  }
}

// A command whose body runs as a task, reads its own arguments and answers later.
template <class Body>
Command task(std::string_view name, Body body) {
  return {name, Runs::Task, [body](Host& host, shell::PageCall& call) {
            Host* handle = &host;
            host.app.tasks.spawn([handle, body, call = std::move(call)]() mutable {
              guarded(call.without_args(), [&] { run_body(body, *handle, std::move(call)); });
            });
          }};
}

// A command that reads its arguments and answers as `now` does, but off the toolkit's thread:
// as a task, one such command at a time, in the order the calls came. A reading takes from a
// few milliseconds to a few hundred; the windows keep painting meanwhile. Readings of the
// screen and readings of image files keep to lines of their own: a file the player picked
// (a large picture, a slow disk) never holds up the reading of the game under the hotkey.
enum class Line { Screen, Files };
Command in_order(Command command, Line line = Line::Screen) {
  return {command.name, Runs::InOrder, [run = std::move(command.run), line](Host& host, shell::PageCall& call) {
            Host* handle = &host;
            auto task = [handle, run, call = std::move(call)]() mutable {
              guarded(call.without_args(), [&] { run(*handle, call); });
            };
            if (line == Line::Files)
              host.app.tasks.spawn_in_second_order(std::move(task));
            else
              host.app.tasks.spawn_in_order(std::move(task));
          }};
}

// A command answered as `now` does, on the blocking pool: its body waits on another program.
Command waiting(Command command) {
  return {command.name, Runs::Waiting, [run = std::move(command.run)](Host& host, shell::PageCall& call) {
            Host* handle = &host;
            host.app.tasks.spawn_blocking([handle, run, call = std::move(call)]() mutable {
              guarded(call.without_args(), [&] { run(*handle, call); });
            });
          }};
}

// Readers of the table, one argument each.
auto boolean(const char* key) {
  return [key](const shell::PageCall& c) { return args::boolean(c, key); };
}
auto string(const char* key) {
  return [key](const shell::PageCall& c) { return args::string(c, key); };
}
auto opt_string(const char* key) {
  return [key](const shell::PageCall& c) { return args::opt_string(c, key); };
}
auto regions(const char* key) {
  return [key](const shell::PageCall& c) { return args::regions(c, key); };
}
// fx, fy, fw and fh.
auto region_frac() {
  return [](const shell::PageCall& c) { return args::region_frac(c); };
}

Json update_support(App& app) {
  return Json{{"supported", is_unpackaged_build(app)}, {"version", app.config.version_text}};
}

// Every host command. A new command is one row here; its body lives with its subsystem.
const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      now(command::kPing, no_args, [](App&) { return Json("pong"); }),
      now(command::kOsInfo, no_args, os_info),
      now(command::kLogInfo, no_args, log_info),
      waiting(now(command::kOpenLogDir, no_args, open_log_dir)),
      now(command::kAutostartStatus, no_args, autostart_status),
      now(command::kSetAutostart, reads(boolean(arg::kEnabled)), set_autostart),
      now(command::kUpdateSupport, no_args, update_support),
      now(command::kOverlayVisible, no_args, overlay_visible),
      now(command::kSetOverlayVisible, reads(boolean(arg::kVisible)), set_overlay_visible),
      now(command::kSetInteractiveRegions, reads(regions(arg::kRegions)),
          [](Host& host, std::vector<RegionInput> list) { host.regions.replace(std::move(list)); }),
      now(command::kRememberTarget, reads(region_frac()),
          [](Host& host, const RegionFrac& region) {
            return remember_target(host.app.platform.desktop, host.app.log, host.target, region);
          }),
      in_order(now(command::kOcrScreenRegionFrac, reads(region_frac(), opt_string(arg::kLang)),
                   [](Host& host, const RegionFrac& region, const std::optional<std::string>& lang) {
                     return ocr_screen_region_frac(host.app, host.target, region, lang);
                   })),
      in_order(now(command::kOcrImageFile, reads(string(arg::kPath), opt_string(arg::kLang)), ocr_image_file),
               Line::Files),
      now(command::kOcrAvailableLanguages, no_args, ocr_available_languages),
      now(command::kOcrPacksStatus, no_args, ocr_packs_status),
      now(command::kStartRealtime, reads(region_frac(), opt_string(arg::kLang)),
          [](Host& host, const RegionFrac& region, const std::optional<std::string>& lang) {
            return start_realtime(host.app, host.realtime, host.target, region, lang);
          }),
      now(command::kStopRealtime, no_args, [](Host& host) { return stop_realtime(host.realtime); }),
      now(command::kTranslatorStats, no_args, [](Host& host) { return translator_stats(host.translator); }),
      task(command::kTranslateText,
           [](Host& host, shell::PageCall call) { translate_text_task(host.app, host.translator, std::move(call)); }),
      task(command::kOcrVisionRegion,
           [](Host& host, shell::PageCall call) { ocr_vision_region_task(host.app, host.target, std::move(call)); }),
      task(command::kInstallOcrPack, install_ocr_pack_task),
      task(
          command::kCheckForUpdate,
          [](Host& host, shell::PageCall call) { check_for_update_task(host.app, host.updater_env, std::move(call)); }),
  };
  return table;
}

}  // namespace

std::vector<CommandRow> command_table() {
  std::vector<CommandRow> rows;
  for (const auto& c : commands()) rows.push_back({c.name, c.runs});
  return rows;
}

bool invoke_handler(Host& host, shell::PageCall call) {
  const auto& table = commands();
  auto it = std::find_if(table.begin(), table.end(), [&](const Command& c) { return c.name == call.command; });
  if (it == table.end()) return false;
  // The guard is made before the row runs: a task command moves the call away.
  guarded(call.without_args(), [&] { it->run(host, call); });
  return true;
}

}  // namespace orlu
