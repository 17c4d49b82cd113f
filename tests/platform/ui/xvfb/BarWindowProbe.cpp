// Shows the bar window with one status item (a red view, a blue view and
// then grey up to the given width), then a maximised window, waits until
// the window manager has placed both, takes a screenshot and prints
// "bar=<x>,<y>,<w>,<h> strut=<top>,<start>,<end> maximised=<x>,<y>,<w>,<h>
// type=<the bar's first window type> normal-clients=<n>" (the maximised
// window with its frame; n the window manager's clients of the normal type).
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
#include <string>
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

xcb_atom_t atomOf(xcb_connection_t* c, const char* name) {
  auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

// A window's _NET_WM_WINDOW_TYPE as atom names, in their order.
std::vector<std::string> windowTypes(xcb_connection_t* c, xcb_window_t window) {
  std::vector<std::string> out;
  auto* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, atomOf(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 0, 16), nullptr);
  if (!reply) return out;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
  for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
    auto* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr);
    if (!name) continue;
    out.emplace_back(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name));
    std::free(name);
  }
  std::free(reply);
  return out;
}

// The windows the window manager lists as its clients (_NET_CLIENT_LIST).
std::vector<xcb_window_t> clientList(xcb_connection_t* c) {
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  auto* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, atomOf(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 256), nullptr);
  std::vector<xcb_window_t> out;
  if (reply) {
    const auto* w = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    out.assign(w, w + xcb_get_property_value_length(reply) / 4);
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
  // The bar's type, and how many of the window manager's clients are normal
  // windows (a type that starts with NORMAL, or none): the maximised one only.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  std::vector<std::string> types = c ? windowTypes(c, xcb_window_t(barWindow->winId())) : std::vector<std::string>{};
  int normal = 0;
  for (xcb_window_t client : c ? clientList(c) : std::vector<xcb_window_t>{}) {
    auto t = windowTypes(c, client);
    normal += t.empty() || t.front() == "_NET_WM_WINDOW_TYPE_NORMAL";
  }
  std::printf("bar=%d,%d,%d,%d strut=%u,%u,%u maximised=%d,%d,%d,%d type=%s normal-clients=%d\n", b.x(), b.y(),
              b.width(), b.height(), strut[2], strut[8], strut[9], m.x(), m.y(), m.width(), m.height(),
              types.empty() ? "none" : types.front().c_str(), normal);
  std::fflush(stdout);
  return 0;
}
