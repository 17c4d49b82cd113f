#pragma once
// Conversions between the plain drawing values and Qt's, made only where
// something is painted.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include "platform/core/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Path.h"

namespace platform {

// Resolves a named colour for the current drawing appearance first.
QColor toQColor(const Color& color);
Color fromQColor(const QColor& color);
QPainterPath toQPainterPath(const Path& path);
QRectF toQRectF(const Rect& r);
Rect fromQRectF(const QRectF& r);
QPointF toQPointF(Point p);
QTransform toQTransform(const AffineTransform& t);
// A font whose size in points is that many pixels on a device of the given
// logical resolution (a point is one device-independent pixel, as on the
// platform the sizes were chosen for).
QFont toQFont(const Font& font, double logicalDpi);
// Flips the painter about the rectangle when its space is mirrored on the
// device (y up), so that text and pictures drawn next come out upright with
// the rectangle's visual top at its smallest y.
void paintUpright(QPainter& painter, const QRectF& rect);

}  // namespace platform
