#pragma once
// Cloud OCR: the player's rectangle, shrunk and JPEG-encoded, read by the backend's
// vision function.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "config/settings.hpp"
#include "shell/shell.hpp"
#include "util/geometry.hpp"
#include "util/http.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace orlu {

struct App;
class TargetState;

inline constexpr std::chrono::milliseconds kVisionRequestTimeout{30000};

// Where and how the request goes; the command uses the built-in values, tests their own.
struct VisionOptions {
  std::function<config::BackendSettings()> settings = &config::backend_settings;  // taken at every call
  std::chrono::milliseconds timeout = kVisionRequestTimeout;
  http::Client* client = &http::default_client();
};

// Capture of `region` from the window `target` remembers, as Base64 JPEG text; the
// capture's own error texts pass unchanged.
Result<std::string> prepare_vision_jpeg(App& app, TargetState& target, const RegionFrac& region);

// How one call ends: with a VisionResult {text, ms}, or an error kind / capture text.
using VisionDone = std::function<void(Result<Json>)>;

// Captures and encodes on the calling thread, then sends; `done` runs exactly once: at once
// when the call fails before sending, otherwise as a task once the backend has answered.
// No thread waits for the backend meanwhile.
void ocr_vision_region(App& app, TargetState& target, const RegionFrac& region, const std::optional<std::string>& jwt,
                       VisionDone done, const VisionOptions& options = {});

// The ocr_vision_region command; runs as a task and reads its own arguments.
void ocr_vision_region_task(App& app, TargetState& target, shell::PageCall call);

}  // namespace orlu
