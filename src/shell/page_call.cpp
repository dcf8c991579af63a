/*
 * Passes the first answer of a page call to its responder and drops later ones; copies from
 * without_args share the flag, so they count as one call.
 */
#include "shell/shell.hpp"

namespace orlu::shell {

void PageCall::resolve(const Json& value) {
  if (answered_->exchange(true)) return;
  if (responder) responder->resolve(value);
}

void PageCall::reject(const std::string& error) {
  if (answered_->exchange(true)) return;
  if (responder) responder->reject(error);
}

bool PageCall::answered() const { return answered_->load(); }

PageCall PageCall::without_args() const {
  PageCall c(window, command, Json(), responder);
  c.answered_ = answered_;
  return c;
}

}  // namespace orlu::shell
