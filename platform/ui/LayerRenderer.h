#pragma once
// Paints a layer tree with QPainter, into a widget or an image, with every
// animation's presented value at the given moment and named colours resolved
// for the current drawing appearance (see Appearance.h).

#include <QImage>
#include <functional>
#include <optional>

#include "platform/ui/Layer.h"

class QPainter;

namespace platform {

class LayerRenderer {
 public:
  // Paints the layer (its content, sublayers, border, opacity and mask) in its
  // own bounds space: the caller has mapped that space onto the device (y up,
  // as for any layer, unless the caller flips it). drawContent, when given,
  // paints the layer's own content (a view's drawing) above its background
  // and contents image and below its sublayers, in the same space. With
  // applyGeometry the painter's space is taken as the layer's superlayer
  // space instead (a view's layer: its transform turns about its anchor).
  static void renderRoot(QPainter& painter, const Layer& layer, double time, bool applyGeometry = false,
                         const std::function<void(QPainter&)>& drawContent = {});
  // Paints the layer in its superlayer's space (position, anchor point and
  // transform applied).
  static void renderInSuperlayer(QPainter& painter, const Layer& layer, double time);
  // A picture of a region of the layer's bounds space (the whole bounds when
  // absent) at the scale, top row at the region's top (largest y).
  static QImage renderToImage(const Layer& layer, double scale = 1, std::optional<Rect> region = std::nullopt,
                              std::optional<double> time = std::nullopt);
};

// The premultiplied colour of the layer at a point of its bounds space (all
// components 0 where the layer does not cover it).
Color layerPixelColor(const Layer& layer, double x, double y);

// A picture of the layer as it draws now, one pixel per point: the frame's
// width and height truncated to whole pixels, the picture's size in points
// the frame's own. Null for a frame that is less than one point wide or high,
// or not finite.
ImageRef snapshotImage(const Layer& layer);

}  // namespace platform
