// Shows a status item whose row draws two rates, with the same rates as its
// texts, on a desktop whose panel runs a status notifier watcher; waits until
// the panel took the item, takes a screenshot of the whole screen and prints
// "mode=<notifier|tray|window|offscreen> registered=<0|1> rect=<x>,<y>,<w>,<h>"
// (the rectangle where the panel shows the item, when the panel tells:
// XEmbed trays do, status notifier hosts do not).
// With "late" the item is made at once (before any panel runs): once it
// shows in the bar window the probe prints "before-panel mode=window" and
// waits for a panel that starts afterwards to take it. With "dark" the
// program draws in the dark appearance, whatever the panel's colour.
//   panel_probe SCREENSHOT.png notifier|tray|late [dark]

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <cstdio>
#include <cstring>

#include "platform/ui/Appearance.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/StatusNotifierItem.h"
#include "tests/support/ui/SettledScreen.h"

namespace {

// Two lines of text, as the default widget of the row draws them.
class Rates : public platform::View {
 public:
  explicit Rates(const platform::Rect& frame) : View(frame) {}
  void draw(platform::GraphicsContext& c, const platform::Rect&) override {
    platform::Font font = platform::Font::system(9);
    platform::Color ink = platform::Color::system("textColor");
    c.drawText("↑ 2 KB/s", platform::Rect::make(2, 11, bounds().width() - 2, 11), font, ink);
    c.drawText("↓ 1.05 MB/s", platform::Rect::make(2, 0, bounds().width() - 2, 11), font, ink);
  }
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
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SCREENSHOT.png notifier|tray\n", argv[0]);
    return 2;
  }
  const bool late = std::strcmp(argv[2], "late") == 0;
  const bool notifier = late || std::strcmp(argv[2], "notifier") == 0;
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName("Ostravo");
  if (argc > 3 && std::strcmp(argv[3], "dark") == 0) platform::setApplicationAppearance(platform::AppearanceName::dark);
  // Give a panel that is still starting the time to offer its watcher or tray.
  QElapsedTimer t;
  t.start();
  auto ready = [&] {
    return notifier ? platform::StatusNotifierItem::watcherPresent(QDBusConnection::sessionBus())
                    : QSystemTrayIcon::isSystemTrayAvailable();
  };
  while (!late && !ready() && t.elapsed() < 20000) pump(100);
  platform::StatusBar& bar = platform::StatusBar::system();
  platform::StatusItemRef item = bar.statusItem();
  item->button()->addSubview(new Rates(platform::Rect::make(0, 0, 74, 22)));
  item->setTexts({"↑ 2 KB/s", "↓ 1.05 MB/s"}, "↑ 888.88 MB/s ↓ 888.88 MB/s");
  using Direction = platform::IconReading::Direction;
  item->setReadings({{Direction::Up, 2, 0, "KB/s", {}}, {Direction::Down, 1.05, 2, "MB/s", {}}});

  if (late) {
    // The bar window first; the test starts the panel once it is told so.
    t.restart();
    while (t.elapsed() < 20000 && !(bar.mode() == platform::StatusBar::Mode::Window && item->screenRect())) pump(50);
    std::printf("before-panel mode=%s\n", bar.mode() == platform::StatusBar::Mode::Window ? "window" : "other");
    std::fflush(stdout);
  }
  auto shown = [&] {
    return notifier ? item->notifierItem() && item->notifierItem()->isRegistered() : item->screenRect().has_value();
  };
  t.restart();
  while (t.elapsed() < 40000 && !shown()) pump(100);
  // The panel reads the properties (or embeds the icon) and paints: the
  // screenshot is taken once the item's place holds dark ink and has stopped
  // changing.
  QImage shot = testing_support::settledScreen(
      [&](const QImage& screen) {
        if (notifier) return QRect(0, 0, screen.width(), 30);
        platform::Rect r = item->screenRect().value_or(platform::Rect::make(0, 0, 0, 0));
        return QRect(int(r.minX()), int(r.minY()), int(r.width()), int(r.height()));
      },
      [](const QImage& area) {
        for (int y = 0; y < area.height(); ++y)
          for (int x = 0; x < area.width(); ++x)
            if (qGray(area.pixel(x, y)) < 128) return true;
        return false;
      });
  if (!shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 4;
  }
  const char* mode = "offscreen";
  switch (bar.mode()) {
    case platform::StatusBar::Mode::Notifier:
      mode = "notifier";
      break;
    case platform::StatusBar::Mode::Tray:
      mode = "tray";
      break;
    case platform::StatusBar::Mode::Window:
      mode = "window";
      break;
    case platform::StatusBar::Mode::Offscreen:
      break;
  }
  platform::Rect rect = item->screenRect().value_or(platform::Rect::make(0, 0, 0, 0));
  std::printf("mode=%s registered=%d rect=%d,%d,%d,%d\n", mode,
              item->notifierItem() && item->notifierItem()->isRegistered() ? 1 : 0, int(rect.minX()), int(rect.minY()),
              int(rect.width()), int(rect.height()));
  std::fflush(stdout);
  return 0;
}
