// Shows a status item hosting two views (red, then blue) on the display in
// $DISPLAY, waits until it is on screen, takes a screenshot of the whole
// screen and prints "mode=<tray|window> rect=<x>,<y>,<w>,<h>".
//   status_item_probe SCREENSHOT.png [WAIT_FOR_TRAY_SECONDS]

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QWidget>
#include <cstdio>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StatusBar.h"
#include "tests/support/ui/SettledScreen.h"

namespace {

class Swatch : public platform::View {
 public:
  Swatch(const platform::Rect& frame, platform::Color color) : View(frame), color_(std::move(color)) {}
  void draw(platform::GraphicsContext& c, const platform::Rect&) override { c.fillRect(bounds(), color_); }

 private:
  platform::Color color_;
};

void pump(int milliseconds) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SCREENSHOT.png [WAIT_FOR_TRAY_SECONDS]\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  if (argc > 2) {
    // Give a tray host that is still starting the time to take its selection.
    int waitMs = std::atoi(argv[2]) * 1000;
    QElapsedTimer t;
    t.start();
    while (!QSystemTrayIcon::isSystemTrayAvailable() && t.elapsed() < waitMs) pump(100);
  }

  platform::StatusBar& bar = platform::StatusBar::system();
  platform::StatusItemRef item = bar.statusItem();
  item->button()->addSubview(new Swatch(platform::Rect::make(0, 0, 30, 22), platform::Color::rgba(1, 0, 0)));
  item->button()->addSubview(new Swatch(platform::Rect::make(30, 0, 30, 22), platform::Color::rgba(0, 0, 1)));
  auto menu = std::make_shared<platform::Menu>();
  menu->addItem("Quit", [](platform::MenuItem&) { QCoreApplication::quit(); });
  item->setMenu(menu);

  std::optional<platform::Rect> rect;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 15000) {
    pump(100);
    rect = item->screenRect();
    if (rect && rect->width() > 0) break;
  }
  if (!rect) {
    std::fprintf(stderr, "the status item never appeared on screen\n");
    return 3;
  }
  // The tray host embeds and paints the icon: the screenshot is taken once
  // the item's place shows both swatches and has stopped changing.
  QImage shot = testing_support::settledScreen(
      [&](const QImage&) {
        rect = item->screenRect().value_or(*rect);
        return QRect(int(rect->minX()), int(rect->minY()), int(rect->width()), int(rect->height()));
      },
      [](const QImage& area) {
        bool red = false, blue = false;
        for (int y = 0; y < area.height(); ++y)
          for (int x = 0; x < area.width(); ++x) {
            const QColor c = area.pixelColor(x, y);
            red = red || (c.red() > 200 && c.green() < 60 && c.blue() < 60);
            blue = blue || (c.blue() > 200 && c.red() < 60 && c.green() < 60);
          }
        return red && blue;
      });
  if (!shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 4;
  }
  const char* mode = bar.mode() == platform::StatusBar::Mode::Tray ? "tray" : "window";
  std::printf("mode=%s rect=%d,%d,%d,%d\n", mode, int(rect->minX()), int(rect->minY()), int(rect->width()),
              int(rect->height()));
  std::fflush(stdout);
  return 0;
}
