#include "core/app.hpp"

#include "platform/system.hpp"

namespace orlu {

bool is_unpackaged_build(const App& app) {
  return !(app.platform.system && app.platform.system->has_package_identity());
}

}  // namespace orlu
