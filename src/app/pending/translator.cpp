/*
 * Rejects the translation page call and answers the statistics query with an error, both through
 * not_built.
 */
#include "app/commands.hpp"

namespace orlu {
void translate_text_task(App&, shell::PageCall call) { call.reject(not_built("translate_text")); }
Result<Json> translator_stats(TranslatorService&) { return err(not_built("translator_stats")); }
}  // namespace orlu
