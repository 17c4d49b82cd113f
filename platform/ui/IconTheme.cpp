/*
 * Finds icons by theme name or absolute path and turns them into platform images, and sets the
 * application's window icon. Named lookups go through QIcon, whose search paths and theme are
 * process-wide state, so they take one lock and run configure() first. Absolute paths bypass the
 * theme and the lock and are decoded from bytes read under a size limit. Failure is reported as a
 * null image or false, not by an exception of its own.
 */
#include "platform/ui/IconTheme.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <atomic>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/core/SmallFile.h"
#include "platform/core/XdgFolders.h"
#include "platform/ui/ImageRendering.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Pictures are made at two pixels per point.
constexpr int kPixels = static_cast<int>(IconTheme::iconPoints * 2);

// The name given to setApplicationIcon; guarded by lookupMutex().
std::string& applicationIconNameStore() {
  static std::string name;
  return name;
}

std::mutex& lookupMutex() {
  static std::mutex mutex;
  return mutex;
}

QStringList toStringList(const std::vector<fs::path>& paths) {
  QStringList list;
  for (const auto& p : paths) list << QString::fromStdString(p.string());
  return list;
}

std::vector<fs::path> pixmapPaths() {
  std::vector<fs::path> paths;
  for (const auto& dir : dataDirs()) paths.push_back(dir / "pixmaps");
  return paths;
}

// With the lookup lock held.
void configure() {
  // Each setting is compared first, so repeated lookups leave QIcon's state alone unless the
  // folders have changed.
  QStringList themes = toStringList(IconTheme::searchPaths());
  if (QIcon::themeSearchPaths() != themes) QIcon::setThemeSearchPaths(themes);
  QStringList pixmaps = toStringList(pixmapPaths());
  if (QIcon::fallbackSearchPaths() != pixmaps) QIcon::setFallbackSearchPaths(pixmaps);
  if (QIcon::fallbackThemeName() != QLatin1String("hicolor")) QIcon::setFallbackThemeName("hicolor");
  // A theme the desktop has already chosen is kept; hicolor fills in just when there is none.
  if (QIcon::themeName().isEmpty()) QIcon::setThemeName("hicolor");
}

bool haveGuiApplication() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
  // exchange lets one caller through, so the warning appears once per process even with several
  // threads.
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) logWarning("platform/icons", "no QGuiApplication: the icon theme cannot be used");
  return false;
}

ImageRef fromIcon(const QIcon& icon, const std::string& name) {
  if (icon.isNull()) return nullptr;
  // The ratio 1.0 makes the requested size mean real pixels. QIcon may still return a smaller
  // picture, which is scaled up below.
  QPixmap pixmap = icon.pixmap(QSize(kPixels, kPixels), 1.0);
  if (pixmap.isNull()) return nullptr;
  QImage picture = pixmap.toImage();
  if (picture.width() != kPixels || picture.height() != kPixels) {
    picture = picture.scaled(kPixels, kPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return imageFromQImage(picture, name, Size{IconTheme::iconPoints, IconTheme::iconPoints});
}

ImageRef fromFile(const std::string& path) {
  // Read through readSmallFile, never by Qt from the path: whatever an entry
  // names (a pipe, a device, an endless file) must not stop the caller.
  auto bytes = readSmallFile(path, kMaximumImageFileBytes);
  if (!bytes) return nullptr;
  // fromRawData does not copy, so bytes must outlive data, buffer and reader; being declared
  // first, it is destroyed last.
  QByteArray data = QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  QSize size = reader.size();
  // Larger pictures are scaled down while decoding, keeping their proportions. Smaller bitmaps
  // keep their size, but an SVG is scaled up as well, since it is drawn afresh at any size.
  if (size.isValid() && (size.width() > kPixels || size.height() > kPixels || reader.format() == "svg")) {
    reader.setScaledSize(size.scaled(kPixels, kPixels, Qt::KeepAspectRatio));
  } else if (!size.isValid()) {
    // The format gives no size up front, so a full square is requested.
    reader.setScaledSize(QSize(kPixels, kPixels));
  }
  QImage picture = reader.read();
  if (picture.isNull()) return nullptr;
  // The size in points follows the decoded pixels: 48 by 32 pixels become 24 by 16 points.
  return imageFromQImage(picture, path, Size{picture.width() / 2.0, picture.height() / 2.0});
}

// Removes one known extension, so "disk.png" becomes "disk" while "org.example.app" stays whole. A
// name that is nothing but an extension is left as it is.
std::string themeName(std::string name) {
  for (const char* extension : {".png", ".svg", ".xpm"}) {
    std::string_view e(extension);
    if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) {
      name.resize(name.size() - e.size());
      break;
    }
  }
  return name;
}

}  // namespace

