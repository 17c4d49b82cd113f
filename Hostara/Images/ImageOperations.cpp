/*
 * Turns one picture into another through the platform's drawing functions, and measures files and
 * folders. The operations take a shared image and return a result without writing to the one
 * passed in. Those that draw or export pass the same scale, two pixels per point, so sizes given
 * by callers are in points. Only the photo effects work on single pixels here; the other
 * operations check their input and hand the work on.
 */
#include "Hostara/Images/ImageOperations.h"

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>

#include "Baselith/Foundation/Images.h"
#include "Hostara/Files/Path.h"
#include "platform/ui/ImageRendering.h"

namespace Hostara {
namespace {

// Device pixels per point of new pictures: sharp on high-density screens.
constexpr double kScale = 2;

// Keeps a brightness within the range that can be turned into a byte.
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

const platform::ImageRef& emptyImage() {
  static const platform::ImageRef image =
      std::make_shared<platform::Image>("", "", platform::Image::Encoding::Png, 0, 0, false);
  return image;
}

platform::ImageRef applying(const platform::ImageRef& image, PhotoEffect effect) {
  if (!image || image->width() <= 0 || image->height() <= 0) return nullptr;
  QImage pixels = platform::renderImage(*image, {}, kScale);
  if (pixels.isNull()) return nullptr;
  // The loop below reads each pixel as a 32-bit QRgb, which needs a 32-bit format. This one does
  // not premultiply colour by alpha, so the brightness of a translucent pixel comes out right.
  pixels = pixels.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < pixels.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      QRgb px = line[x];
      // Brightness from 0 to 1. The weights add up to 1, so pure white gives 1; mono uses the
      // value as it is.
      double lum = (0.2126 * qRed(px) + 0.7152 * qGreen(px) + 0.0722 * qBlue(px)) / 255.0;
      double v = lum;
      // Pulls values towards the middle: black rises to 0.1 and white falls to 0.9.
      if (effect == PhotoEffect::tonal) v = clamp01(0.5 + (lum - 0.5) * 0.8);  // soft contrast
      // Pushes values away from the middle: 0.1 becomes -0.14 and is clamped to 0. Everything
      // below 0.1875 turns black, everything above 0.8125 white.
      if (effect == PhotoEffect::noir) v = clamp01(0.5 + (lum - 0.5) * 1.6);   // hard contrast
      int g = static_cast<int>(std::lround(v * 255));
      line[x] = qRgba(g, g, g, qAlpha(px));
    }
  }
  // Passes the original size in points, since the pixel grid was rendered at kScale and is larger
  // than that.
  return platform::imageFromQImage(pixels, image->name(), platform::Size{image->width(), image->height()});
}

platform::ImageRef resized(const platform::ImageRef& image, double width, double height) {
  if (!image) return nullptr;
  return platform::resizedImage(*image, width, height, kScale);
}

platform::ImageRef resizedToHeight(const platform::ImageRef& image, double height) {
  if (!image) return nullptr;
  // Avoids a division by zero below. Written as a negated comparison, the test also catches NaN.
  if (!(image->height() > 0) || !(height > 0)) return emptyImage();
  // A 100 by 50 image brought to height 20 gets the width 100 * (20 / 50) = 40.
  return resized(image, image->width() * (height / image->height()), height);
}

platform::ImageRef rounded(const platform::ImageRef& image, double xRadius, double yRadius) {
  if (!image) return nullptr;
  return platform::roundedImage(*image, xRadius, yRadius, kScale);
}

platform::ImageRef tinted(const platform::ImageRef& image, const platform::Color& color) {
  return Baselith::tinted(image, color);
}

platform::ImageRef tintedWithAccentColor(const platform::ImageRef& image) {
  return tinted(image, platform::Color::system("controlAccentColor"));
}

std::optional<std::string> pngData(const platform::ImageRef& image) {
  if (!image) return std::nullopt;
  return platform::pngData(*image, kScale);
}

void writePNG(const platform::ImageRef& image, const std::filesystem::path& url) {
  if (image) platform::writePng(*image, url.string(), kScale);
}

platform::ImageRef withHierarchicalColor(const platform::ImageRef& image, const platform::Color& color) {
  return tinted(image, color);
}

std::uint64_t size(const std::filesystem::path& url) {
  switch (Path::type(url.string())) {
    case PathType::file:
      // A file whose size cannot be read counts as 0.
      return Path::fileSize(url).value_or(0);
    case PathType::directory:
      return Path::directorySize(url);
    case PathType::invalid:
      return 0;
  }
  return 0;
}

}  // namespace Hostara
