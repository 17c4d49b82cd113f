#pragma once
// Symbol images by name, resolved against the icon set below symbols/ of
// Baselith's bundle: monochrome SVG template images, drawn in the colour of
// the place they are shown in unless tinted. An unknown name gives a
// placeholder image (carrying the asked-for name) and one log line.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Image.h"

namespace Baselith {

struct Images {
  // The symbol image of that name (a template image).
  static platform::ImageRef symbol(std::string_view name);
  // The symbol at that point size and weight (the font-weight scale: 0
  // regular, 0.3 semibold, 0.4 bold).
  static platform::ImageRef configuredSymbol(std::string_view name, double pointSize, double weight);
  // The symbol tinted with the colour.
  static platform::ImageRef tintedSymbol(std::string_view name, const platform::Color& color);
  // The symbol tinted first, then configured.
  static platform::ImageRef tintedConfiguredSymbol(std::string_view name, const platform::Color& color,
                                                   double pointSize, double weight);
  // The image "images/<name>.png" or "images/<name>.svg" of the program's own
  // bundle (platform::mainBundle()); a placeholder when it has neither or the
  // file is not a sound PNG.
  static platform::ImageRef named(std::string_view name);

  // Every name of the icon set, sorted.
  static std::vector<std::string> symbolNames();
  // The SVG drawn for names the icon set lacks.
  static const std::string& placeholderData();
};

// A template image tinted with the colour (a new image that is no longer a
// template); any other image is returned as it is, the same object.
platform::ImageRef tinted(const platform::ImageRef& image, const platform::Color& color);

}  // namespace Baselith
