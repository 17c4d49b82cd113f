// Shows the bar window with one status item (a red view, a blue view and
// then grey up to the given width), then a maximised window, waits until
// the window manager has placed both, takes a screenshot and prints
// "bar=<x>,<y>,<w>,<h> strut=<top>,<start>,<end> maximised=<x>,<y>,<w>,<h>"
// (the maximised window with its frame).
//   bar_window_probe SCREENSHOT.png ROW_WIDTH

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ui/GraphicsContext.h"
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

// The window's _NET_WM_STRUT_PARTIAL as the X server holds it (empty when unset).
std::vector<uint32_t> strutOf(QWidget* window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return {};
  xcb_connection_t* c = x11->connection();
  const char* name = "_NET_WM_STRUT_PARTIAL";
  auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  if (!atom) return {};
  auto* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()), atom->atom, XCB_ATOM_CARDINAL, 0, 12),
      nullptr);
  std::free(atom);
  std::vector<uint32_t> out;
  if (reply) {
    auto* values = static_cast<uint32_t*>(xcb_get_property_value(reply));
    out.assign(values, values + xcb_get_property_value_length(reply) / 4);
    std::free(reply);
  }
  return out;
}

// The top of the root window's _NET_WORKAREA (the area the window manager
// leaves to other windows), or -1 while it has none.
int workAreaTop() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return -1;
  xcb_connection_t* c = x11->connection();
  const char* name = "_NET_WORKAREA";
  auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  if (!atom) return -1;
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
  std::free(atom);
  int top = -1;
  if (reply) {
    if (xcb_get_property_value_length(reply) >= 16) top = int(static_cast<uint32_t*>(xcb_get_property_value(reply))[1]);
    std::free(reply);
  }
  return top;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SCREENSHOT.png ROW_WIDTH\n", argv[0]);
    return 2;
  }
  const double rowWidth = std::atof(argv[2]);
  QApplication app(argc, argv);
  platform::StatusBar::preferBarWindow();
  platform::StatusBar& bar = platform::StatusBar::system();
  if (bar.mode() != platform::StatusBar::Mode::Window) {
    std::fprintf(stderr, "no bar window\n");
    return 3;
  }
  platform::StatusItemRef item = bar.statusItem();
  item->button()->addSubview(new Swatch(platform::Rect::make(0, 0, 40, 22), platform::Color::rgba(1, 0, 0)));
  item->button()->addSubview(new Swatch(platform::Rect::make(40, 0, 40, 22), platform::Color::rgba(0, 0, 1)));
  item->button()->addSubview(
      new Swatch(platform::Rect::make(80, 0, rowWidth - 80, 22), platform::Color::rgba(0.5, 0.5, 0.5)));

  QWidget* barWindow = bar.barWindow();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 15000 && !(barWindow->isVisible() && item->screenRect())) pump(100);
  // On a busy machine the window manager takes the bar's strut in later
  // than the bar shows: wait until the work area leaves the bar free.
  t.restart();
  while (t.elapsed() < 15000 && workAreaTop() <= barWindow->geometry().bottom()) pump(100);
  pump(500);

  QWidget other;
  other.setWindowTitle("Maximised");
  other.setStyleSheet("background: #20a020;");
  other.showMaximized();
  t.restart();
  // Until the window manager has framed and maximised it.
  while (t.elapsed() < 15000 && !(other.isVisible() && other.frameGeometry() != other.geometry() &&
                                  other.frameGeometry().top() >= workAreaTop()))
    pump(100);
  // Both painted: the screenshot is taken once the maximised window shows its
  // green and the screen has stopped changing.
  QImage shot = testing_support::settledScreen([](const QImage& screen) { return screen.rect(); },
                                               [&](const QImage& screen) {
                                                 const QColor c = screen.pixelColor(other.geometry().center());
                                                 return c.green() > 140 && c.red() < 60 && c.blue() < 60;
                                               });
  if (!shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 4;
  }
  QRect b = barWindow->geometry();
  QRect m = other.frameGeometry();
  std::vector<uint32_t> strut = strutOf(barWindow);
  if (strut.size() != 12) strut.assign(12, 0);
  std::printf("bar=%d,%d,%d,%d strut=%u,%u,%u maximised=%d,%d,%d,%d\n", b.x(), b.y(), b.width(), b.height(), strut[2],
              strut[8], strut[9], m.x(), m.y(), m.width(), m.height());
  std::fflush(stdout);
  return 0;
}
