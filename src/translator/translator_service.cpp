#include "translator/translator_service.hpp"

#include <cstdlib>

#include "util/text.hpp"

namespace orlu {

TranslatorService::TranslatorService() {
  const char* direct = std::getenv("ORLU_TRANSLATE_DIRECT");
  provider_ = direct && text::is_valid_utf8(direct) ? TranslateProvider::Direct : TranslateProvider::Backend;
}

}  // namespace orlu
