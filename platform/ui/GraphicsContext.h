#pragma once
// What a view's draw hook paints with: fills, strokes, gradients, text and
// images in the view's own coordinates (y down in a flipped view, y up
// otherwise); text and pictures always come out upright.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Image.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Path.h"

class QPainter;

namespace platform {

struct StrokeStyle {
  double lineWidth = 1;
  enum class Cap { Butt, Round, Square } cap = Cap::Butt;
  enum class Join { Miter, Round, Bevel } join = Join::Miter;
  std::vector<double> dashPattern;  // in points
  double dashPhase = 0;
};

class GraphicsContext {
 public:
  explicit GraphicsContext(QPainter& painter) : painter_(painter) {}

  void fill(const Path& path, const Color& color);
  void fillRect(const Rect& rect, const Color& color);
  void stroke(const Path& path, const Color& color, const StrokeStyle& style = {});
  // Fills the path with colours spread evenly along a line at the angle
  // (degrees, counterclockwise from the positive x axis in a y-up space)
  // through the path's bounds: angle 0 runs from the left edge to the right.
  void fillLinearGradient(const Path& path, const std::vector<Color>& colors, double angleDegrees = 0);
  // One line of text whose top-left corner (in visual terms) is at the
  // point's top, aligned in the rectangle.
  void drawText(const std::string& utf8, const Rect& rect, const Font& font, const Color& color,
                TextAlignment alignment = TextAlignment::Left);
  void drawImage(const Image& image, const Rect& rect, const std::optional<Color>& templateColor = std::nullopt);
  void clip(const Path& path);
  void save();
  void restore();
  void translate(double dx, double dy);

  QPainter& painter() { return painter_; }

 private:
  QPainter& painter_;
};

// Draws one line of text with the attributes (absent: the system font at 12
// points in "textColor", left-aligned), vertically centred in the rectangle:
// the text's measured line height h (textMeasurer().lineSize) makes the
// rectangle (x, y + (height - h) x 0.5, width, h), which drawText fills. The
// centre stays where it was whichever way the y axis runs, and a text taller
// than the rectangle overflows it equally above and below.
void drawVerticallyCentered(const std::string& utf8, GraphicsContext& context, const Rect& rect,
                            const std::optional<TextAttributes>& attributes = std::nullopt);

}  // namespace platform
