#pragma once
// The module's compiled-in resource bundle, Vistel::bundle() (named
// "Vistel_Vistel"): localized strings below <language>.lproj/.

#include "platform/core/Resources.h"

OSTRAVO_MODULE_BUNDLE(Vistel);

namespace Vistel {

// A holder type without members; each module has one of its own.
class Resources {};

}  // namespace Vistel
