#pragma once
// The translate_text and translator_stats commands; translate_text also with its service
// passed in, so that a test can run it against a provider of its own.
#include "shell/shell.hpp"
#include "translator/translate_request.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace orlu {

struct App;
class TranslatorService;

// Reads the call's arguments in their fixed order; the first unreadable one rejects.
Result<TranslateRequest> read_translate_args(const shell::PageCall& call);

// Answers `call` (now or from a timer, after retries) with a TranslateResult or an error kind.
void translate_text_with(App& app, TranslatorService& service, shell::PageCall call);

// The commands: translate_text runs as a task with the application's service.
void translate_text_task(App& app, shell::PageCall call);
Result<Json> translator_stats(TranslatorService& service);

}  // namespace orlu
