#pragma once
// The module's compiled-in resource bundle, Hostara::bundle() (named
// "Hostara_Hostara"): localized strings below <language>.lproj/, the Mac
// model catalogue (mac-devices.json) and the last-resort icon.

#include "platform/core/Resources.h"

OSTRAVO_MODULE_BUNDLE(Hostara);
