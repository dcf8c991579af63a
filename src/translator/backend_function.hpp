#pragma once
// The program's hosted backend functions, translate and ocr-vision: the one way a request to
// them is built, and the one table by which a failed answer becomes an error kind. The two
// functions answer with codes of their own, so the table has a column for each.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "config/settings.hpp"
#include "config/wire.hpp"
#include "util/http.hpp"

namespace orlu::backend_function {

enum class Function { Translate, Vision };

// Far above any translation or recognised text; a larger answer is refused rather than kept
// in memory.
inline constexpr uint64_t kMaxAnswerBytes = 16u << 20;

// A POST of the JSON `body` to the function at `path` ("/functions/v1/translate") of the
// settings' base URL, with the player's token as the bearer, exactly as received, and the
// publishable key. Redirects are not followed: the token must not travel to another host.
http::Request request(const config::BackendSettings& settings, std::string_view path, const std::string& token,
                      std::string body, std::chrono::milliseconds timeout);

// The kind of an answer's `error` code, compared exactly; none for a code the function does
// not list.
std::optional<ErrorKind> kind_of_code(Function function, std::string_view code);

// The kind of a failed answer's status alone.
ErrorKind kind_of_status(Function function, long status);

// The kind of a failed answer: its code when the function lists it, otherwise its status.
ErrorKind failure_kind(Function function, std::string_view code, long status);

}  // namespace orlu::backend_function
