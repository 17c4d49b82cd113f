#pragma once
// An image as data: encoded bytes (SVG or PNG) with a size in points, a
// template flag, an optional tint and an optional symbol configuration. Images
// are immutable and shared through ImageRef; every change makes a new image.
//
// How the drawing layer (platform/ui) renders one:
// - Decode `data()` as `encoding()` and scale it to `width()` x `height()`
//   points (times the screen's scale factor for pixels).
// - `tint()` set: use only the image's alpha and fill it with the tint colour
//   (source-atop: opaque pixels take the colour, transparent ones stay clear).
// - otherwise `isTemplate()`: the image is a mask; fill its alpha with the
//   current text colour of the place it is drawn in (black on a light bar,
//   white on a dark one).
// - otherwise draw the pixels as they are.
// - `configuration()` set: the size already follows its point size; its weight
//   (the font-weight scale: 0 regular, 0.3 semibold, 0.4 bold, negative
//   lighter) may embolden or thin the shapes, or be ignored.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Color.h"

namespace platform {

class Image;
using ImageRef = std::shared_ptr<const Image>;

// The point size and weight a symbol image is drawn with.
struct SymbolConfiguration {
  double pointSize = 0;
  double weight = 0;

  friend bool operator==(const SymbolConfiguration&, const SymbolConfiguration&) = default;
};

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

  // An SVG image whose size in points is the document's viewBox (or its
  // width and height attributes); 16 x 16 when it names neither.
  static ImageRef fromSvg(std::string name, std::string data, bool isTemplate);
  // A PNG image of its pixel size in points; absent when the bytes are not a
  // PNG with a sound header.
  static ImageRef fromPng(std::string name, std::string data);

  const std::string& name() const { return name_; }
  const std::string& data() const { return data_; }
  Encoding encoding() const { return encoding_; }
  double width() const { return width_; }
  double height() const { return height_; }
  bool isTemplate() const { return isTemplate_; }
  const std::optional<Color>& tint() const { return tint_; }
  const std::optional<SymbolConfiguration>& configuration() const { return configuration_; }

  // A copy filled with the colour where the image is opaque; it is no longer
  // a template. (Baselith::tinted leaves non-template images alone.)
  ImageRef tinted(const Color& color) const;

  // A copy marked as a template image (the receiver, shared by its other
  // users, stays as it is).
  ImageRef asTemplate() const;

  // A copy drawn at the configuration: its height becomes the point size and
  // its width keeps the aspect ratio. A point size that is not a positive
  // finite number keeps the current size.
  ImageRef configured(const SymbolConfiguration& configuration) const;

 private:
  std::string name_;
  std::string data_;
  Encoding encoding_;
  double width_;
  double height_;
  bool isTemplate_;
  std::optional<Color> tint_;
  std::optional<SymbolConfiguration> configuration_;
};

}  // namespace platform
