/*
 * Centres a picture on a font's capital letters by computing its bounds at construction.
 */
#include "Hostara/Text/ImageAttachment.h"

#include <cmath>

namespace Hostara {

double ImageAttachment::centredY(double imageHeight, double capHeight) {
  return std::round(capHeight - imageHeight) / 2;
}

ImageAttachment::ImageAttachment(platform::ImageRef picture, const std::optional<platform::Font>& font) {
  if (font && picture) {
    double capHeight = platform::textMeasurer().metrics(*font).capHeight;
    bounds = platform::Rect::make(0, centredY(picture->height(), capHeight), picture->width(), picture->height());
  }
  // Moved only now, because the bounds above still read the picture's size.
  image = std::move(picture);
}

}  // namespace Hostara