std::vector<fs::path> IconTheme::searchPaths() {
  std::vector<fs::path> paths;
  // The user's own folders come before the system's, and one that cannot be determined is left
  // out.
  if (auto data = dataHome()) paths.push_back(*data / "icons");
  if (auto home = homeFolder()) paths.push_back(*home / ".icons");
  for (const auto& dir : dataDirs()) paths.push_back(dir / "icons");
  return paths;
}

bool IconTheme::setApplicationIcon(const std::string& name, const Image& fallback) {
  if (!haveGuiApplication()) return false;
  // A picture of each size the window managers and task lists ask for, so
  // that none of them scales one picture: a theme's scalable icon alone
  // would be sent once, at its nominal 128 pixels.
  constexpr int kSizes[] = {16, 24, 32, 48, 64, 128};
  QIcon icon;
  // Held to the end, so that the QIcon settings, the lookup and the stored name belong together.
  // The mutex is not recursive: nothing called from here may take it again.
  std::lock_guard lock(lookupMutex());
  configure();
  QString qname = QString::fromStdString(name);
  if (QIcon::hasThemeIcon(qname)) {
    QIcon themed = QIcon::fromTheme(qname);
    for (int pixels : kSizes) {
      QPixmap pixmap = themed.pixmap(QSize(pixels, pixels), 1.0);
      if (!pixmap.isNull()) icon.addPixmap(pixmap);
    }
  }
  // The fallback is rendered just when the theme gave no picture at any size; the two sources are
  // not mixed.
  if (icon.isNull()) {
    for (int pixels : kSizes) {
      QImage picture = renderImage(fallback, Size{double(pixels), double(pixels)});
      if (!picture.isNull()) icon.addPixmap(QPixmap::fromImage(picture));
    }
  }
  if (icon.isNull()) {
    logWarning("platform/icons", "no picture for the application's icon \"{}\"", name);
    return false;
  }
  QGuiApplication::setWindowIcon(icon);
  // Stored after success alone, so a failed call leaves the earlier name in place.
  applicationIconNameStore() = name;
  return true;
}

std::string IconTheme::applicationIconName() {
  std::lock_guard lock(lookupMutex());
  return applicationIconNameStore();
}

// Describes the search folders and the theme in one string, so comparing two results shows whether
// either has changed.
std::string IconTheme::configuration() {
  std::string text;
  for (const auto& p : searchPaths()) text += p.string() + ':';
  for (const auto& p : pixmapPaths()) text += p.string() + ':';
  std::lock_guard lock(lookupMutex());
  // Must run before themeName() is read, because it fills in an empty name.
  configure();
  return text + "|" + QIcon::themeName().toStdString();
}

ImageRef IconTheme::icon(const std::string& nameOrPath) {
  if (nameOrPath.empty()) return nullptr;
  if (nameOrPath.front() == '/') return fromFile(nameOrPath);
  // firstIcon takes the lock itself, so it is not held here.
  return firstIcon({nameOrPath});
}

ImageRef IconTheme::firstIcon(const std::vector<std::string>& names) {
  if (!haveGuiApplication()) return nullptr;
  std::lock_guard lock(lookupMutex());
  configure();
  for (const auto& raw : names) {
    std::string name = themeName(raw);
    // Paths are skipped here, even absolute ones; icon() is the way to load a file.
    if (name.empty() || name.find('/') != std::string::npos) continue;
    QString qname = QString::fromStdString(name);
    if (!QIcon::hasThemeIcon(qname)) {
      // Unthemed icons (the pixmaps folders) are found by fromTheme too.
      QIcon plain = QIcon::fromTheme(qname);
      // An icon object can be non-null yet have no picture behind it, so its sizes are checked
      // too.
      if (plain.isNull() || plain.availableSizes().isEmpty()) continue;
      if (auto image = fromIcon(plain, name)) return image;
      continue;
    }
    // A themed icon that yields no picture does not end the search; the next name is tried.
    if (auto image = fromIcon(QIcon::fromTheme(qname), name)) return image;
  }
  return nullptr;
}

}  // namespace platform
