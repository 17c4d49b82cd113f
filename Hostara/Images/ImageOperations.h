#pragma once
// Image operations (resizing, rounding, tinting, photo effects, PNG export)
// and the size on disk of a path. New images are PNG-encoded.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Hostara/Images/PhotoEffect.h"
#include "platform/core/Color.h"
#include "platform/core/Image.h"

namespace Hostara {

// One shared image without size or content.
const platform::ImageRef& emptyImage();
// The image with the effect applied; null when it has no pixels.
platform::ImageRef applying(const platform::ImageRef& image, PhotoEffect effect);
platform::ImageRef resized(const platform::ImageRef& image, double width, double height);
// Height as given, width in proportion; the empty image for an image without height.
platform::ImageRef resizedToHeight(const platform::ImageRef& image, double height);
platform::ImageRef rounded(const platform::ImageRef& image, double xRadius, double yRadius);
// A template image filled with the colour where it is opaque (no longer a
// template); any other image comes back as the very same object.
platform::ImageRef tinted(const platform::ImageRef& image, const platform::Color& color);
platform::ImageRef tintedWithAccentColor(const platform::ImageRef& image);
std::optional<std::string> pngData(const platform::ImageRef& image);
// Writes the PNG data; failures are ignored.
void writePNG(const platform::ImageRef& image, const std::filesystem::path& url);
// A symbol (template) image drawn in the colour; other images unchanged.
platform::ImageRef withHierarchicalColor(const platform::ImageRef& image, const platform::Color& color);

// Bytes on disk: a file's size, a folder tree's total, 0 when nothing is there.
std::uint64_t size(const std::filesystem::path& url);

}  // namespace Hostara
