/*
 * Looks up localized texts in the module's own resource bundle.
 */
#include "Auxilo/Shared/Resources.h"

namespace Auxilo {

std::string localized(std::string_view key) { return bundle().localizedString(key); }

}  // namespace Auxilo
