/*
 * Answers each of these text-reading calls with an error built from the function's own name,
 * leaving the arguments unused.
 */
#include "app/commands.hpp"

namespace orlu {
Result<Json> ocr_screen_region_frac(App&, const RegionFrac&, const std::optional<std::string>&) {
  return err(not_built("ocr_screen_region_frac"));
}
Result<Json> ocr_image_file(App&, const std::string&, const std::optional<std::string>&) {
  return err(not_built("ocr_image_file"));
}
Result<Json> ocr_available_languages(App&) { return err(not_built("ocr_available_languages")); }
}  // namespace orlu
