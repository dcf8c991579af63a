#include "core/app.hpp"
#include "translator/backend_function.hpp"
#include "translator/requests.hpp"
#include "util/console.hpp"
#include "util/fetch.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace orlu {

// The members' order (ascending by key) is the JSON writer's own. The page's text need not be
// valid UTF-8, hence the lenient writer.
std::string backend_request_body(const TranslateRequest& r) {
  Json context = Json::array();
  for (const auto& line : r.context) context.push_back({{"source", line.source}, {"target", line.target}});
  Json body = {
      {"context", std::move(context)},
      {"game_context", r.game_context ? Json(*r.game_context) : Json(nullptr)},
      {"glossary", r.glossary ? Json(*r.glossary) : Json(nullptr)},
      {"honorific", r.honorific},
      {"source", r.source_lang},
      {"target", r.target_lang},
      {"text", r.text},
  };
  return dump_lossy(body);
}

namespace {

// What the answer says; runs as a task once it has arrived.
TranslateOutcome backend_answer(const App& app, const std::string& token, const http::Reply& reply) {
  if (failed_in_transport(reply)) {
    TranslateError failure = send_failure(reply.failure);
    std::string kind(failure.text());
    console::error("[translator] backend send error (" + kind +
                   "): " + text::redact_secrets(reply.failure.message, token));
    append_log_line(app, "[translate] error=" + kind + " reason=send_failed");
    return failure;
  }

  // The body is read and parsed before the status is looked at.
  auto parsed = http::json_body(reply);
  if (!parsed) {
    console::error("[translator] backend bad response json: " + text::redact_secrets(parsed.error(), token));
    append_log_line(app, "[translate] error=other reason=bad_json");
    return TranslateError{};
  }
  Json answer = std::move(*parsed);

  long status = reply.response->status;
  if (status >= 200 && status <= 299) {
    if (answer.is_object()) {
      auto it = answer.find("translation");
      if (it != answer.end() && it->is_string()) return it->get<std::string>();
    }
    console::error("[translator] no translation in backend response");
    return TranslateError{};
  }

  std::string code;
  if (answer.is_object()) {
    auto it = answer.find("error");
    if (it != answer.end() && it->is_string()) code = it->get<std::string>();
  }
  TranslateError failure{backend_function::failure_kind(backend_function::Function::Translate, code, status)};
  std::string kind(failure.text());
  // The code is the server's text: it is shown without its control characters and
  // without the token, should a server ever echo it.
  std::string shown = text::escape_controls(text::redact_secrets(code, token));
  console::error("[translator] backend " + std::to_string(status) + " body=\"" + shown + "\" -> " + kind);
  append_log_line(app, "[translate] error=" + kind + " http=" + std::to_string(status) + " edge=" + shown);
  return failure;
}

}  // namespace

void backend_translate(const BackendProvider& p, const App& app, const TranslateRequest& r, TranslateDone done) {
  if (p.settings.url.empty() || p.settings.publishable_key.empty()) {
    console::error("[translator] Supabase URL/key not configured (.env)");
    append_log_line(app, "[translate] error=auth reason=env_empty");
    return done(TranslateError{ErrorKind::Auth});
  }
  std::string token = r.jwt.value_or("");

  http::Request req =
      backend_function::request(p.settings, "/functions/v1/translate", token, backend_request_body(r), p.timeout);
  fetch(app.tasks, *p.client, std::move(req),
        [&app, token = std::move(token), done = std::move(done)](http::Reply reply) {
          done(backend_answer(app, token, reply));
        });
}

void translate_once(const TranslationProvider& provider, const App& app, const TranslateRequest& r,
                    TranslateDone done) {
  if (const auto* backend = std::get_if<BackendProvider>(&provider))
    return backend_translate(*backend, app, r, std::move(done));
  direct_translate(std::get<DirectProvider>(provider), app, r, std::move(done));
}

}  // namespace orlu
