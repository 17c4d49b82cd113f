#pragma once
// Turns platform::Image values (SVG or PNG bytes) into pixels and back:
// rendering at a size and scale with the image's tint, template drawing in a
// colour, resizing, rounding and PNG export. Images made here are PNG-encoded.

#include <QImage>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Image.h"
#include "platform/ui/Geometry.h"

class QPainter;
class QRectF;

namespace platform {

// The image drawn into a premultiplied ARGB picture of the given size in
// points times the scale (its own size when the size is empty), with its tint
// applied (source-atop: only opaque pixels take the colour). A template image
// is filled with templateColor when one is given. A null picture when the
// bytes cannot be decoded (logged).
QImage renderImage(const Image& image, Size size = {}, double scale = 1,
                   const std::optional<Color>& templateColor = std::nullopt);
// Draws the image into a rectangle of the painter's current space, at the
// device's resolution.
void drawImage(QPainter& painter, const Image& image, const QRectF& target,
               const std::optional<Color>& templateColor = std::nullopt);

// A PNG-encoded image of the picture with the given size in points (the
// picture's size in pixels divided by its device pixel ratio when absent).
ImageRef imageFromQImage(const QImage& picture, std::string name = {}, std::optional<Size> size = std::nullopt,
                         bool isTemplate = false);
// Image files larger than this are not read.
inline constexpr std::uintmax_t kMaximumImageFileBytes = 16 * 1024 * 1024;

// Reads a PNG or SVG file (platform::readSmallFile: a regular file only, never
// waiting on a pipe, at most kMaximumImageFileBytes); absent (and logged) when
// it cannot be read. A PNG named "...@2x.png" counts two pixels per point.
ImageRef loadImageFile(const std::string& path, bool isTemplate = false);
// PNG bytes of the image at the scale; absent when it cannot be drawn.
std::optional<std::string> pngData(const Image& image, double scale = 1);
// Writes pngData to a file; false on any failure.
bool writePng(const Image& image, const std::string& path, double scale = 1);

// A new image of exactly that size with the image drawn scaled into it.
ImageRef resizedImage(const Image& image, double width, double height, double scale = 2);
// A new image of the same size clipped to a rounded rectangle.
ImageRef roundedImage(const Image& image, double xRadius, double yRadius, double scale = 2);

}  // namespace platform
