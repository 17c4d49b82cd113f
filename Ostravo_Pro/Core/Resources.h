#pragma once
// The application's compiled-in resources, Ostravo::bundle(): its localized
// strings. The program installs it as the main bundle at start
// (platform::setMainBundle), so main-bundle lookups find these texts.

#include "platform/core/Resources.h"

OSTRAVO_MODULE_BUNDLE(Ostravo);
