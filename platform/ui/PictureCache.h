#pragma once
// Decoded pictures of images, kept while the image lives, so that an image
// drawn every frame (a layer's contents, an emitter's particles) is decoded
// and scaled once per size instead of once per frame. The cache holds at most
// a few dozen pictures; entries of images that are gone are dropped first.
// Safe to use from any thread.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <optional>

#include "platform/core/Image.h"

class QPainter;

namespace platform {

// The image drawn into a picture of that many pixels (as renderImage draws
// it, with its tint), each pixel's colour channels then multiplied by
// `multiply` when given (alpha is kept: a white picture takes the colour),
// inside a clear border `padding` pixels wide (a picture drawn turned
// without antialiasing then still gets soft edges from its filtering). A
// null picture when the image cannot be drawn.
QImage cachedPicture(const ImageRef& image, int pixelWidth, int pixelHeight,
                     const std::optional<QColor>& multiply = std::nullopt, int padding = 0);

// Draws the image into a rectangle of the painter's space, with the same
// pixels as drawImage (no template colour), from the cache. Under a clip
// that is not a rectangle (a layer with rounded corners that clips), a tall
// picture is drawn in bands of a few device rows: Qt hands a clipped fill of
// many pixel runs to its thread pool, which costs far more than the fill.
void drawCachedImage(QPainter& painter, const ImageRef& image, const QRectF& target);

}  // namespace platform
