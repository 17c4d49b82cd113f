#pragma once
// The module's compiled-in resource bundle, Baselith::bundle() (named
// "Baselith_Baselith"): localized strings below <language>.lproj/ and the
// symbol icon set below symbols/.

#include "platform/core/Resources.h"

OSTRAVO_MODULE_BUNDLE(Baselith);

namespace Baselith {

// A holder type without members; each module has one of its own.
class Resources {};

}  // namespace Baselith
