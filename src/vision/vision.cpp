/*
 * Reads the text in a screen region by sending a picture of it to the backend and turning the
 * reply into text with a duration, or into an error. The request function checks the token,
 * captures, takes the settings and sends, in that order; a failure at one of these steps goes
 * straight to the callback. After sending, the reply is judged in a task that calls the same
 * callback. The page command only reads its arguments and ties that callback to the page's call.
 */
#include "vision/vision.hpp"

#include "capture/capture.hpp"
#include "config/error_kind.hpp"
#include "core/app.hpp"
#include "shell/args.hpp"
#include "translator/backend_function.hpp"
#include "util/base64.hpp"
#include "util/console.hpp"
#include "util/fetch.hpp"
#include "util/text.hpp"
#include "vision/vision_image.hpp"

namespace orlu {

namespace {

using backend_function::Function;

}  // namespace

Result<std::string> prepare_vision_jpeg(App& app, TargetState& target, const RegionFrac& region) {
  ORLU_TRY(CapturedImage image, capture_target_region(app.platform.desktop, target, app.log, region));
  ORLU_TRY(std::vector<uint8_t> jpeg, vision_jpeg(image));
  return base64_encode(jpeg);
}

namespace {

// What the backend answered; runs as a task once the answer is in.
Result<Json> vision_answer(const App& app, const std::string& token, std::chrono::steady_clock::time_point start,
                           const http::Reply& reply) {
  // A failed read of the body is let through to the JSON step below, where a body that does not
  // parse ends as Other.
  if (!reply.ok() && reply.failure.kind != http::FailureKind::Read) {
    // Only a time-out or a failed connection is worth another try by the overlay.
    bool network = reply.failure.kind == http::FailureKind::Timeout || reply.failure.kind == http::FailureKind::Connect;
    ErrorKind kind = network ? ErrorKind::Network : ErrorKind::Other;
    append_log_line(app, "[vision] error=" + std::string(error_text(kind)) + " reason=send_failed");
    return err(kind);
  }
  auto parsed = http::json_body(reply);
  if (!parsed) return err(ErrorKind::Other);
  Json answer = std::move(*parsed);

  long status = reply.response->status;
  std::optional<std::string> code;
  if (answer.is_object()) {
    auto it = answer.find("error");
    // An "error" that is null, empty or not a string is no code; the status alone then decides.
    if (it != answer.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
      code = it->get<std::string>();
  }
  // A code means failure even with status 200.
  if (code || status < 200 || status > 299) {
    ErrorKind kind = code ? backend_function::failure_kind(Function::Vision, *code, status)
                          : backend_function::kind_of_status(Function::Vision, status);
    // The code is the server's text: shown without control characters or the token.
    std::string shown = text::escape_controls(text::redact_secrets(code.value_or(""), token));
    // The token was replaced before the escaping, while it still stood as the server wrote it.
    append_log_line(
        app, "[vision] error=" + std::string(error_text(kind)) + " http=" + std::to_string(status) + " edge=" + shown);
    return err(kind);
  }

  // A successful answer without a "text" string gives empty text, not an error.
  std::string text;
  if (answer.is_object()) {
    auto it = answer.find("text");
    if (it != answer.end() && it->is_string()) text = it->get<std::string>();
  }
  // Counted from before the capture, so it covers capture, encoding and the round trip.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  Json out = Json::object();
  out["text"] = std::move(text);
  out["ms"] = static_cast<uint64_t>(ms);
  return out;
}

}  // namespace

void ocr_vision_region(App& app, TargetState& target, const RegionFrac& region, const std::optional<std::string>& jwt,
                       VisionDone done, const VisionOptions& options) {
  console::out("[vision] request");
  // Checked first, so that no capture is made without a token; the log gets its length, not its
  // content.
  if (!jwt || text::is_blank(*jwt)) {
    size_t len = jwt ? jwt->size() : 0;
    append_log_line(app, "[vision] error=auth reason=no_jwt jwt_len=" + std::to_string(len));
    return done(err(ErrorKind::Auth));
  }
  std::string token = *jwt;
  auto start = std::chrono::steady_clock::now();

  auto image = prepare_vision_jpeg(app, target, region);
  if (!image) return done(std::move(image).take_error());

  config::BackendSettings settings = options.settings();
  if (settings.url.empty()) {
    append_log_line(app, "[vision] error=auth reason=env_empty");
    return done(err(ErrorKind::Auth));
  }

  Json body = Json::object();
  body["image"] = std::move(*image);
  body["mime"] = "image/jpeg";

  http::Request req =
      backend_function::request(settings, "/functions/v1/ocr-vision", token, body.dump(), options.timeout);
  // The request is built before the token moves into the callback. The app is held by reference
  // and must outlive the task.
  fetch(app.tasks, *options.client, std::move(req),
        [&app, token = std::move(token), start, done = std::move(done)](http::Reply reply) {
          done(vision_answer(app, token, start, reply));
        });
}

void ocr_vision_region_task(App& app, TargetState& target, shell::PageCall call) {
  auto region = args::region_frac(call);
  if (!region) {
    call.reject(region.error());
    return;
  }
  // An absent token is not rejected here; it goes on as an empty optional and ends as an Auth
  // error.
  auto jwt = args::opt_string(call, "jwt");
  if (!jwt) {
    call.reject(jwt.error());
    return;
  }
  ocr_vision_region(app, target, *region, *jwt, [call = std::move(call)](Result<Json> result) mutable {
    if (result)
      call.resolve(*result);
    else
      call.reject(result.error());
  });
}

}  // namespace orlu
