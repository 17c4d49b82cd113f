#include "platform/ui/StatusBar.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/DesktopAppearance.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusNotifierItem.h"
#include "platform/ui/SystemColors.h"

namespace platform {
namespace {

constexpr double kImageTitleGap = 4;
constexpr int kBarPadding = 6;
constexpr int kItemSpacing = 4;

double deviceScale() { return mainScreenScaleFactor().value_or(1.0); }

bool gPreferBarWindow = false;

bool isDark() { return isDarkAppearanceName(applicationAppearance()); }

std::string joined(const std::vector<std::string>& texts, const char* separator) {
  std::string out;
  for (const auto& text : texts) {
    if (text.empty()) continue;
    if (!out.empty()) out += separator;
    out += text;
  }
  return out;
}

// Sets a 32-bit cardinal list property on an X window.
void setCardinals(xcb_connection_t* connection, xcb_window_t window, const char* name,
                  const std::vector<uint32_t>& values) {
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  if (!atom) return;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom->atom, XCB_ATOM_CARDINAL, 32,
                      static_cast<uint32_t>(values.size()), values.data());
  std::free(atom);
}

// The text colour an XEmbed tray asks its icons to use: the foreground of
// _NET_SYSTEM_TRAY_COLORS on the owner of the screen's tray selection,
// absent when the tray sets none.
std::optional<QColor> trayTextColor() {
  if (QGuiApplication::platformName() != "xcb") return std::nullopt;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return std::nullopt;
  auto atom = [&](const std::string& name) -> xcb_atom_t {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.c_str()), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
  };
  // The screen DISPLAY names (":0.1" is screen 1), the first by default.
  const QByteArray display = qgetenv("DISPLAY");
  const int dot = display.lastIndexOf('.'), colon = display.lastIndexOf(':');
  const int screen = dot > colon && colon >= 0 ? display.mid(dot + 1).toInt() : 0;
  const xcb_atom_t selection = atom(fmt::format("_NET_SYSTEM_TRAY_S{}", screen));
  const xcb_atom_t colors = atom("_NET_SYSTEM_TRAY_COLORS");
  if (selection == XCB_ATOM_NONE || colors == XCB_ATOM_NONE) return std::nullopt;
  auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  if (!owner) return std::nullopt;
  const xcb_window_t tray = owner->owner;
  std::free(owner);
  if (tray == XCB_WINDOW_NONE) return std::nullopt;
  auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, tray, colors, XCB_ATOM_CARDINAL, 0, 12), nullptr);
  if (!reply) return std::nullopt;
  std::optional<QColor> text;
  if (reply->format == 32 && xcb_get_property_value_length(reply) >= 12) {
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    // 16 bits a channel: foreground, error, warning, success.
    text = QColor::fromRgba64(quint16(v[0]), quint16(v[1]), quint16(v[2]));
  }
  std::free(reply);
  return text;
}

}  // namespace

