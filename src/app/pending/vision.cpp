/*
 * Rejects the vision OCR page call at once with a not_built error.
 */
#include "app/commands.hpp"

namespace orlu {
void ocr_vision_region_task(App&, shell::PageCall call) { call.reject(not_built("ocr_vision_region")); }
}  // namespace orlu
