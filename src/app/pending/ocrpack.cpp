/*
 * Answers the pack status query with a not_built error and rejects the install call the same way.
 */
#include "app/commands.hpp"

namespace orlu {
Result<Json> ocr_packs_status(App&) { return err(not_built("ocr_packs_status")); }
void install_ocr_pack_task(App&, shell::PageCall call) { call.reject(not_built("install_ocr_pack")); }
}  // namespace orlu
