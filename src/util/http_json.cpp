// Kept apart from the transport: how an answer's body becomes JSON does not depend on how it
// travelled.
#include "util/http.hpp"
#include "util/json_limits.hpp"

namespace orlu::http {

Result<Json> json_body(const Reply& reply) {
  if (!reply.ok()) return err(reply.failure.message);
  return json_limits::parse(reply.response->body, json_limits::kPeerAnswer);
}

}  // namespace orlu::http
