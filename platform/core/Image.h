#pragma once
// An image as data: encoded bytes (SVG or PNG) with a size in points, a
// template flag (a template is a mask drawn in the current text colour) and an
// optional tint. The drawing layer (platform/ui) turns it into pixels.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Color.h"

namespace platform {

class Image;
using ImageRef = std::shared_ptr<const Image>;

class Image {
 public:
  enum class Encoding { Svg, Png };

  Image(std::string name, std::string data, Encoding encoding, double width, double height, bool isTemplate)
      : name_(std::move(name)),
        data_(std::move(data)),
        encoding_(encoding),
        width_(width),
        height_(height),
        isTemplate_(isTemplate) {}

  const std::string& name() const { return name_; }
  const std::string& data() const { return data_; }
  Encoding encoding() const { return encoding_; }
  double width() const { return width_; }
  double height() const { return height_; }
  bool isTemplate() const { return isTemplate_; }
  const std::optional<Color>& tint() const { return tint_; }

  // A copy filled with the colour where the image is opaque; it is no longer
  // a template.
  ImageRef tinted(const Color& color) const {
    auto copy = std::make_shared<Image>(*this);
    copy->tint_ = color;
    copy->isTemplate_ = false;
    return copy;
  }

 private:
  std::string name_;
  std::string data_;
  Encoding encoding_;
  double width_;
  double height_;
  bool isTemplate_;
  std::optional<Color> tint_;
};

}  // namespace platform
