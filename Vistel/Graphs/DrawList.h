#pragma once
// What a self-drawing view paints, recorded as plain data before it is
// replayed into a graphics context: strokes and fills of paths, texts in
// rectangles and images. Tests read the list; the view's draw hook replays it.

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Image.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Path.h"

namespace platform {
class GraphicsContext;
}

namespace Vistel {

struct DrawCommand {
  enum class Kind { stroke, fill, text, image };
  Kind kind = Kind::stroke;
  platform::Path path;                  // stroke, fill
  platform::Color color;                // stroke, fill
  double lineWidth = 0;                 // stroke
  std::string text;                     // text
  platform::Rect rect;                  // text, image
  platform::TextAttributes attributes;  // text
  platform::ImageRef image;             // image
};

class DrawList {
 public:
  void stroke(platform::Path path, const platform::Color& color, double lineWidth);
  void fill(platform::Path path, const platform::Color& color);
  void text(std::string text, const platform::Rect& rect, const platform::TextAttributes& attributes);
  // A template image takes the text colour of the place it is drawn in.
  void image(platform::ImageRef image, const platform::Rect& rect);
  // A bar: the outline stroked in the colour, then the same outline filled
  // with the colour at the alpha, so the fill covers the stroke's inner half.
  void bar(const platform::Path& outline, const platform::Color& color, double lineWidth, double fillAlpha);

  const std::vector<DrawCommand>& commands() const { return commands_; }
  void replay(platform::GraphicsContext& context) const;

 private:
  std::vector<DrawCommand> commands_;
};

// An open outline through the points, in order.
platform::Path polyline(std::initializer_list<platform::Point> points);

}  // namespace Vistel

// A setter of a self-drawing view that stores the value and marks the whole
// view for redisplay.
#define VISTEL_REDISPLAYING_SETTER(Class, Type, setter, member) \
  void Class::setter(Type value) {                              \
    member = std::move(value);                                  \
    setNeedsDisplay();                                          \
  }
