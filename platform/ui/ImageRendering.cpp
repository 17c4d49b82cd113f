/*
 * Decodes an image's stored SVG or PNG bytes into premultiplied pixels and encodes pixels back to
 * PNG. Drawing, PNG export, resizing and rounding all start from renderImage and give up when its
 * picture is null. Resizing and rounding end in imageFromQImage, so an SVG that passes through
 * them becomes fixed pixels. loadImageFile instead keeps the file's own bytes and decodes them
 * only to check them and to find the size in points.
 */
#include "platform/ui/ImageRendering.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/core/SmallFile.h"
#include "platform/ui/QtConvert.h"

namespace platform {
namespace {

// Rounds up so that no part of a point is cut off: 10.2 points at scale 2 are 20.4 and give 21
// pixels. The 1e-9 keeps a product that lands a rounding error above 20 from becoming 21, and the
// minimum of 1 keeps the picture from being null.
QImage newPicture(Size size, double scale) {
  int w = std::max(1, static_cast<int>(std::ceil(size.width * scale - 1e-9)));
  int h = std::max(1, static_cast<int>(std::ceil(size.height * scale - 1e-9)));
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  return out;
}

// Source-atop keeps each pixel's alpha, so the shape and its soft edges stay; a translucent colour
// mixes with what is there.
void fillSourceAtop(QImage& picture, const Color& color) {
  QPainter p(&picture);
  p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  p.fillRect(QRect(0, 0, picture.width(), picture.height()), toQColor(color));
}

}  // namespace

QImage renderImage(const Image& image, Size size, double scale, const std::optional<Color>& templateColor) {
  // One empty side is enough to drop the whole size given: {100, 0} draws at the image's own width
  // and height.
  if (size.width <= 0 || size.height <= 0) size = {image.width(), image.height()};
  if (size.width <= 0 || size.height <= 0 || !std::isfinite(scale) || scale <= 0) return {};
  QImage out = newPicture(size, scale);
  // A view of the image's bytes, not a copy, so it must not outlive them.
  QByteArray bytes = QByteArray::fromRawData(image.data().data(), static_cast<qsizetype>(image.data().size()));
  if (image.encoding() == Image::Encoding::Svg) {
    QSvgRenderer svg(bytes);
    if (!svg.isValid()) {
      logWarning("platform/ui", "image \"{}\": SVG data cannot be read", image.name());
      return {};
    }
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    svg.render(&p, QRectF(0, 0, out.width(), out.height()));
  } else {
    QImage decoded;
    if (!decoded.loadFromData(bytes, "PNG")) {
      logWarning("platform/ui", "image \"{}\": PNG data cannot be read", image.name());
      return {};
    }
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRectF(0, 0, out.width(), out.height()), decoded);
  }
  // A tint wins over templateColor, even on a template image.
  if (image.tint()) {
    fillSourceAtop(out, *image.tint());
  } else if (image.isTemplate() && templateColor) {
    fillSourceAtop(out, *templateColor);
  }
  return out;
}

void drawImage(QPainter& painter, const Image& image, const QRectF& target, const std::optional<Color>& templateColor) {
  if (target.isEmpty()) return;
  QTransform t = painter.worldTransform();
  // The root of the determinant is the geometric mean of the two axes' scales and ignores
  // rotation: scaling by 4 and 1 gives 2, and a device pixel ratio of 1.5 makes that 3 pixels a
  // unit.
  double scale = std::sqrt(std::fabs(t.determinant())) * painter.device()->devicePixelRatioF();
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  QImage pixels = renderImage(image, {target.width(), target.height()}, scale, templateColor);
  if (pixels.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, pixels);
  painter.restore();
}

ImageRef imageFromQImage(const QImage& picture, std::string name, std::optional<Size> size, bool isTemplate) {
  if (picture.isNull()) return nullptr;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG")) return nullptr;
  Size s = size.value_or(
      Size{picture.width() / picture.devicePixelRatioF(), picture.height() / picture.devicePixelRatioF()});
  return std::make_shared<Image>(std::move(name),
                                 std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                 Image::Encoding::Png, s.width, s.height, isTemplate);
}

ImageRef loadImageFile(const std::string& path, bool isTemplate) {
  auto read = readSmallFile(path, kMaximumImageFileBytes);
  if (!read) {
    logWarning("platform/ui", "image file {} cannot be read: {}", path, std::strerror(errno));
    return nullptr;
  }
  std::string data = std::move(*read);
  // This points into data, so nothing may read it once data has been moved into the Image below.
  QByteArray bytes = QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size()));
  // The signature decides, not the ending of the file name; everything else is tried as SVG.
  if (bytes.startsWith("\x89PNG")) {
    QImage decoded;
    if (!decoded.loadFromData(bytes, "PNG")) {
      logWarning("platform/ui", "image file {} is not a readable PNG", path);
      return nullptr;
    }
    double ppp = path.find("@2x.") != std::string::npos ? 2.0 : path.find("@3x.") != std::string::npos ? 3.0 : 1.0;
    return std::make_shared<Image>(path, std::move(data), Image::Encoding::Png, decoded.width() / ppp,
                                   decoded.height() / ppp, isTemplate);
  }
  QSvgRenderer svg(bytes);
  if (!svg.isValid()) {
    logWarning("platform/ui", "image file {} is neither PNG nor SVG", path);
    return nullptr;
  }
  QSizeF size = svg.viewBoxF().size();
  if (size.isEmpty()) size = svg.defaultSize();
  return std::make_shared<Image>(path, std::move(data), Image::Encoding::Svg, size.width(), size.height(), isTemplate);
}

std::optional<std::string> pngData(const Image& image, double scale) {
  QImage pixels = renderImage(image, {}, scale);
  if (pixels.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!pixels.save(&buffer, "PNG")) return std::nullopt;
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool writePng(const Image& image, const std::string& path, double scale) {
  auto data = pngData(image, scale);
  // The file is opened only after encoding has worked, so an image that cannot be drawn leaves an
  // existing file as it was.
  if (!data) return false;
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(data->data(), static_cast<qint64>(data->size())) == static_cast<qint64>(data->size());
}

ImageRef resizedImage(const Image& image, double width, double height, double scale) {
  QImage pixels = renderImage(image, {width, height}, scale);
  if (pixels.isNull()) return nullptr;
  // The size is passed on because the picture counts one pixel a point: 32 points at scale 2 are
  // 64 pixels and would otherwise become 64 points. A tint is already in the pixels, so a tinted
  // result is no longer a template that a later templateColor would paint over.
  return imageFromQImage(pixels, image.name(), Size{width, height}, image.isTemplate() && !image.tint());
}

ImageRef roundedImage(const Image& image, double xRadius, double yRadius, double scale) {
  QImage source = renderImage(image, {}, scale);
  if (source.isNull()) return nullptr;
  QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.setFillRule(Qt::OddEvenFill);
  // The radii are in points and the picture in pixels: 8 at scale 2 rounds by 16.
  clip.addRoundedRect(QRectF(0, 0, out.width(), out.height()), xRadius * scale, yRadius * scale);
  p.setClipPath(clip);
  p.drawImage(0, 0, source);
  p.end();
  return imageFromQImage(out, image.name(), Size{image.width(), image.height()}, image.isTemplate() && !image.tint());
}

}  // namespace platform
