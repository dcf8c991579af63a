#pragma once
// The bodies behind the page commands, as the dispatcher calls them. Synchronous bodies get
// their arguments already read; asynchronous ones run as tasks and read their own.
#include <optional>
#include <string>

#include "shell/shell.hpp"
#include "util/geometry.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace orlu {

struct App;
class TargetState;
class RealtimeState;
class TranslatorService;

// Screen reading.
Result<Json> remember_target(App& app, TargetState& state, const RegionFrac& region);
Result<Json> ocr_screen_region_frac(App& app, const RegionFrac& region, const std::optional<std::string>& lang);
Result<Json> ocr_image_file(App& app, const std::string& path, const std::optional<std::string>& lang);
Result<Json> ocr_available_languages(App& app);
Result<Json> ocr_packs_status(App& app);
Result<Json> start_realtime(App& app, RealtimeState& state, const RegionFrac& region,
                            const std::optional<std::string>& lang);
Result<Json> stop_realtime(RealtimeState& state);
void ocr_vision_region_task(App& app, shell::PageCall call);
void install_ocr_pack_task(App& app, shell::PageCall call);
// Logs the DPI line at start-up.
void log_dpi_awareness(App& app);

// Translation.
void translate_text_task(App& app, shell::PageCall call);
Result<Json> translator_stats(TranslatorService& service);

// Updates.
void check_for_update_task(App& app, shell::PageCall call);
// Registers the updater service; an error text when it is unavailable.
Outcome register_updater(App& app);
void startup_update_check(App& app);

}  // namespace orlu
