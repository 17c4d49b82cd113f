/*
 * Paints a tree of layers by recursion, with one moment in time passed down so that the whole tree
 * shows the same instant. An entry point maps the painter to the layer's space and hands over to
 * drawOwnSpace, which settles visibility, opacity and shadow and then picks drawMasked or
 * drawContents. drawContents paints the layer from back to front and re-enters through
 * renderInSuperlayer for each sublayer. The QPainter is the shared state: transform, clip and
 * opacity build up on the way down, so each change must sit between a save and its restore. The
 * image functions at the end all go through renderToImage, which sets up the y-up space.
 */
#include "platform/ui/LayerRenderer.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>

#include "platform/core/Clock.h"
#include "platform/ui/EmitterLayer.h"
#include "platform/ui/ImageRendering.h"
#include "platform/ui/PaintBands.h"
#include "platform/ui/PictureCache.h"
#include "platform/ui/QtConvert.h"

namespace platform {
namespace {

// The value must hold exactly T: another alternative is not converted but gives the fallback,
// which callers take from the layer's own property.
template <typename T>
T presented(const Layer& l, const char* key, double time, T fallback) {
  auto v = l.presentedValue(key, time);
  if (v && std::holds_alternative<T>(*v)) return std::get<T>(*v);
  return fallback;
}

using ContentHook = std::function<void(QPainter&)>;
// The default arguments live on these declarations, so the definitions below must not repeat them.
// Sublayers and masks are painted without a hook.
void drawContents(QPainter& p, const Layer& l, double t, const ContentHook* hook = nullptr);
void drawOwnSpace(QPainter& p, const Layer& l, double t, const ContentHook* hook = nullptr);

// Moves the anchor to the origin, applies the transform there, then moves the origin to the
// position. With bounds 100 x 50 at (0, 0), anchor point (0.5, 0.5), position (200, 100) and no
// transform, the anchor is (50, 25) and the corner (0, 0) lands on (150, 75).
AffineTransform presentedToSuperlayer(const Layer& l, double t) {
  Rect b = presented<Rect>(l, "bounds", t, l.bounds());
  Point pos = presented<Point>(l, "position", t, l.position());
  Point ap = presented<Point>(l, "anchorPoint", t, l.anchorPoint());
  Point anchor{b.origin.x + ap.x * b.size.width, b.origin.y + ap.y * b.size.height};
  return AffineTransform::translation(-anchor.x, -anchor.y)
      .concatenated(l.presentedTransform(t))
      .concatenated(AffineTransform::translation(pos.x, pos.y));
}

void uprightFor(QPainter& p, const QRectF& r) { paintUpright(p, r); }

// For bounds of 100 x 50 and a 200 x 200 picture the ratios are 0.5 and 0.25: ResizeAspect takes
// 0.25 and gives a centred 50 x 50, ResizeAspectFill takes 0.5 and gives 100 x 100, reaching 25
// past the bounds above and below. A picture without size gets the bounds, which also avoids
// dividing by zero.
QRectF gravityRect(Layer::ContentsGravity g, const QRectF& bounds, double w, double h) {
  if (w <= 0 || h <= 0) return bounds;
  switch (g) {
    case Layer::ContentsGravity::Resize:
      return bounds;
    case Layer::ContentsGravity::Center:
      return QRectF(bounds.center().x() - w / 2, bounds.center().y() - h / 2, w, h);
    case Layer::ContentsGravity::ResizeAspect:
    case Layer::ContentsGravity::ResizeAspectFill: {
      double sx = bounds.width() / w, sy = bounds.height() / h;
      double s = g == Layer::ContentsGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
      return QRectF(bounds.center().x() - w * s / 2, bounds.center().y() - h * s / 2, w * s, h * s);
    }
  }
  return bounds;
}

// The path a shape shows at a moment: its own, or an animation's.
const Path& presentedPath(const ShapeLayer& s, double t, std::optional<Path>& animated) {
  // The result refers either to the layer's own path or into `animated`, so the caller must keep
  // that optional alive for as long as it uses the path.
  if (s.hasAnimations()) {
    if (auto v = s.presentedValue("path", t); v && std::holds_alternative<Path>(*v)) {
      animated = std::get<Path>(std::move(*v));
      return *animated;
    }
  }
  return s.path();
}

// Fills and strokes the shape's path: with its own colours, or, when a brush
// is given, with that brush at the alpha of the shape's colours (brushOpaque:
// the brush itself covers fully). Translucent paint goes in bands on this
// thread; a path of separate rectangles is filled as rectangles.
void drawShape(QPainter& p, const ShapeLayer& s, double t, const QBrush* brush = nullptr, bool brushOpaque = true) {
  std::optional<Path> animated;
  const Path& shapePath = presentedPath(s, t, animated);
  std::optional<QPainterPath> converted;
  // Converted at most once and only on demand: a fill done as rectangles doesn't need it, and fill
  // and stroke share the result.
  auto qpath = [&]() -> const QPainterPath& {
    if (!converted) {
      converted = toQPainterPath(shapePath);
      converted->setFillRule(s.fillRule() == Path::WindingRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    }
    return *converted;
  };
  // Calls op with the brush to paint with and whether it blends.
  auto paint = [&](const Color& colour, auto&& op) {
    QColor c = toQColor(colour);
    if (!(c.alphaF() > 0)) return;
    if (!brush) return op(QBrush(c), c.alphaF() < 1 || p.opacity() < 1);
    p.save();
    // With a brush given, the shape's colour lends only its alpha: 0.5 under a painter opacity of
    // 0.8 paints the brush at 0.4.
    p.setOpacity(p.opacity() * c.alphaF());
    op(*brush, !brushOpaque || p.opacity() < 1);
    p.restore();
  };
  if (s.fillColor()) {
    paint(presented<Color>(s, "fillColor", t, *s.fillColor()), [&](const QBrush& b, bool translucent) {
      // Only without rotation do the path's rectangles stay upright on the device; otherwise, or
      // when the path is not made of separate rectangles, the general path fill below takes over.
      if (!p.transform().isRotating()) {
        if (auto rects = separateRectangles(shapePath)) return fillRectangles(p, *rects, b, translucent);
      }
      fillPathInBands(p, qpath(), b, translucent);
    });
  }
  if (!s.strokeColor()) return;
  double start = presented<double>(s, "strokeStart", t, s.strokeStart());
  double end = presented<double>(s, "strokeEnd", t, s.strokeEnd());
  double width = presented<double>(s, "lineWidth", t, s.lineWidth());
  if (end <= start) return;
  // Both tables are indexed by the layer's enum values, so their order must follow those enums and
  // a new value needs an entry here.
  static constexpr Qt::PenCapStyle caps[] = {Qt::FlatCap, Qt::RoundCap, Qt::SquareCap};
  static constexpr Qt::PenJoinStyle joins[] = {Qt::MiterJoin, Qt::RoundJoin, Qt::BevelJoin};
  paint(presented<Color>(s, "strokeColor", t, *s.strokeColor()), [&](const QBrush& b, bool translucent) {
    // Trimming builds a new path, so it is done only when part of the stroke is left out.
    QPainterPath strokePath = (start > 0 || end < 1) ? toQPainterPath(shapePath.trimmed(start, end)) : qpath();
    QPen pen(b, width);
    pen.setCapStyle(caps[static_cast<int>(s.lineCap())]);
    pen.setJoinStyle(joins[static_cast<int>(s.lineJoin())]);
    pen.setMiterLimit(s.miterLimit());
    if (!s.lineDashPattern().empty()) {
      // Qt counts dashes in pen widths and wants pairs.
      double unit = width > 0 ? width : 1;
      QList<qreal> dashes;
      for (double d : s.lineDashPattern()) dashes.append(std::max(d, 0.0) / unit);
      if (dashes.size() % 2) dashes.append(dashes);
      bool any = false;
      for (qreal d : dashes) any = any || d > 0;
      // A pattern with no positive length leaves the pen solid. The phase is divided by the same
      // unit as the dashes, or the two would drift apart.
      if (any) {
        pen.setDashPattern(dashes);
        pen.setDashOffset(presented<double>(s, "lineDashPhase", t, s.lineDashPhase()) / unit);
      }
    }
    strokePathInBands(p, strokePath, pen, translucent);
  });
}

// The gradient over the bounds; absent without colours.
std::optional<QLinearGradient> linearGradient(const GradientLayer& g, const Rect& b, double t) {
  const auto& colors = g.colors();
  if (colors.empty()) return std::nullopt;
  Point sp = presented<Point>(g, "startPoint", t, g.startPoint());
  Point ep = presented<Point>(g, "endPoint", t, g.endPoint());
  // Start and end points are fractions of the bounds, so (0.5, 1) means the middle of the edge
  // with the largest y.
  QPointF a(b.origin.x + sp.x * b.size.width, b.origin.y + sp.y * b.size.height);
  QPointF z(b.origin.x + ep.x * b.size.width, b.origin.y + ep.y * b.size.height);
  QLinearGradient lg(a, z);
  const auto& locs = g.locations();
  for (std::size_t i = 0; i < colors.size(); ++i) {
    // Locations count only when there is one for each colour. Otherwise colours are spread evenly,
    // three of them at 0, 0.5 and 1; a single colour is put at 0, as the division would be 0 / 0.
    double at =
        locs.size() == colors.size() ? locs[i] : (colors.size() == 1 ? 0.0 : double(i) / double(colors.size() - 1));
    // QGradient refuses stops outside 0 to 1, so clamping keeps such a colour.
    lg.setColorAt(std::clamp(at, 0.0, 1.0), toQColor(colors[i]));
  }
  lg.setSpread(QGradient::PadSpread);
  return lg;
}

// Fills the plain rectangle; rounded corners come only from the clip drawContents sets for
// masksToBounds.
void drawGradient(QPainter& p, const GradientLayer& g, const Rect& b, double t) {
  if (auto lg = linearGradient(g, b, t)) p.fillRect(toQRectF(b), *lg);
}

void drawText(QPainter& p, const TextLayer& tl, const Rect& b, double t) {
  if (tl.string().empty() || !tl.foregroundColor()) return;
  QRectF r = toQRectF(b.standardized());
  p.save();
  // Layer space has y pointing up, in which Qt would draw the text upside down.
  uprightFor(p, r);
  QFont font = toQFont(tl.effectiveFont(), p.device()->logicalDpiY());
  p.setFont(font);
  p.setPen(toQColor(presented<Color>(tl, "foregroundColor", t, *tl.foregroundColor())));
  int flags = Qt::AlignTop;
  switch (tl.alignmentMode()) {
    case TextLayer::Alignment::Natural:
    case TextLayer::Alignment::Left:
      flags |= Qt::AlignLeft;
      break;
    case TextLayer::Alignment::Right:
      flags |= Qt::AlignRight;
      break;
    case TextLayer::Alignment::Center:
      flags |= Qt::AlignHCenter;
      break;
    case TextLayer::Alignment::Justified:
      flags |= Qt::AlignJustify;
      break;
  }
  QString text = QString::fromStdString(tl.string());
  // The height is far more than needed so that the layout isn't bounded by the layer's height; the
  // clip below does the cutting.
  QRectF target(r.left(), r.top() + tl.textOffset(), r.width(), std::max(r.height(), 1e6));
  if (tl.wrapped()) {
    flags |= Qt::TextWordWrap;
  } else {
    flags |= Qt::TextSingleLine;
    if (tl.truncationMode() != TextLayer::Truncation::None) {
      // Indexed by the truncation mode's enum value, so the order must match. Wrapped text is not
      // elided.
      static constexpr Qt::TextElideMode modes[] = {Qt::ElideNone, Qt::ElideLeft, Qt::ElideRight, Qt::ElideMiddle};
      text = QFontMetricsF(font, p.device()).elidedText(text, modes[static_cast<int>(tl.truncationMode())], r.width());
    }
  }
  // Text outside the bounds is cut off, as the layer's content is.
  p.setClipRect(r, Qt::IntersectClip);
  p.drawText(target, flags, text);
  p.restore();
}

// Paints from back to front: background, contents image, the layer's own kind of content, the
// hook's drawing, particles and sublayers, then the border over them all.
void drawContents(QPainter& p, const Layer& l, double t, const ContentHook* hook) {
  Rect b = presented<Rect>(l, "bounds", t, l.bounds()).standardized();
  double radius = std::max(0.0, presented<double>(l, "cornerRadius", t, l.cornerRadius()));
  QRectF qb = toQRectF(b);
  QPainterPath outline;
  outline.addRoundedRect(qb, radius, radius);
  p.save();
  if (l.backgroundColor()) {
    p.fillPath(outline, toQColor(presented<Color>(l, "backgroundColor", t, *l.backgroundColor())));
  }
  // This clip holds until the final restore, so it cuts the sublayers as well. Without
  // masksToBounds they may paint past the bounds.
  if (l.masksToBounds()) p.setClipPath(outline, Qt::IntersectClip);
  if (l.contents()) {
    p.save();
    uprightFor(p, qb);
    drawCachedImage(p, l.contents(),
                    gravityRect(l.contentsGravity(), qb, l.contents()->width(), l.contents()->height()));
    p.restore();
  }
  if (auto* shape = dynamic_cast<const ShapeLayer*>(&l)) drawShape(p, *shape, t);
  if (auto* gradient = dynamic_cast<const GradientLayer*>(&l)) drawGradient(p, *gradient, b, t);
  if (auto* text = dynamic_cast<const TextLayer*>(&l)) drawText(p, *text, b, t);
  // The pointer may be set while the function is empty, as renderRoot passes its default argument
  // on; calling an empty std::function throws.
  if (hook && *hook) {
    p.save();
    (*hook)(p);
    p.restore();
  }
  const auto* emitter = dynamic_cast<const EmitterLayer*>(&l);
  if (emitter || !l.sublayers().empty()) {
    p.save();
    // Mirrors y within the bounds for particles and sublayers only: with y from 10 to 50, a point
    // at 10 goes to 60 - 10 = 50.
    if (l.geometryFlipped()) {
      p.translate(0, b.minY() + b.maxY());
      p.scale(1, -1);
    }
    if (emitter) drawParticles(p, *emitter, t);
    for (const LayerRef& sub : l.sublayersInDrawingOrder()) LayerRenderer::renderInSuperlayer(p, *sub, t);
    p.restore();
  }
  double border = presented<double>(l, "borderWidth", t, l.borderWidth());
  if (border > 0 && l.borderColor()) {
    // The border lies inside the bounds.
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addPath(outline);
    // With odd-even filling the inner outline cuts a hole. A border of 2 on a radius of 8 gives an
    // inner radius of 6, keeping the band even round the corners; a border that leaves no inside
    // fills the whole outline.
    QRectF inner = qb.adjusted(border, border, -border, -border);
    if (inner.isValid()) {
      double ir = std::max(0.0, radius - border);
      ring.addRoundedRect(inner, ir, ir);
    }
    p.fillPath(ring, toQColor(presented<Color>(l, "borderColor", t, *l.borderColor())));
  }
  p.restore();
}

// Nothing drawn but the layer's own kind of content.
bool plainLook(const Layer& l) {
  // Opacity and mask are not looked at here, so the caller has to check them itself.
  return l.sublayers().empty() && !l.backgroundColor() && !l.contents() && !(l.borderWidth() > 0 && l.borderColor()) &&
         !l.hidden();
}

// A gradient masked by a plain shape (the usual way to paint a line or an
// area with a gradient) is painted as the shape filled and stroked with the
// gradient as brush: the same pixels as painting the gradient offscreen and
// keeping it where the mask is opaque, without the offscreen pictures.
bool drawGradientThroughShape(QPainter& p, const Layer& l, double t, const ContentHook* hook) {
  // False leaves the layer to drawMasked's offscreen way; true means it is finished, even if
  // nothing showed. Each condition rules out something the brush alone could not reproduce, such
  // as a clip to the bounds or a mask that is itself translucent.
  const auto* gradient = dynamic_cast<const GradientLayer*>(&l);
  const auto* shape = dynamic_cast<const ShapeLayer*>(l.mask().get());
  if (!gradient || !shape || (hook && *hook) || !plainLook(l) || !plainLook(*shape) || shape->mask()) return false;
  if (l.masksToBounds() || !(shape->opacity() >= 1)) return false;
  // Where a translucent fill and stroke overlap, the mask is one picture but
  // the brush would be laid twice: only one of them may show.
  auto shows = [&](const std::optional<Color>& c, const char* key) {
    return c && toQColor(presented<Color>(*shape, key, t, *c)).alphaF() > 0;
  };
  if (shows(shape->fillColor(), "fillColor") && shows(shape->strokeColor(), "strokeColor")) return false;
  Rect b = presented<Rect>(l, "bounds", t, l.bounds()).standardized();
  auto lg = linearGradient(*gradient, b, t);
  if (!lg) return true;  // no colours: nothing shows
  QTransform toMaskSpace = toQTransform(presentedToSuperlayer(*shape, t));
  QBrush brush(*lg);
  // The painter moves into the mask's space, while the gradient is defined in the layer's. The
  // inverse keeps it in place: for a mask shifted right by 10, the brush is shifted left by 10.
  brush.setTransform(toMaskSpace.inverted());
  bool opaque = true;
  for (const QGradientStop& stop : lg->stops()) opaque = opaque && stop.second.alphaF() >= 1;
  p.save();
  p.setTransform(toMaskSpace, true);
  drawShape(p, *shape, t, &brush, opaque);
  p.restore();
  return true;
}

// Paints content and mask into two pictures of equal size, keeps the content by the mask's alpha,
// and lays the result on the painter. The layer must have a mask, which drawOwnSpace has checked.
void drawMasked(QPainter& p, const Layer& l, double t, const ContentHook* hook) {
  if (drawGradientThroughShape(p, l, t, hook)) return;
  const Layer& mask = *l.mask();
  Rect b = presented<Rect>(l, "bounds", t, l.bounds()).standardized();
  QRectF area = p.worldTransform().mapRect(toQRectF(b.united(mask.frame())));
  QRectF deviceArea(0, 0, p.device()->width(), p.device()->height());
  // Limiting to the device bounds the size of the pictures, and rounding outwards keeps partly
  // covered edge pixels.
  QRect region = area.intersected(deviceArea).toAlignedRect();
  if (region.isEmpty()) return;
  double dpr = p.device()->devicePixelRatioF();
  auto offscreen = [&]() {
    // The region is in logical pixels: 100 x 40 at a ratio of 2 needs 200 x 80 real ones.
    QImage img(region.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    return img;
  };
  // Both pictures use this one transform, with the region's corner at their origin, so content and
  // mask line up pixel for pixel.
  QTransform world = p.worldTransform() * QTransform::fromTranslate(-region.left(), -region.top());
  QImage content = offscreen();
  {
    // The new painter starts at full opacity; the opacity gathered in `p` is applied once, when
    // the result is drawn. The scope ends this painter before the picture is painted on again.
    QPainter cp(&content);
    cp.setRenderHints(p.renderHints());
    cp.setTransform(world);
    drawContents(cp, l, t, hook);
  }
  QImage maskPixels = offscreen();
  {
    QPainter mp(&maskPixels);
    mp.setRenderHints(p.renderHints());
    mp.setTransform(world);
    LayerRenderer::renderInSuperlayer(mp, mask, t);
  }
  {
    QPainter cp(&content);
    // Multiplies the content by the mask's alpha, 0.8 under 0.5 leaving 0.4; the mask's colours
    // don't matter. A hidden mask leaves its picture transparent, so nothing shows.
    cp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    cp.drawImage(QPointF(0, 0), maskPixels);
  }
  p.save();
  // The picture is already in device coordinates, so the transform must not act twice.
  p.resetTransform();
  p.drawImage(QPointF(region.left(), region.top()), content);
  p.restore();
}

// A soft shadow of the rounded bounds: rings of falling alpha around the
// offset outline, spread over the shadow radius.
void drawShadow(QPainter& p, const Layer& l, const Rect& b) {
  double alpha = std::min(1.0, l.shadowOpacity());
  if (!(alpha > 0) || !l.shadowColor() || !l.backgroundColor() || l.masksToBounds()) return;
  // The limit of 64 also caps the number of rings, at one for each unit of radius.
  double radius = std::isfinite(l.shadowRadius()) ? std::clamp(l.shadowRadius(), 0.0, 64.0) : 0.0;
  Size offset = l.shadowOffset();
  if (!std::isfinite(offset.width) || !std::isfinite(offset.height)) return;
  QColor colour = toQColor(*l.shadowColor());
  const int steps = std::max(1, static_cast<int>(std::ceil(radius)));
  double corner = std::max(0.0, l.cornerRadius());
  p.save();
  p.setPen(Qt::NoPen);
  // The rings are filled shapes that overlap, so alpha builds up inwards. For radius 4 they grow
  // by 3.5, 2.5, 1.5 and 0.5; an opaque colour at opacity 0.5 gives each 0.125, which adds up to
  // about 0.41 in the middle. Radius 0 gives one hard-edged shape.
  for (int i = steps; i >= 1; --i) {
    double grow = radius * (double(i) - 0.5) / steps;
    QRectF r = toQRectF(b).translated(offset.width, offset.height).adjusted(-grow, -grow, grow, grow);
    QColor c = colour;
    c.setAlphaF(static_cast<float>(colour.alphaF() * alpha / steps));
    p.setBrush(c);
    p.drawRoundedRect(r, corner + grow, corner + grow);
  }
  p.restore();
}

void drawOwnSpace(QPainter& p, const Layer& l, double t, const ContentHook* hook) {
  if (l.hidden()) return;
  double opacity = presented<double>(l, "opacity", t, l.opacity());
  if (!(opacity > 0)) return;
  p.save();
  // Multiplying carries the superlayers' opacity down: 0.5 inside 0.5 paints at 0.25.
  p.setOpacity(p.opacity() * std::min(1.0, opacity));
  // Painted before the mask is applied, so the shadow lies below the content and the mask does not
  // cut it.
  drawShadow(p, l, presented<Rect>(l, "bounds", t, l.bounds()).standardized());
  if (l.mask()) {
    drawMasked(p, l, t, hook);
  } else {
    drawContents(p, l, t, hook);
  }
  p.restore();
}

}  // namespace

void LayerRenderer::renderRoot(QPainter& painter, const Layer& layer, double time, bool applyGeometry,
                               const std::function<void(QPainter&)>& drawContent) {
  // Set before the save, so the hints stay on the caller's painter; drawMasked copies them to its
  // own painters.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.save();
  if (applyGeometry) painter.setTransform(toQTransform(presentedToSuperlayer(layer, time)), true);
  drawOwnSpace(painter, layer, time, &drawContent);
  painter.restore();
}

void LayerRenderer::renderInSuperlayer(QPainter& painter, const Layer& layer, double time) {
  if (layer.hidden()) return;
  painter.save();
  painter.setTransform(toQTransform(presentedToSuperlayer(layer, time)), true);
  drawOwnSpace(painter, layer, time);
  painter.restore();
}

QImage LayerRenderer::renderToImage(const Layer& layer, double scale, std::optional<Rect> region,
                                    std::optional<double> time) {
  Rect r = region.value_or(layer.bounds()).standardized();
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  // The small subtraction absorbs rounding: 100 * 1.1 comes out just above 110 and would otherwise
  // give 111 pixels. At least one pixel is needed, since an empty QImage can't be painted on.
  int w = std::max(1, static_cast<int>(std::ceil(r.width() * scale - 1e-9)));
  int h = std::max(1, static_cast<int>(std::ceil(r.height() * scale - 1e-9)));
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  // Qt applies the last of these calls to a point first. At scale 2, with a region from y 10 to
  // 30, the top at 30 goes to 20, -20, 0 and row 0, and the bottom at 10 ends at 40.
  p.scale(scale, scale);
  p.translate(0, r.height());
  p.scale(1, -1);
  p.translate(-r.minX(), -r.minY());
  renderRoot(p, layer, time.value_or(clock().monotonic()));
  return image;
}

Color layerPixelColor(const Layer& layer, double x, double y) {
  QImage pixel = LayerRenderer::renderToImage(layer, 1, Rect::make(x, y, 1, 1));
  // The premultiplied value as stored, one 32-bit ARGB word.
  quint32 argb = reinterpret_cast<const quint32*>(pixel.constScanLine(0))[0];
  // Components are not divided by alpha: half-transparent white gives about 0.5 for all four.
  return Color::rgba(((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0, (argb & 0xff) / 255.0,
                     ((argb >> 24) & 0xff) / 255.0);
}

ImageRef snapshotImage(const Layer& layer) {
  Rect frame = layer.frame();
  double width = frame.width(), height = frame.height();
  if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1) return nullptr;
  Rect bounds = layer.bounds();
  // A frame of 10.6 x 20.3 gives 10 x 20 pixels counted from the bounds' smallest x and y, so the
  // fractions are dropped at the right and the top. The layer's own transform is not applied.
  QImage pixels = LayerRenderer::renderToImage(
      layer, 1, Rect::make(bounds.minX(), bounds.minY(), std::trunc(width), std::trunc(height)));
  return imageFromQImage(pixels, "snapshot", Size{width, height}, false);
}

}  // namespace platform
