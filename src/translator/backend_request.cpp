#include "core/app.hpp"
#include "translator/requests.hpp"
#include "util/console.hpp"
#include "util/json.hpp"
#include "util/text.hpp"
#include "util/url.hpp"

namespace orlu {


namespace {

// Far above any translation; a larger body is refused rather than kept in memory.
constexpr uint64_t kMaxAnswerBytes = 16u << 20;

const char* kind_of_code(const std::string& code, long status) {
  if (code == "rate_limited") return "rate";
  if (code == "upstream_busy") return "busy";
  if (code == "unauthorized") return "auth";
  if (code == "too_long") return "too_long";
  return status == 401 || status == 403 ? "auth" : "other";
}

}  // namespace

namespace {

// JSON string text as the JSON writer emits it (UTF-8 kept, short escapes where they
// exist, \u00XX for the other control characters).
void append_json_string(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xf];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void append_optional(std::string& out, const std::optional<std::string>& s) {
  if (s) append_json_string(out, *s);
  else out += "null";
}

}  // namespace

// Written directly rather than through a JSON object: this runs on every translation that
// misses the cache, and the members' order (ascending by key) is fixed anyway.
std::string backend_request_body(const TranslateRequest& r) {
  std::string out;
  size_t size = 128 + r.text.size() + r.source_lang.size() + r.target_lang.size() +
                r.game_context.value_or("").size() + r.glossary.value_or("").size();
  for (const auto& line : r.context) size += 32 + line.source.size() + line.target.size();
  out.reserve(size);
  out += "{\"context\":[";
  for (size_t i = 0; i < r.context.size(); ++i) {
    if (i) out += ',';
    out += "{\"source\":";
    append_json_string(out, r.context[i].source);
    out += ",\"target\":";
    append_json_string(out, r.context[i].target);
    out += '}';
  }
  out += "],\"game_context\":";
  append_optional(out, r.game_context);
  out += ",\"glossary\":";
  append_optional(out, r.glossary);
  out += r.honorific ? ",\"honorific\":true" : ",\"honorific\":false";
  out += ",\"source\":";
  append_json_string(out, r.source_lang);
  out += ",\"target\":";
  append_json_string(out, r.target_lang);
  out += ",\"text\":";
  append_json_string(out, r.text);
  out += '}';
  return out;
}

Result<std::string> backend_translate(const BackendProvider& p, const App& app, const TranslateRequest& r) {
  if (p.settings.url.empty() || p.settings.publishable_key.empty()) {
    console::error("[translator] Supabase URL/key not configured (.env)");
    append_log_line(app, "[translate] error=auth reason=env_empty");
    return err("auth");
  }
  const std::string token = r.jwt.value_or("");

  http::Request req;
  req.method = "POST";
  req.url = url::join(p.settings.url, "/functions/v1/translate");
  req.headers = {{"Authorization", "Bearer " + token},
                 {"apikey", p.settings.publishable_key},
                 {"Content-Type", "application/json"}};
  req.body = backend_request_body(r);
  req.timeout = p.timeout;
  req.follow_redirects = false;  // the token must not travel to another host
  req.max_body_bytes = kMaxAnswerBytes;
  http::Reply reply = p.client->send(req);

  if (!reply.ok() && reply.failure.kind != http::FailureKind::Read) {
    std::string kind = send_failure_kind(reply.failure.kind);
    console::error("[translator] backend send error (" + kind + "): " + text::redact_secrets(reply.failure.message, token));
    append_log_line(app, "[translate] error=" + kind + " reason=send_failed");
    return err(kind);
  }

  // The body is read and parsed before the status is looked at.
  auto parsed = http::json_body(reply);
  if (!parsed) {
    console::error("[translator] backend bad response json: " + text::redact_secrets(parsed.error(), token));
    append_log_line(app, "[translate] error=other reason=bad_json");
    return err("other");
  }
  Json answer = std::move(*parsed);

  long status = reply.response->status;
  if (status >= 200 && status <= 299) {
    if (answer.is_object()) {
      auto it = answer.find("translation");
      if (it != answer.end() && it->is_string()) return it->get<std::string>();
    }
    console::error("[translator] no translation in backend response");
    return err("other");
  }

  std::string code;
  if (answer.is_object()) {
    auto it = answer.find("error");
    if (it != answer.end() && it->is_string()) code = it->get<std::string>();
  }
  std::string kind = kind_of_code(code, status);
  // The code is the server's text: it is shown without its control characters and
  // without the token, should a server ever echo it.
  std::string shown = text::escape_controls(text::redact_secrets(code, token));
  console::error("[translator] backend " + std::to_string(status) + " body=\"" + shown + "\" -> " + kind);
  append_log_line(app, "[translate] error=" + kind + " http=" + std::to_string(status) + " edge=" + shown);
  return err(kind);
}

Result<std::string> translate_once(const TranslationProvider& provider, const App& app, const TranslateRequest& r) {
  if (const auto* backend = std::get_if<BackendProvider>(&provider)) return backend_translate(*backend, app, r);
  return direct_translate(std::get<DirectProvider>(provider), r);
}

}  // namespace orlu
