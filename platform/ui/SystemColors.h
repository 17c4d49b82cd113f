#pragma once
// Named system colours ("labelColor", "separatorColor", "systemRedColor",
// "blackColor", ...) resolved for an appearance when something is drawn.

#include <string>
#include <vector>

#include "platform/core/Color.h"

namespace platform {

// The colour in components for the appearance; plain colours come back as
// they are. A named colour's alpha multiplies the table's alpha (replaces it
// when the colour says so, see Color::withAlphaReplaced). An unknown
// name resolves to opaque black and is logged once.
Color resolveColor(const Color& color, const std::string& appearance);
// The same for the current drawing appearance.
Color resolveColor(const Color& color);
bool isKnownSystemColor(const std::string& name);
std::vector<std::string> systemColorNames();

}  // namespace platform