// The fallback bar: a dock window at the top right of the primary screen's
// free area showing the visible items in a row, the first item rightmost. It
// reserves its strip of the top edge (EWMH struts), so that maximised
// windows begin below it and window managers place no title bar under it.
// It never extends past its screen: a row wider than the screen is cut at
// its right end.
class StatusBarWindow final : public QWidget {
 public:
  explicit StatusBarWindow(StatusBar& bar) : QWidget(nullptr), bar_(bar) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle("Status bar");
  }

  double rowWidth() const {
    double total = 0;
    int count = 0;
    for (const auto& item : bar_.items()) {
      if (!item->isVisible()) continue;
      total += item->effectiveLength();
      ++count;
    }
    return count == 0 ? 0 : std::ceil(total) + (count - 1) * kItemSpacing;
  }

  // Item rectangles in window coordinates, in drawing order. When the row is
  // wider than the window its left end stays in view.
  std::vector<std::pair<StatusItem*, QRectF>> layoutItems() const {
    std::vector<std::pair<StatusItem*, QRectF>> out;
    double overflow = std::max(0.0, rowWidth() + 2 * kBarPadding - width());
    double x = width() - kBarPadding + overflow;
    for (const auto& item : bar_.items()) {
      if (!item->isVisible()) continue;
      double w = item->effectiveLength();
      x -= w;
      out.emplace_back(item.get(), QRectF(x, 0, w, bar_.thickness()));
      x -= kItemSpacing;
    }
    return out;
  }

  void relayout() {
    double row = rowWidth();
    if (row <= 0) {
      hide();
      return;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    // The free area as it was before this bar reserved its own strip.
    if (!freeArea_ || (screen && screen->geometry() != screenGeometry_)) {
      screenGeometry_ = screen ? screen->geometry() : QRect();
      QRect area = screen ? screen->availableGeometry() : QRect(0, 0, int(row) + 2 * kBarPadding, 22);
      freeArea_ = Rect::make(area.x(), area.y(), area.width(), area.height());
    }
    Rect frame = StatusBar::barWindowFrame(*freeArea_, row + 2 * kBarPadding, bar_.thickness());
    QRect geometry(int(frame.minX()), int(frame.minY()), int(frame.width()), int(frame.height()));
    if (geometry != this->geometry()) setGeometry(geometry);
    if (!testAttribute(Qt::WA_X11NetWmWindowTypeDock)) {
      // A dock, so that window managers keep it out of task lists, pagers
      // and window switching. Qt applies the type only to a window that
      // exists (asked before, the window is mapped as a normal one), and the
      // window is made here, at its place: one made at the origin and moved
      // before it is mapped is placed by a reparenting window manager where
      // it belongs while Qt goes on taking it for being at the origin.
      winId();
      setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    }
    reserveEdge(geometry, screen);
    if (!isVisible()) show();
    update();
  }

 private:
  // The strip from the top of the screen to the bar's bottom, as wide as the bar.
  void reserveEdge(const QRect& geometry, QScreen* screen) {
    if (QGuiApplication::platformName() != "xcb" || geometry == reserved_) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    reserved_ = geometry;
    double ratio = devicePixelRatioF();
    QRect root = screen ? screen->virtualGeometry() : geometry;
    auto px = [&](double v) { return static_cast<uint32_t>(std::max(0.0, std::lround(v * ratio) * 1.0)); };
    uint32_t top = px(geometry.bottom() + 1 - root.top());
    uint32_t startX = px(geometry.left() - root.left());
    uint32_t endX = px(geometry.right() + 1 - root.left()) - 1;
    xcb_connection_t* connection = x11->connection();
    auto window = static_cast<xcb_window_t>(winId());
    setCardinals(connection, window, "_NET_WM_STRUT_PARTIAL", {0, 0, top, 0, 0, 0, 0, 0, startX, endX, 0, 0});
    setCardinals(connection, window, "_NET_WM_STRUT", {0, 0, top, 0});
    xcb_flush(connection);
  }

  StatusBar& bar_;
  std::optional<Rect> freeArea_;
  QRect screenGeometry_;
  QRect reserved_;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    bool dark = isDark();
    p.fillRect(rect(), dark ? QColor(36, 36, 38, 235) : QColor(242, 242, 244, 235));
    for (auto& [item, r] : layoutItems()) {
      const QImage& image = item->renderedImage();
      if (!image.isNull()) p.drawImage(r.topLeft(), image);
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    for (auto& [item, r] : layoutItems()) {
      if (r.contains(event->position())) {
        QPointF below = mapToGlobal(QPointF(r.left(), height()));
        item->click({below.x(), below.y()});
        break;
      }
    }
    event->accept();
  }
};

StatusBarButton::StatusBarButton(StatusItem* item) : item_(item) {}

