#include "translator/backend_function.hpp"

#include "util/url.hpp"

namespace orlu::backend_function {

namespace {

// A code or status a function does not list here falls through: an unlisted code to the
// status, an unlisted status to Other.
struct CodeRow {
  std::string_view code;
  std::optional<ErrorKind> translate;
  std::optional<ErrorKind> vision;
};
constexpr CodeRow kCodes[] = {
    {"rate_limited", ErrorKind::Rate, std::nullopt},    {"upstream_busy", ErrorKind::Busy, ErrorKind::Busy},
    {"unauthorized", ErrorKind::Auth, ErrorKind::Auth}, {"too_long", ErrorKind::TooLong, std::nullopt},
    {"too_large", std::nullopt, ErrorKind::TooLong},
};

struct StatusRow {
  long status;
  ErrorKind translate;
  ErrorKind vision;
};
// The vision function has no rate of its own: a 429 there means its model is busy.
constexpr StatusRow kStatuses[] = {
    {401, ErrorKind::Auth, ErrorKind::Auth},
    {403, ErrorKind::Auth, ErrorKind::Auth},
    {429, ErrorKind::Other, ErrorKind::Busy},
};

}  // namespace

http::Request request(const config::BackendSettings& settings, std::string_view path, const std::string& token,
                      std::string body, std::chrono::milliseconds timeout) {
  http::Request req;
  req.method = "POST";
  req.url = url::join(settings.url, path);
  req.headers = {
      {"Authorization", "Bearer " + token}, {"apikey", settings.publishable_key}, {"Content-Type", "application/json"}};
  req.body = std::move(body);
  req.timeout = timeout;
  req.follow_redirects = false;
  req.max_body_bytes = kMaxAnswerBytes;
  return req;
}

std::optional<ErrorKind> kind_of_code(Function function, std::string_view code) {
  for (const auto& row : kCodes)
    if (row.code == code) return function == Function::Translate ? row.translate : row.vision;
  return std::nullopt;
}

ErrorKind kind_of_status(Function function, long status) {
  for (const auto& row : kStatuses)
    if (row.status == status) return function == Function::Translate ? row.translate : row.vision;
  return ErrorKind::Other;
}

ErrorKind failure_kind(Function function, std::string_view code, long status) {
  return kind_of_code(function, code).value_or(kind_of_status(function, status));
}

}  // namespace orlu::backend_function
