#pragma once
// The module's compiled-in resource bundle, Auxilo::bundle() (named
// "Auxilo_Auxilo"): the localized names of the sensor kinds and of fans,
// and the definition lists of known sensors (sensors/*.json).

#include <string>
#include <string_view>

#include "platform/core/Resources.h"

OSTRAVO_MODULE_BUNDLE(Auxilo);

namespace Auxilo {

// Holder types without members; nothing uses them.
class Resources {};
class ImageNames {};

// The localized text of a key from the module's bundle (the key when missing).
std::string localized(std::string_view key);

}  // namespace Auxilo