void StatusBarButton::setImage(ImageRef image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void StatusBarButton::setTitle(std::string title) {
  title_ = std::move(title);
  setNeedsDisplay();
}

void StatusBarButton::setFont(Font font) {
  font_ = std::move(font);
  setNeedsDisplay();
}

void StatusBarButton::setImagePosition(ImagePosition position) {
  imagePosition_ = position;
  setNeedsDisplay();
}

void StatusBarButton::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

double StatusBarButton::contentWidth() const {
  double w = 0;
  bool showImage = image_ && imagePosition_ != ImagePosition::NoImage;
  bool showTitle = !title_.empty() && imagePosition_ != ImagePosition::ImageOnly;
  if (showImage) w += image_->width();
  if (showTitle) w += textMeasurer().lineSize(title_, font_).width;
  if (showImage && showTitle) w += kImageTitleGap;
  return w;
}

void StatusBarButton::draw(GraphicsContext& context, const Rect&) {
  Rect b = bounds();
  if (highlighted_) context.fillRect(b, Color::system("selectedContentBackgroundColor").withAlpha(0.3));
  // Template images and titles take the bar's text colour.
  Color text = Color::system("textColor");
  bool showImage = image_ && imagePosition_ != ImagePosition::NoImage;
  bool showTitle = !title_.empty() && imagePosition_ != ImagePosition::ImageOnly;
  double titleWidth = showTitle ? textMeasurer().lineSize(title_, font_).width : 0;
  double total = contentWidth();
  double x = b.midX() - total / 2;
  bool imageFirst = imagePosition_ != ImagePosition::ImageRight;
  auto drawImage = [&] {
    double h = std::min(image_->height(), b.height());
    double w = image_->height() > 0 ? image_->width() * h / image_->height() : image_->width();
    context.drawImage(*image_, Rect::make(x, b.midY() - h / 2, w, h), text);
    x += image_->width() + (showTitle ? kImageTitleGap : 0);
  };
  auto drawTitle = [&] {
    drawVerticallyCentered(title_, context, Rect::make(x, b.minY(), titleWidth + 1, b.height()),
                           TextAttributes{font_, text, {TextAlignment::Left}});
    x += titleWidth + (showImage ? kImageTitleGap : 0);
  };
  if (imageFirst) {
    if (showImage) drawImage();
    if (showTitle) drawTitle();
  } else {
    if (showTitle) drawTitle();
    if (showImage) drawImage();
  }
}

void StatusBarButton::hostedContentChanged() { item_->contentChanged(); }

StatusItem::StatusItem(double length) : length_(length), button_(new StatusBarButton(this)) {
  // The picture follows light and dark even when none of its layers changed.
  appearanceObserver_ = addApplicationAppearanceObserver([this] { contentChanged(); });
}

StatusItem::~StatusItem() {
  *alive_ = false;
  removeApplicationAppearanceObserver(appearanceObserver_);
  detachBackend();
  delete button_;
}

void StatusItem::setLength(double length) {
  length_ = std::isfinite(length) ? length : variableLength;
  contentChanged();
}

double StatusItem::effectiveLength() const {
  if (length_ >= 0) return length_;
  double thickness = StatusBar::system().thickness();
  if (length_ == squareLength) return thickness;
  double w = button_->contentWidth();
  for (View* v : button_->subviews()) {
    if (!v->isHiddenView()) w = std::max(w, v->frame().maxX());
  }
  return std::ceil(w);
}

void StatusItem::setVisible(bool visible) {
  visible_ = visible;
  visibilityObservers_.notify(visible);
  StatusBar::system().itemChanged(this);
}

int StatusItem::addVisibilityObserver(std::function<void(bool)> fn) { return visibilityObservers_.add(std::move(fn)); }

void StatusItem::removeVisibilityObserver(int id) { visibilityObservers_.remove(id); }

void StatusItem::setMenu(std::shared_ptr<Menu> menu) {
  menu_ = std::move(menu);
  if (tray_) tray_->setContextMenu(menu_ ? menu_->qmenu() : nullptr);
  if (notifier_) notifier_->setMenu(menu_);
}

void StatusItem::setTexts(std::vector<std::string> texts, std::string guide) {
  if (texts == texts_ && guide == guide_) return;
  texts_ = std::move(texts);
  guide_ = std::move(guide);
  sendToPanel();
}

void StatusItem::setReadings(std::vector<IconReading> readings) {
  if (readings == readings_) return;
  readings_ = std::move(readings);
  sendToPanel();
}

std::string StatusItem::label() const { return joined(texts_, " "); }

void StatusItem::contentChanged() {
  if (renderScheduled_) return;
  if (!QCoreApplication::instance()) {
    renderNow();
    return;
  }
  renderScheduled_ = true;
  std::weak_ptr<bool> alive = alive_;
  QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
    if (alive.expired()) return;
    renderScheduled_ = false;
    renderNow();
  });
}

void StatusItem::renderNow() {
  renderScheduled_ = false;
  double thickness = StatusBar::system().thickness();
  double length = std::max(1.0, effectiveLength());
  Rect frame = Rect::make(0, 0, length, thickness);
  if (button_->frame() != frame) button_->setFrame(frame);
  QImage image = button_->renderToImage(deviceScale());
  if (!image_.isNull() && image == image_ && image.devicePixelRatio() == image_.devicePixelRatio()) return;
  image_ = std::move(image);
  sendToPanel();
  StatusBar::system().itemChanged(this);
}

