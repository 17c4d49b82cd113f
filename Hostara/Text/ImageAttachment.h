#pragma once
// A picture placed in a line of text (platform/ui/AttributedLine.h) so that
// it sits centred on the capital letters of a font instead of resting on
// the baseline.
//
// Made with a font, the bounds are x 0, the picture's size, and
// y = round(cap height - picture height) / 2 (halves rounded away from
// zero): an image 12 points high in a font with a cap height of 9 gets
// y -1.5. Made without a font, the attachment keeps its picture at its own
// size on the baseline. The bounds are worked out once, at construction.

#include <optional>

#include "platform/core/Image.h"
#include "platform/ui/AttributedLine.h"
#include "platform/ui/Font.h"

namespace Hostara {

class ImageAttachment : public platform::TextAttachment {
 public:
  // An attachment without content.
  ImageAttachment() = default;
  ImageAttachment(platform::ImageRef image, const std::optional<platform::Font>& font);

  // The y of the bounds for a picture height and a cap height.
  static double centredY(double imageHeight, double capHeight);
};

}  // namespace Hostara
