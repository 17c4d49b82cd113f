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

// The contrast of two opaque colours as the Web Content Accessibility
// Guidelines define it: 1 (alike) to 21 (black on white).
double contrastRatio(const Color& a, const Color& b);
// The text colour (opaque, or laid over each background) moved towards black
// or white, just far enough to read at `least` against every one of them; as
// it is when it already does. It moves the way it asks for, else the way the
// backgrounds leave more room for; black or white when even that is not enough.
enum class Towards { either, lighter, darker };
Color readableOn(const Color& text, const std::vector<Color>& backgrounds, double least = 4.5,
                 Towards towards = Towards::either);
std::vector<std::string> systemColorNames();

}  // namespace platform