const QImage& StatusItem::legibleIconOfSize(int side, const IconColors& colors) {
  if (iconReadings_ != readings_ || iconColors_ != colors) {
    iconReadings_ = readings_;
    iconColors_ = colors;
    icons_.clear();
  }
  for (const auto& [size, icon] : icons_) {
    if (size == side) return icon;
  }
  icons_.emplace_back(side, legibleIcon(readings_, side, colors));
  return icons_.back().second;
}

void StatusItem::sendToPanel() {
  const IconColors colors = iconColors(isDark(), trayText_);
  std::string tip = texts_.empty() ? button_->title() : joined(texts_, "\n");
  if (tray_) {
    // The tray's slot is square: the readings drawn for its size stay
    // legible where the whole row would be scaled down to a smear.
    QImage icon = image_;
    if (!readings_.empty()) {
      QRect slot = tray_->geometry();
      double points = slot.isEmpty() ? StatusBar::system().thickness() : std::min(slot.width(), slot.height());
      icon = legibleIconOfSize(std::max(16, int(std::lround(points * deviceScale()))), colors);
    }
    if (!icon.isNull() && (icon != trayIcon_ || icon.devicePixelRatio() != trayIcon_.devicePixelRatio())) {
      trayIcon_ = icon;
      tray_->setIcon(QIcon(QPixmap::fromImage(trayIcon_)));
    }
    if (!tip.empty() && tray_->toolTip() != QString::fromStdString(tip)) tray_->setToolTip(QString::fromStdString(tip));
  }
  if (notifier_) {
    // The row at its own width first; hosts that take a square only find
    // square icons drawn for their size after it. Hosts that draw a named
    // icon get the squares as files (the row where there are none).
    std::vector<QImage> pictures;
    std::vector<QImage> squares;
    if (!image_.isNull()) pictures.push_back(image_);
    if (!readings_.empty()) {
      for (int side : StatusNotifierItem::namedIconSizes) squares.push_back(legibleIconOfSize(side, colors));
    }
    pictures.insert(pictures.end(), squares.begin(), squares.end());
    if (squares.empty() && !image_.isNull()) squares.push_back(image_);
    notifier_->setPictures(pictures, squares);
    notifier_->setLabel(QString::fromStdString(label()), QString::fromStdString(guide_));
    notifier_->setToolTip(QCoreApplication::applicationName(), QString::fromStdString(tip));
  }
}

std::optional<Rect> StatusItem::screenRect() const {
  StatusBar& bar = StatusBar::system();
  if (notifier_) return std::nullopt;  // the panel does not tell
  if (tray_) {
    QRect g = tray_->geometry();
    if (g.isEmpty()) return std::nullopt;
    return Rect::make(g.x(), g.y(), g.width(), g.height());
  }
  if (bar.window_ && bar.window_->isVisible()) {
    for (auto& [item, r] : bar.window_->layoutItems()) {
      if (item == this) {
        QPointF tl = bar.window_->mapToGlobal(r.topLeft());
        return Rect::make(tl.x(), tl.y(), r.width(), r.height());
      }
    }
  }
  return std::nullopt;
}

void StatusItem::click(Point at) {
  if (menu_) {
    menu_->popUp(at);
  } else if (button_->action) {
    button_->action();
  }
}

void StatusItem::attachBackend() {
  StatusBar::Mode mode = StatusBar::system().mode();
  std::weak_ptr<bool> alive = alive_;
  if (mode == StatusBar::Mode::Notifier && !notifier_) {
    QString name = QCoreApplication::applicationName();
    notifier_ = std::make_unique<StatusNotifierItem>(QDBusConnection::sessionBus(), name, name);
    notifier_->setMenu(menu_);
    notifier_->setActive(visible_);
    notifier_->onActivate = [this, alive](int x, int y) {
      if (!alive.expired()) click({double(x), double(y)});
    };
    notifier_->onContextMenu = [this, alive](int x, int y) {
      if (!alive.expired() && menu_) menu_->popUp({double(x), double(y)});
    };
    sendToPanel();
    return;
  }
  if (mode != StatusBar::Mode::Tray || tray_) return;
  tray_ = std::make_unique<QSystemTrayIcon>();
  readTrayColors();
  if (menu_) tray_->setContextMenu(menu_->qmenu());
  QObject::connect(tray_.get(), &QSystemTrayIcon::activated, [this, alive](QSystemTrayIcon::ActivationReason reason) {
    if (alive.expired()) return;
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
      QPoint at = QCursor::pos();
      click({double(at.x()), double(at.y())});
    }
  });
  if (!image_.isNull()) sendToPanel();
}

