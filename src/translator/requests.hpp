#pragma once
// One translation request to the provider; `translate_text` retries around it.
#include <functional>
#include <string>
#include <string_view>

#include "config/wire.hpp"
#include "translator/translate_request.hpp"
#include "translator/translator_service.hpp"
#include "util/http.hpp"
#include "util/result.hpp"

namespace orlu {

struct App;

// Why a translation failed: one of Auth, Network, Rate, Busy, TooLong, Quota and Other. The
// pages see the kind as its text; the host decides on it.
struct TranslateError {
  ErrorKind kind = ErrorKind::Other;
  // Another try soon may cure it: the connection failed or broke off quickly. A request that
  // already waited out its whole time-out is not sent again.
  bool retry = false;
  std::string_view text() const { return error_text(kind); }
};

using TranslateOutcome = Result<std::string, TranslateError>;

// How one request ends. It runs exactly once: at once when nothing could be sent, otherwise
// as a task of the application's runtime once the answer is in; no thread waits meanwhile.
using TranslateDone = std::function<void(TranslateOutcome)>;

// The translated text, or an error of kind Auth, Network, Rate, Busy, TooLong or Other.
// Sends exactly one request (none when the settings are empty).
void backend_translate(const BackendProvider& provider, const App& app, const TranslateRequest& request,
                       TranslateDone done);

// The cleaned translation, or an error of kind Auth, Quota, Network or Other.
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

// The kind of a model API failure: 400 mentioning an API key and 401/403 are Auth,
// 429 Quota, everything else Other.
ErrorKind classify_api_error(long status, const std::string& message);

// Whether a reply failed in transport rather than with an answer to read: a body that
// stalled after its head counts as a time-out, since it kept the player waiting as long.
inline bool failed_in_transport(const http::Reply& reply) {
  return !reply.ok() && (reply.failure.kind != http::FailureKind::Read || reply.failure.timed_out);
}

// A transport failure. One on the way there (a failed connection, a peer that hung up) is
// Network and is tried again; a time-out or a stalled body is Network too but is not, since
// it has already kept the player waiting its whole time; a request that could not even be
// built fails the same way again: Other.
inline TranslateError send_failure(const http::Failure& failure) {
  if (failure.kind == http::FailureKind::Read) return {ErrorKind::Network, false};  // stalled
  switch (failure.kind) {
    case http::FailureKind::Connect:
    case http::FailureKind::Send: return {ErrorKind::Network, true};
    case http::FailureKind::Timeout: return {ErrorKind::Network, false};
    default: return {ErrorKind::Other, false};
  }
}

}  // namespace orlu
