#include "Ostravo_Pro/main/RowScreenshots.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/AtomicFile.h"
#include "platform/core/Log.h"

namespace Ostravo {
namespace {

constexpr const char* kCategory = "Ostravo/screenshot";
// Screen pixels kept around the item's rectangle.
constexpr int kMargin = 4;

}  // namespace

RowScreenshots::RowScreenshots(std::string file, double intervalSeconds, platform::StatusItemRef item,
                               std::shared_ptr<Controller> controller)
    : file_(std::move(file)), interval_(intervalSeconds), item_(std::move(item)), controller_(std::move(controller)) {}

void RowScreenshots::start() {
  timer_.setInterval(static_cast<int>(interval_ * 1000));
  QObject::connect(&timer_, &QTimer::timeout, [this] { takeOne(); });
  timer_.start();
}

bool RowScreenshots::takeOne() {
  QImage picture;
  std::optional<platform::Rect> rect = item_->screenRect();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (rect && screen) {
    // Screen coordinates are points; the grab is in device pixels.
    QRect area(static_cast<int>(rect->minX()) - kMargin, static_cast<int>(rect->minY()) - kMargin,
               static_cast<int>(rect->width()) + 2 * kMargin, static_cast<int>(rect->height()) + 2 * kMargin);
    area = area.intersected(screen->geometry());
    picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
  }
  if (picture.isNull()) picture = item_->renderedImage();
  if (picture.isNull()) {
    platform::logWarning(kCategory, "No picture of the widget row yet");
    return false;
  }
  picture = picture.scaled(picture.width() * enlargement, picture.height() * enlargement, Qt::IgnoreAspectRatio,
                           Qt::FastTransformation);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG")) {
    platform::logWarning(kCategory, "Cannot make a PNG picture of the widget row");
    return false;
  }
  // Written into a new file of a name of its own beside the file (a link
  // planted there is never written through) and renamed over it, so a
  // reader never sees half a picture.
  if (!platform::writeFileAtomically(file_, png.toStdString())) {
    platform::logWarning(kCategory, "Cannot write the picture of the widget row to {}: {}", file_,
                         std::strerror(errno));
    return false;
  }
  auto& store = controller_->container().store();
  platform::logInfo(kCategory, "Widget row written to {} (upload {}, download {})", file_, store.stringValue("N_S_UL"),
                    store.stringValue("N_S_DL"));
  return true;
}

}  // namespace Ostravo
