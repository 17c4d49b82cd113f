#pragma once
// The library's compiled-in resource bundle, Bluvia::bundle() (named
// "Bluvia_Bluvia"): the localized texts of device kinds and makers.

#include "platform/core/Resources.h"

OSTRAVO_MODULE_BUNDLE(Bluvia);

namespace Bluvia {

// The localized text of a key from the library's bundle (the key when missing).
std::string localized(std::string_view key);

// The text in lower case (Unicode rules, no locale), as serials and names
// are compared.
std::string lowercased(std::string_view text);

}  // namespace Bluvia