void StatusItem::readTrayColors() {
  trayText_ = trayTextColor();
  // The row is drawn for the tray's panel: light text on a dark panel,
  // dark text on a light one, whatever the program's own appearance.
  if (trayText_) {
    button_->setAppearance(trayText_->lightness() >= 128 ? AppearanceName::dark : AppearanceName::light);
    logInfo("platform/ui", "status bar: the tray draws its text in {}", trayText_->name().toStdString());
  }
}

void StatusItem::detachBackend() {
  if (trayText_) button_->setAppearance(std::nullopt);
  trayText_.reset();
  notifier_.reset();
  if (tray_) {
    tray_->hide();
    tray_->setContextMenu(nullptr);
    tray_.reset();
  }
}

StatusBar& StatusBar::system() {
  static StatusBar* bar = new StatusBar();  // lives for the whole process
  return *bar;
}

void StatusBar::preferBarWindow() { gPreferBarWindow = true; }

StatusBar::StatusBar() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  QString platformName = app ? QGuiApplication::platformName() : QString();
  const bool display = app && platformName != "offscreen" && platformName != "minimal";
  // The panel's watcher is asked for only on a session bus that exists (no
  // bus is started for the question).
  const bool bus = app && !gPreferBarWindow && qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
  if (bus && StatusNotifierItem::watcherPresent(QDBusConnection::sessionBus())) {
    mode_ = Mode::Notifier;
    if (display) followDesktopAppearance();
    logInfo("platform/ui", "status bar: showing status items as status notifier items of the panel");
    return;
  }
  if (!display) {
    mode_ = Mode::Offscreen;
    logInfo("platform/ui", "status bar: no display ({}); status items are rendered but not shown",
            platformName.isEmpty() ? std::string("no application") : platformName.toStdString());
    return;
  }
  followDesktopAppearance();
  if (!gPreferBarWindow && QSystemTrayIcon::isSystemTrayAvailable()) {
    mode_ = Mode::Tray;
    logInfo("platform/ui", "status bar: showing status items as icons of the system tray");
  } else {
    mode_ = Mode::Window;
    logInfo("platform/ui", "status bar: {}; showing status items in a bar window at the top right",
            gPreferBarWindow ? "the bar window was asked for" : "no system tray on this desktop");
    window_ = std::make_unique<StatusBarWindow>(*this);
  }
  // A panel that starts after the program (at login, say) takes the items
  // over when its watcher appears.
  if (bus) {
    panelWatcher_ = std::make_unique<QDBusServiceWatcher>(
        StatusNotifierItem::watcherService, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(panelWatcher_.get(), &QDBusServiceWatcher::serviceRegistered, [this] { useNotifierItems(); });
  }
}

StatusBar::~StatusBar() = default;

void StatusBar::useNotifierItems() {
  if (mode_ == Mode::Notifier) return;
  logInfo("platform/ui", "status bar: the panel's watcher appeared; showing status items as status notifier items");
  for (const auto& item : items_) item->detachBackend();
  mode_ = Mode::Notifier;
  window_.reset();
  for (const auto& item : items_) {
    item->attachBackend();
    item->contentChanged();
  }
  panelWatcher_.reset();
}

StatusItemRef StatusBar::statusItem(double length) {
  StatusItemRef item(new StatusItem(length));
  items_.push_back(item);
  item->attachBackend();
  item->contentChanged();
  return item;
}

void StatusBar::removeStatusItem(const StatusItemRef& item) {
  if (!item) return;
  auto it = std::find(items_.begin(), items_.end(), item);
  item->detachBackend();
  if (it != items_.end()) items_.erase(it);
  if (window_) window_->relayout();
}

QWidget* StatusBar::barWindow() const { return window_.get(); }

Rect StatusBar::barWindowFrame(const Rect& area, double rowWidth, double thickness) {
  double width = std::ceil(std::max(1.0, std::min(rowWidth, area.width())));
  return Rect::make(area.maxX() - width, area.minY(), width, thickness);
}

void StatusBar::itemChanged(StatusItem* item) {
  bool listed = std::any_of(items_.begin(), items_.end(), [&](auto& i) { return i.get() == item; });
  if (!listed) return;
  if (item->notifier_) item->notifier_->setActive(item->isVisible());
  if (item->tray_) {
    if (item->isVisible() && !item->image_.isNull()) {
      item->tray_->show();
    } else if (!item->isVisible()) {
      item->tray_->hide();
    }
  }
  if (window_) window_->relayout();
}

}  // namespace platform
