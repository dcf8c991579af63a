#pragma once
// One translation request to the provider; `translate_text` retries around it.
#include <string>

#include "translator/translate_request.hpp"
#include "translator/translator_service.hpp"
#include "util/http.hpp"
#include "util/result.hpp"

namespace orlu {

struct App;

// The translated text, or an error kind: "auth", "network", "rate", "busy", "too_long" or
// "other". Sends exactly one request (none when the settings are empty).
Result<std::string> backend_translate(const BackendProvider& provider, const App& app, const TranslateRequest& request);

// The cleaned translation, or an error kind: "auth", "quota", "network" or "other".
// Reads GEMINI_API_KEY at every call.
Result<std::string> direct_translate(const DirectProvider& provider, const TranslateRequest& request);

// Dispatches to the request of the provider's kind.
Result<std::string> translate_once(const TranslationProvider& provider, const App& app, const TranslateRequest& request);

// The request bodies, exactly as sent.
std::string backend_request_body(const TranslateRequest& request);
std::string direct_request_body(const TranslateRequest& request);
// The model prompt (system instruction) and user turn.
std::string direct_prompt(const std::string& source_lang, const std::string& target_lang);
std::string direct_user_turn(const std::string& text);

// The kind of a model API failure: 400 mentioning an API key and 401/403 are "auth",
// 429 "quota", everything else "other".
std::string classify_api_error(long status, const std::string& message);

// A transport failure that another try may cure (a time-out, a failed connection or send)
// is "network"; a request that could not even be built fails the same way again: "other".
inline const char* send_failure_kind(http::FailureKind kind) {
  switch (kind) {
    case http::FailureKind::Timeout:
    case http::FailureKind::Connect:
    case http::FailureKind::Send: return "network";
    default: return "other";
  }
}

}  // namespace orlu
