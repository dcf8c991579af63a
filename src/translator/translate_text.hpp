#pragma once
// The translate_text and translator_stats commands, each with the service it uses passed
// in, so that a test can run them against a provider of its own.
#include "shell/shell.hpp"
#include "translator/translate_request.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace orlu {

struct App;
class TranslatorService;

// Reads the call's arguments in their fixed order; the first unreadable one rejects.
Result<TranslateRequest> read_translate_args(const shell::PageCall& call);

// The translate_text command, run as a task: answers `call` (now or from a timer, after
// retries) with a TranslateResult or an error kind.
void translate_text_task(App& app, TranslatorService& service, shell::PageCall call);
Result<Json> translator_stats(TranslatorService& service);

}  // namespace orlu
