#include "vision/vision.hpp"

#include "capture/capture.hpp"
#include "core/app.hpp"
#include "shell/args.hpp"
#include "util/base64.hpp"
#include "util/console.hpp"
#include "util/text.hpp"
#include "util/url.hpp"
#include "vision/vision_image.hpp"

namespace orlu {

namespace {

constexpr uint64_t kMaxAnswerBytes = 16u << 20;

const char* kind_by_status(long status) {
  if (status == 401 || status == 403) return "auth";
  if (status == 429) return "busy";
  return "other";
}

const char* kind_of_code(const std::string& code, long status) {
  if (code == "too_large") return "too_long";
  if (code == "upstream_busy") return "busy";
  if (code == "unauthorized") return "auth";
  return kind_by_status(status);
}

}  // namespace

Result<std::string> prepare_vision_jpeg(App& app, const RegionFrac& region) {
  ORLU_TRY(CapturedImage image, capture_target_region(app, region));
  ORLU_TRY(std::vector<uint8_t> jpeg, vision_jpeg(image));
  return base64_encode(jpeg);
}

Result<Json> ocr_vision_region(App& app, const RegionFrac& region, const std::optional<std::string>& jwt,
                               const VisionOptions& options) {
  console::out("[vision] request");
  if (!jwt || text::is_blank(*jwt)) {
    size_t len = jwt ? jwt->size() : 0;
    append_log_line(app, "[vision] error=auth reason=no_jwt jwt_len=" + std::to_string(len));
    return err("auth");
  }
  const std::string& token = *jwt;
  auto start = std::chrono::steady_clock::now();

  ORLU_TRY(std::string image, prepare_vision_jpeg(app, region));

  config::BackendSettings settings = options.settings();
  if (settings.url.empty()) {
    append_log_line(app, "[vision] error=auth reason=env_empty");
    return err("auth");
  }

  Json body = Json::object();
  body["image"] = std::move(image);
  body["mime"] = "image/jpeg";

  http::Request req;
  req.method = "POST";
  req.url = url::join(settings.url, "/functions/v1/ocr-vision");
  req.headers = {{"Authorization", "Bearer " + token},
                 {"apikey", settings.publishable_key},
                 {"Content-Type", "application/json"}};
  req.body = body.dump();
  req.timeout = options.timeout;
  req.follow_redirects = false;  // the token must not travel to another host
  req.max_body_bytes = kMaxAnswerBytes;
  http::Reply reply = options.client->send(req);

  if (!reply.ok() && reply.failure.kind != http::FailureKind::Read) {
    // Only a time-out or a failed connection is worth another try by the overlay.
    bool network = reply.failure.kind == http::FailureKind::Timeout || reply.failure.kind == http::FailureKind::Connect;
    std::string kind = network ? "network" : "other";
    append_log_line(app, "[vision] error=" + kind + " reason=send_failed");
    return err(kind);
  }
  auto parsed = http::json_body(reply);
  if (!parsed) return err("other");
  Json answer = std::move(*parsed);

  long status = reply.response->status;
  std::optional<std::string> code;
  if (answer.is_object()) {
    auto it = answer.find("error");
    if (it != answer.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) code = it->get<std::string>();
  }
  if (code || status < 200 || status > 299) {
    std::string kind = code ? kind_of_code(*code, status) : kind_by_status(status);
    // The code is the server's text: shown without control characters or the token.
    std::string shown = text::escape_controls(text::redact_secrets(code.value_or(""), token));
    append_log_line(app, "[vision] error=" + kind + " http=" + std::to_string(status) + " edge=" + shown);
    return err(kind);
  }

  std::string text;
  if (answer.is_object()) {
    auto it = answer.find("text");
    if (it != answer.end() && it->is_string()) text = it->get<std::string>();
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  Json out = Json::object();
  out["text"] = std::move(text);
  out["ms"] = static_cast<uint64_t>(ms);
  return out;
}

void ocr_vision_region_task(App& app, shell::PageCall call) {
  auto region = args::region_frac(call);
  if (!region) {
    call.reject(region.error());
    return;
  }
  auto jwt = args::opt_string(call, "jwt");
  if (!jwt) {
    call.reject(jwt.error());
    return;
  }
  auto result = ocr_vision_region(app, *region, *jwt);
  if (result) call.resolve(*result);
  else call.reject(result.error());
}

}  // namespace orlu
