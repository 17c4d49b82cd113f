#pragma once
// The look the widgets share, and the drawing steps more than one widget
// takes: the bar's measures and text colour (read afresh at each call, so a
// light/dark switch shows at the next redraw), the text and icon layers of a
// text line, and the paths of the small rate graphs.
//
// Coordinates are the widget's own: x to the right, y upward from its bottom.

#include <optional>
#include <string>
#include <vector>

#include "Baselith/DataProvider/DataStore.h"
#include "Baselith/DataProvider/Identifier.h"
#include "platform/core/Color.h"
#include "platform/core/Image.h"
#include "platform/core/Number.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"

namespace Ostravo::WidgetLook {

inline constexpr double fontSize = 9;
// Identifier icons: 10 points, semibold.
inline constexpr platform::SymbolConfiguration iconConfiguration{10, 0.3};

// The status bar's thickness, the height of every widget.
double thickness();
// The main screen's scale factor (1 without a screen), every layer's contents scale.
double scale();
// One device pixel in points, the width of hairlines.
double onePixel();
// White on a dark bar, black on a light one.
platform::Color textColor();
// The text alignment setting: 1 right, 2 centred, anything else left.
platform::TextLayer::Alignment textAlignment();

// The identifier under the key in the store (an alias resolved once); null
// without a store or without such a key.
Baselith::IdentifierRef lookUp(const Baselith::IDataStore* store, const std::string& key);
// The identifier's icon at the widgets' size, filled with the text colour;
// null when it has none.
platform::ImageRef lineIcon(const Baselith::Identifier& identifier);

// Frame, font, scale, alignment and colour of a line's text layer, then
// adds it to the host layer.
void setUpTextLayer(platform::TextLayer& text, const platform::Rect& frame, platform::Layer& host);
// The line's icon layer at the left edge, centred on the text layer's
// middle, added to the host; nothing when the identifier is missing or has
// no icon.
void setUpIconLayer(platform::Layer& icon, const platform::Layer& text, const Baselith::Identifier* identifier,
                    platform::Layer& host);
// Icon, font and text of a line from the identifier (the text through
// DisplayText, in the current unit); nothing when it is missing.
void updateLine(platform::TextLayer& text, platform::Layer& icon, const Baselith::Identifier* identifier);

// An identifier's recent values (oldest first, each taken as a 32-bit float)
// and the largest value it has had.
struct RateHistory {
  std::vector<double> values;
  platform::Number maximum;
};
// Absent without such a key, or when the identifier keeps no history or has
// no largest value yet.
std::optional<RateHistory> rateHistory(const Baselith::IDataStore* store, const std::string& key);

// The colour of a line graph: download colour for keys ending in "DL",
// upload colour for "UL", the text colour otherwise.
platform::Color graphColor(const std::string& key);

// One rate graph in half a text widget. `values` oldest first, `maximum`
// the identifier's largest value, `base` the line the graph stands on,
// `width` the widget's width, `thickness` the bar's. The open form is the
// outline, the closed form the area under it. The oldest value is not
// drawn; a value whose share of the maximum is not a finite number lies on
// the base.
platform::Path miniGraphPath(const std::vector<double>& values, double maximum, double base, double width,
                             double thickness, double pixel, bool closed);
// The history widget's area graph, `height` high, standing on y = 0 (the
// maximum must not be 0).
platform::Path historyPath(const std::vector<double>& values, double maximum, double width, double height,
                           double pixel);

}  // namespace Ostravo::WidgetLook
