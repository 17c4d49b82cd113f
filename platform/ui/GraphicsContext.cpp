/*
 * Turns platform paths, colours, text and images into QPainter calls on a painter the context
 * refers to but does not own. Path fills and strokes go through the band helpers, together with
 * whether the paint blends, while gradients and plain rectangles go straight to the painter. Text
 * and images are drawn upright inside a save and restore pair, so their painter changes end with
 * the call.
 */
#include "platform/ui/GraphicsContext.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <optional>

#include "platform/ui/ImageRendering.h"
#include "platform/ui/PaintBands.h"
#include "platform/ui/QtConvert.h"

namespace platform {

namespace {
// Whether painting the colour blends with what is below it.
bool translucent(const QPainter& painter, const QColor& color) { return color.alphaF() < 1 || painter.opacity() < 1; }
}  // namespace

void GraphicsContext::fill(const Path& path, const Color& color) {
  QColor qcolor = toQColor(color);
  // The painter's opacity counts too: an opaque colour at opacity 0.5 still blends.
  const bool blends = translucent(painter_, qcolor);
  // Under a rotation, rectangles no longer have sides along the device's axes, so the path takes
  // the general route below.
  if (!painter_.transform().isRotating()) {
    if (auto rects = separateRectangles(path)) {
      fillRectangles(painter_, *rects, QBrush(qcolor), blends);
      return;
    }
  }
  fillPathInBands(painter_, toQPainterPath(path), QBrush(qcolor), blends);
}

void GraphicsContext::fillRect(const Rect& rect, const Color& color) {
  painter_.fillRect(toQRectF(rect), toQColor(color));
}

void GraphicsContext::stroke(const Path& path, const Color& color, const StrokeStyle& style) {
  QPen pen(toQColor(color));
  pen.setWidthF(style.lineWidth);
  // Both tables are indexed by the enum's value, so their order must match Cap and Join in
  // StrokeStyle.
  static constexpr Qt::PenCapStyle caps[] = {Qt::FlatCap, Qt::RoundCap, Qt::SquareCap};
  static constexpr Qt::PenJoinStyle joins[] = {Qt::MiterJoin, Qt::RoundJoin, Qt::BevelJoin};
  pen.setCapStyle(caps[static_cast<int>(style.cap)]);
  pen.setJoinStyle(joins[static_cast<int>(style.join)]);
  if (!style.dashPattern.empty()) {
    // QPen counts dashes in pen widths, not points: with lineWidth 2, a pattern of 6, 4 becomes 3,
    // 2. A zero width divides by 1 instead.
    double unit = style.lineWidth > 0 ? style.lineWidth : 1;
    QList<qreal> dashes;
    for (double d : style.dashPattern) dashes.append(std::max(0.0, d) / unit);
    // QPen needs an even number of entries, so an odd pattern is repeated once: 3, 1, 2 becomes 3,
    // 1, 2, 3, 1, 2.
    if (dashes.size() % 2) dashes.append(dashes);
    pen.setDashPattern(dashes);
    pen.setDashOffset(style.dashPhase / unit);
  }
  strokePathInBands(painter_, toQPainterPath(path), pen, translucent(painter_, pen.color()));
}

void GraphicsContext::fillLinearGradient(const Path& path, const std::vector<Color>& colors, double angleDegrees) {
  // Nothing is drawn with fewer than two colours; the stop positions below divide by the count
  // minus one.
  if (colors.size() < 2) return;
  Rect b = path.bounds();
  double rad = angleDegrees * M_PI / 180.0;
  // The gradient line through the centre, long enough to reach the corners.
  double half = (std::fabs(std::cos(rad)) * b.width() + std::fabs(std::sin(rad)) * b.height()) / 2;
  double cx = b.midX(), cy = b.midY();
  // The angle is counted in a y-up space; the painter's space may be y-down.
  double dy = std::sin(rad) * (painter_.worldTransform().determinant() < 0 ? 1 : -1);
  // For bounds 100 wide and 50 high, angle 0 gives half = 50 and runs from left to right edge.
  // Angle 90 gives half = 25 and, in a y-down space, dy = -1, so it starts 25 below the centre and
  // ends 25 above.
  QLinearGradient g(QPointF(cx - std::cos(rad) * half, cy - dy * half),
                    QPointF(cx + std::cos(rad) * half, cy + dy * half));
  // Three colours land at 0, 0.5 and 1.
  for (std::size_t i = 0; i < colors.size(); ++i)
    g.setColorAt(double(i) / double(colors.size() - 1), toQColor(colors[i]));
  painter_.fillPath(toQPainterPath(path), g);
}

void GraphicsContext::drawText(const std::string& utf8, const Rect& rect, const Font& font, const Color& color,
                               TextAlignment alignment) {
  QRectF r = toQRectF(rect.standardized());
  painter_.save();
  paintUpright(painter_, r);
  painter_.setFont(toQFont(font, painter_.device()->logicalDpiY()));
  painter_.setPen(toQColor(color));
  int flags = Qt::AlignTop | Qt::TextSingleLine;
  // Justified and Natural are drawn left-aligned.
  flags |= alignment == TextAlignment::Right    ? Qt::AlignRight
           : alignment == TextAlignment::Center ? Qt::AlignHCenter
                                                : Qt::AlignLeft;
  painter_.drawText(r, flags, QString::fromStdString(utf8));
  painter_.restore();
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect, const std::optional<Color>& templateColor) {
  QRectF r = toQRectF(rect.standardized());
  painter_.save();
  paintUpright(painter_, r);
  // Qualified because the member of the same name hides the free function.
  platform::drawImage(painter_, image, r, templateColor);
  painter_.restore();
}

// Clips narrow one another; a wider area comes back through restore() to a state saved before the
// clip.
void GraphicsContext::clip(const Path& path) { painter_.setClipPath(toQPainterPath(path), Qt::IntersectClip); }
void GraphicsContext::save() { painter_.save(); }
void GraphicsContext::restore() { painter_.restore(); }
void GraphicsContext::translate(double dx, double dy) { painter_.translate(dx, dy); }

void drawVerticallyCentered(const std::string& utf8, GraphicsContext& context, const Rect& rect,
                            const std::optional<TextAttributes>& attributes) {
  const TextAttributes look =
      attributes.value_or(TextAttributes{Font::system(12), Color::system("textColor"), {TextAlignment::Left}});
  const double h = textMeasurer().lineSize(utf8, look.font).height;
  // With y = 10, height 30 and h = 16, the line starts at 17; with h = 40 it starts at 5 and
  // overflows by 5 on both sides.
  const Rect line = Rect::make(rect.origin.x, rect.origin.y + (rect.size.height - h) * 0.5, rect.size.width, h);
  context.drawText(utf8, line, look.font, look.foregroundColor, look.paragraphStyle.alignment);
}

}  // namespace platform
