/*
 * Renders images into pixel pictures and keeps them in one shared map. drawCachedImage works out
 * the size in device pixels, cachedPicture turns away unusable arguments, and Pictures looks the
 * picture up or renders it, multiplies its colours and adds the border, in that order.
 */
#include "platform/ui/PictureCache.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/ui/ImageRendering.h"
#include "platform/ui/QtConvert.h"

namespace platform {
namespace {

constexpr std::size_t kMostPictures = 64;
// Picture rows per band under a clip: a rounded clip's edge splits a row into
// up to a dozen runs, and Qt fills up to 96 runs on the painting thread.
constexpr int kBandRows = 8;

class Pictures {
 public:
  QImage picture(const ImageRef& image, int width, int height, const std::optional<QColor>& multiply, int padding) {
    // A tint resolves a named colour for the current appearance: part of the key.
    const QRgb tint = image->tint() ? toQColor(*image->tint()).rgba() : 0;
    // No multiply colour is -1, which no unsigned rgb value can equal. The colour's alpha is not
    // part of the key because it has no effect on the result.
    const Key key{image.get(), width, height, tint, multiply ? qint64(multiply->rgb()) : -1, padding};
    // Held while rendering too, so a second thread asking for the same picture waits and then
    // finds it. The mutex is not recursive: rendering must not come back into this cache.
    std::lock_guard lock(mutex_);
    auto it = pictures_.find(key);
    // The key holds a bare address, which a new image may reuse after the old one is gone. The
    // expired weak pointer exposes such an entry, and it is then rendered again and replaced.
    if (it != pictures_.end() && !it->second.image.expired()) return it->second.picture;
    if (pictures_.size() >= kMostPictures) {
      std::erase_if(pictures_, [](const auto& entry) { return entry.second.image.expired(); });
      // Pictures already handed out stay valid, since QImage shares its pixels by reference count.
      if (pictures_.size() >= kMostPictures) pictures_.clear();
    }
    QImage pixels = renderImage(*image, {double(width), double(height)}, 1);
    if (!pixels.isNull() && multiply) {
      const int r = multiply->red(), g = multiply->green(), b = multiply->blue();
      for (int y = 0; y < pixels.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
          const QRgb px = row[x];
          // A channel of 200 multiplied by 128 becomes 200 * 128 / 255 = 100.
          row[x] = qRgba(qRed(px) * r / 255, qGreen(px) * g / 255, qBlue(px) * b / 255, qAlpha(px));
        }
      }
    }
    if (!pixels.isNull() && padding > 0) {
      QImage framed(width + 2 * padding, height + 2 * padding, QImage::Format_ARGB32_Premultiplied);
      framed.fill(Qt::transparent);
      QPainter p(&framed);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(QPoint(padding, padding), pixels);
      // The painter must finish before the framed image is shared as the result.
      p.end();
      pixels = framed;
    }
    // A null picture is stored as well, so an image that cannot be drawn is not tried again each
    // frame.
    pictures_[key] = Entry{image, pixels};
    return pixels;
  }

 private:
  using Key = std::tuple<const Image*, int, int, QRgb, qint64, int>;
  struct Entry {
    std::weak_ptr<const Image> image;
    QImage picture;
  };
  std::mutex mutex_;
  std::map<Key, Entry> pictures_;
};

Pictures& pictures() {
  static Pictures cache;
  return cache;
}

}  // namespace

QImage cachedPicture(const ImageRef& image, int pixelWidth, int pixelHeight, const std::optional<QColor>& multiply,
                     int padding) {
  if (!image || pixelWidth <= 0 || pixelHeight <= 0 || padding < 0) return {};
  return pictures().picture(image, pixelWidth, pixelHeight, multiply, padding);
}

void drawCachedImage(QPainter& painter, const ImageRef& image, const QRectF& target) {
  if (!image || target.isEmpty()) return;
  // The root of the determinant's size is the mean scale: doubling both axes gives 4 and so 2.
  // Taking the absolute value lets mirrored painters through.
  double scale = std::sqrt(std::fabs(painter.worldTransform().determinant())) * painter.device()->devicePixelRatioF();
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  // The pixel size drawImage renders at.
  const double w = target.width() * scale, h = target.height() * scale;
  if (!std::isfinite(w) || !std::isfinite(h) || w > 1e5 || h > 1e5) return;
  // The small allowance keeps rounding noise from adding a pixel: 20.0000000001 stays 20 instead
  // of becoming 21.
  QImage pixels = cachedPicture(image, std::max(1, int(std::ceil(w - 1e-9))), std::max(1, int(std::ceil(h - 1e-9))));
  if (pixels.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const int rows = pixels.height();
  if (painter.hasClipping() && rows > kBandRows && !painter.worldTransform().isRotating()) {
    // Band by band: picture rows [r, r + n) fill the same share of the target.
    for (int r = 0; r < rows; r += kBandRows) {
      // The last band takes what is left: 20 rows make bands of 8, 8 and 4.
      const int n = std::min(kBandRows, rows - r);
      const QRectF part(target.left(), target.top() + target.height() * r / rows, target.width(),
                        target.height() * n / rows);
      painter.drawImage(part, pixels, QRectF(0, r, pixels.width(), n));
    }
  } else {
    painter.drawImage(target, pixels);
  }
  painter.restore();
}

}  // namespace platform
