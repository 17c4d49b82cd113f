/*
 * Translates colours, paths, rectangles, transforms and fonts between the plain value types and
 * Qt's. Most of it copies field by field; the colour, font and mirroring code also adjusts values
 * to what Qt accepts or the device needs.
 */
#include "platform/ui/QtConvert.h"

#include <QFontDatabase>
#include <algorithm>

#include "platform/ui/SystemColors.h"

namespace platform {

QColor toQColor(const Color& color) {
  Color c = resolveColor(color);
  // Components that are not finite become 0 before the limits apply, because std::clamp would pass
  // NaN through.
  auto clamp = [](double v) { return std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0); };
  return QColor::fromRgbF(static_cast<float>(clamp(c.red)), static_cast<float>(clamp(c.green)),
                          static_cast<float>(clamp(c.blue)), static_cast<float>(clamp(c.alpha)));
}

Color fromQColor(const QColor& color) {
  return Color::rgba(color.redF(), color.greenF(), color.blueF(), color.alphaF());
}

QPainterPath toQPainterPath(const Path& path) {
  QPainterPath out;
  out.setFillRule(path.windingRule() == Path::WindingRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
  for (const Path::Element& e : path.elements()) {
    switch (e.type) {
      case Path::ElementType::MoveTo:
        out.moveTo(toQPointF(e.points[0]));
        break;
      case Path::ElementType::LineTo:
        out.lineTo(toQPointF(e.points[0]));
        break;
      case Path::ElementType::CurveTo:
        // Path stores both controls before the end point, the order that cubicTo takes.
        out.cubicTo(toQPointF(e.points[0]), toQPointF(e.points[1]), toQPointF(e.points[2]));
        break;
      case Path::ElementType::ClosePath:
        out.closeSubpath();
        break;
    }
  }
  return out;
}

QRectF toQRectF(const Rect& r) { return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height); }
Rect fromQRectF(const QRectF& r) { return Rect::make(r.x(), r.y(), r.width(), r.height()); }
QPointF toQPointF(Point p) { return QPointF(p.x, p.y); }
QTransform toQTransform(const AffineTransform& t) { return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty); }

QFont toQFont(const Font& font, double logicalDpi) {
  QFont f = font.isSystem() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                            : QFont(QString::fromStdString(font.family));
  if (logicalDpi <= 0) logicalDpi = 96;
  // Qt multiplies points by dpi / 72 to get pixels, so the inverse cancels it: size 12 at 96 dpi
  // is set as 9 points and comes out 12 pixels high. The floor of 0.1 is there because Qt rejects
  // sizes of zero or less.
  f.setPointSizeF(std::max(0.1, font.pointSize) * 72.0 / logicalDpi);
  static constexpr QFont::Weight weights[] = {QFont::ExtraLight, QFont::Thin,      QFont::Light,
                                              QFont::Normal,     QFont::Medium,    QFont::DemiBold,
                                              QFont::Bold,       QFont::ExtraBold, QFont::Black};
  // The weight's numeric value is the index, so the table must keep the order of that enum and the
  // value must lie in 0 to 8.
  f.setWeight(weights[static_cast<int>(font.weight)]);
  // Hinted up and down only: horizontal strokes (a hyphen, the bars of e and
  // t) fall on whole pixel rows and keep their full colour instead of
  // blurring over two, while widths stay those of the unhinted outline.
  f.setHintingPreference(QFont::PreferVerticalHinting);
  return f;
}

void paintUpright(QPainter& p, const QRectF& r) {
  if (p.worldTransform().determinant() < 0) {
    // Together the two steps map y to top + bottom - y: in a rectangle from 10 to 30, 10 goes to
    // 30 and back. The change stays on the painter, so callers who paint more afterwards need save
    // and restore around it.
    p.translate(0, r.top() + r.bottom());
    p.scale(1, -1);
  }
}

}  // namespace platform
