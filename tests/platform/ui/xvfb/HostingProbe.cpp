// A window with one Qt check box hosted in a view, on a real X server, for
// HostingOnXvfbTest: once the window shows the box it writes
// hosting-before.png and tells where the box is ("ready X Y", screen pixels),
// waits for the box to be switched, tells "toggled on" or "toggled off",
// writes hosting-after.png once the box is drawn anew, and ends.
//
//   hosting_probe OUTPUT_FOLDER [dark]

#include <QApplication>
#include <QCheckBox>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <string>

#include "platform/ui/Appearance.h"
#include "platform/ui/HostingView.h"
#include "platform/ui/Window.h"
#include "tests/support/ui/SettledScreen.h"

namespace {

void save(const QImage& screen, const std::string& file) { screen.save(QString::fromStdString(file), "PNG"); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string folder = argv[1];
  const bool dark = argc > 2 && std::string(argv[2]) == "dark";
  QApplication app(argc, argv);
  if (dark) platform::setApplicationAppearance(platform::AppearanceName::dark);

  platform::Window window(platform::Rect::make(0, 0, 320, 120), platform::Window::Titled);
  // The page's background in the window's colour of the appearance, as pages draw it.
  window.contentView()->setWantsLayer(true);
  window.contentView()->layer()->setBackgroundColor(platform::Color::system("windowBackgroundColor"));
  auto* box = new QCheckBox("Rates in bits");
  auto* host = new platform::HostingView(box, platform::Rect::make(20, 40, 240, 30));
  window.contentView()->addSubview(host);
  window.move(100, 100);
  window.makeKeyAndOrderFront();

  // The box's place on the screen, and how it looked before the click.
  auto boxArea = [&](const QImage&) { return QRect(box->mapToGlobal(QPoint(0, 0)), box->size()); };
  QImage boxBefore;
  QObject::connect(box, &QCheckBox::toggled, [&](bool on) {
    std::printf("toggled %s\n", on ? "on" : "off");
    std::fflush(stdout);
    QTimer::singleShot(0, [&] {
      // Once the box is drawn anew and has stopped changing.
      save(testing_support::settledScreen(boxArea, [&](const QImage& area) { return area != boxBefore; }),
           folder + (dark ? "/hosting-dark-after.png" : "/hosting-after.png"));
      QApplication::quit();
    });
  });
  QTimer::singleShot(0, [&] {
    // Once the window shows the box (more than one colour there) and has
    // stopped changing.
    QImage screen = testing_support::settledScreen(boxArea, [](const QImage& area) {
      for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
          if (area.pixel(x, y) != area.pixel(0, 0)) return true;
      return false;
    });
    boxBefore = screen.copy(boxArea(screen));
    save(screen, folder + (dark ? "/hosting-dark-before.png" : "/hosting-before.png"));
    QPoint square = box->mapToGlobal(QPoint(8, box->height() / 2));
    std::printf("ready %d %d\n", square.x(), square.y());
    std::fflush(stdout);
  });
  QTimer::singleShot(30000, [] { QApplication::exit(3); });
  return QApplication::exec();
}
