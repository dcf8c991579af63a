#pragma once
// One translation request to the provider; `translate_text` retries around it.
#include <functional>
#include <string>

#include "translator/translate_request.hpp"
#include "translator/translator_service.hpp"
#include "util/http.hpp"
#include "util/result.hpp"

namespace orlu {

struct App;

// How one request ends. It runs exactly once: at once when nothing could be sent, otherwise
// as a task of the application's runtime once the answer is in; no thread waits meanwhile.
using TranslateDone = std::function<void(Result<std::string>)>;

// The translated text, or an error kind: "auth", "network", "rate", "busy", "too_long" or
// "other". Sends exactly one request (none when the settings are empty).
void backend_translate(const BackendProvider& provider, const App& app, const TranslateRequest& request,
                       TranslateDone done);

// The cleaned translation, or an error kind: "auth", "quota", "network" or "other".
// Reads GEMINI_API_KEY at every call.
void direct_translate(const DirectProvider& provider, const App& app, const TranslateRequest& request,
                      TranslateDone done);

// Dispatches to the request of the provider's kind.
void translate_once(const TranslationProvider& provider, const App& app, const TranslateRequest& request,
                    TranslateDone done);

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
