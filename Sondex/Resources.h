#pragma once
// The monitoring library's compiled-in resources (localized display names).

#include "platform/core/Resources.h"

OSTRAVO_MODULE_BUNDLE(Sondex);

namespace Sondex {

// A holder type without members; each module has one of its own.
class Resources {};

}  // namespace Sondex
