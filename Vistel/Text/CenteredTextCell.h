#pragma once
// A text-field cell that draws its text vertically centred in its frame.

#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace platform {
class GraphicsContext;
}

namespace Vistel {

class CenteredTextCell {
 public:
  explicit CenteredTextCell(std::string text = {}) : text_(std::move(text)) {}
  virtual ~CenteredTextCell() = default;

  const std::string& stringValue() const { return text_; }
  void setStringValue(std::string text) { text_ = std::move(text); }
  const platform::TextAttributes& attributes() const { return attributes_; }
  void setAttributes(platform::TextAttributes attributes) { attributes_ = std::move(attributes); }

  // Height of the text with its attributes (0 for an empty text).
  double textHeight() const;
  // The plain cell's title rectangle: the bounds less two points on each side.
  static platform::Rect baseTitleRect(const platform::Rect& bounds);
  // The base rectangle moved to y = bounds.y + (bounds.height - text height) x 0.5.
  virtual platform::Rect titleRectForBounds(const platform::Rect& bounds) const;
  // Draws the text into the title rectangle, nothing else.
  void drawInterior(platform::GraphicsContext& context, const platform::Rect& cellFrame) const;

 private:
  std::string text_;
  platform::TextAttributes attributes_{platform::Font::system(13), platform::Color::system("controlTextColor"), {}};
};

}  // namespace Vistel
