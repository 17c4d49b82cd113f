#pragma once
// Painting helpers shared by the graphics context and the layer renderer.
//
// Qt's raster engine hands every translucent fill of more than about 96 spans
// (pixel runs, a few per row) to its thread pool and waits for it, which
// costs far more than the fill itself where waking a thread is slow.
// Painting tall translucent shapes in bands of 24 device rows keeps the work
// on the painting thread with the same pixels. Bands are made only where the
// device is, so a shape far taller than the picture costs no more than one
// that fits. Opaque paint is not split (Qt fills it on the painting thread).
//
// Paths made only of separate axis-aligned rectangles (bars, cells of a grid)
// are filled as rectangles, which skips the path rasterizer.

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <optional>
#include <vector>

#include "platform/ui/Path.h"

namespace platform {

// Fills the path with the brush. A translucent fill of straight edges taller
// than a band is cut into bands at whole device rows, the outline split
// there, so each band rasterizes only its own part; the pixels are those of
// one fill (up to the rounding of edge coverage). A path with curves is
// filled whole.
void fillPathInBands(QPainter& painter, const QPainterPath& path, const QBrush& brush, bool translucent);
// Strokes the path with the pen; a translucent solid stroke taller than a
// band is filled as its outline, in bands. Dashed strokes are painted whole.
void strokePathInBands(QPainter& painter, const QPainterPath& path, const QPen& pen, bool translucent);

// The rectangles of a path whose every subpath is one axis-aligned rectangle
// (a move and three lines, or four lines back to the start, closed or not)
// and no two of them overlap or touch; absent for any other path, an empty
// one, or one too crowded to check cheaply.
std::optional<std::vector<QRectF>> separateRectangles(const Path& path);

// Fills the rectangles with the brush, in bands when translucent.
void fillRectangles(QPainter& painter, const std::vector<QRectF>& rects, const QBrush& brush, bool translucent);

}  // namespace platform
