#include "platform/ui/StatusBar.h"

#include <QCursor>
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
#include <cmath>

#include "platform/core/Log.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/DesktopAppearance.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SystemColors.h"

namespace platform {
namespace {

constexpr double kImageTitleGap = 4;
constexpr int kBarPadding = 6;
constexpr int kItemSpacing = 4;

double deviceScale() { return mainScreenScaleFactor().value_or(1.0); }

bool gPreferBarWindow = false;

}  // namespace

// The fallback bar: a frameless, always-on-top strip at the top right of the
// primary screen showing the visible items in a row, the first item rightmost.
class StatusBarWindow final : public QWidget {
 public:
  explicit StatusBarWindow(StatusBar& bar) : QWidget(nullptr), bar_(bar) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle("Status bar");
  }

  // Item rectangles in window coordinates, in drawing order.
  std::vector<std::pair<StatusItem*, QRectF>> layoutItems() const {
    std::vector<std::pair<StatusItem*, QRectF>> out;
    double x = width() - kBarPadding;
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
    double total = 0;
    int count = 0;
    for (const auto& item : bar_.items()) {
      if (!item->isVisible()) continue;
      total += item->effectiveLength();
      ++count;
    }
    if (count == 0) {
      hide();
      return;
    }
    int w = static_cast<int>(std::ceil(total)) + 2 * kBarPadding + (count - 1) * kItemSpacing;
    int h = static_cast<int>(bar_.thickness());
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen ? screen->availableGeometry() : QRect(0, 0, w, h);
    setGeometry(area.right() + 1 - w, area.top(), w, h);
    if (!isVisible()) show();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    bool dark = isDarkAppearanceName(applicationAppearance());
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

 private:
  StatusBar& bar_;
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
    double lh = textMeasurer().metrics(font_).lineHeight();
    context.drawText(title_, Rect::make(x, b.midY() - lh / 2, titleWidth + 1, lh), font_, text);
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
}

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
  if (tray_) {
    tray_->setIcon(QIcon(QPixmap::fromImage(image_)));
    if (!button_->title().empty()) tray_->setToolTip(QString::fromStdString(button_->title()));
  }
  StatusBar::system().itemChanged(this);
}

std::optional<Rect> StatusItem::screenRect() const {
  StatusBar& bar = StatusBar::system();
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
  if (StatusBar::system().mode() != StatusBar::Mode::Tray || tray_) return;
  tray_ = std::make_unique<QSystemTrayIcon>();
  if (menu_) tray_->setContextMenu(menu_->qmenu());
  std::weak_ptr<bool> alive = alive_;
  QObject::connect(tray_.get(), &QSystemTrayIcon::activated, [this, alive](QSystemTrayIcon::ActivationReason reason) {
    if (alive.expired()) return;
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
      QPoint at = QCursor::pos();
      click({double(at.x()), double(at.y())});
    }
  });
  if (!image_.isNull()) tray_->setIcon(QIcon(QPixmap::fromImage(image_)));
}

void StatusItem::detachBackend() {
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
  if (!app || platformName == "offscreen" || platformName == "minimal") {
    mode_ = Mode::Offscreen;
    logInfo("platform/ui", "status bar: no display ({}); status items are rendered but not shown",
            platformName.isEmpty() ? std::string("no application") : platformName.toStdString());
    return;
  }
  followDesktopAppearance();
  if (!gPreferBarWindow && QSystemTrayIcon::isSystemTrayAvailable()) {
    mode_ = Mode::Tray;
    logInfo("platform/ui", "status bar: showing status items as system-tray icons");
  } else {
    mode_ = Mode::Window;
    logInfo("platform/ui", "status bar: {}; showing status items in a bar window at the top right",
            gPreferBarWindow ? "the bar window was asked for" : "no system tray on this desktop");
    window_ = std::make_unique<StatusBarWindow>(*this);
  }
}

StatusBar::~StatusBar() = default;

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

void StatusBar::itemChanged(StatusItem* item) {
  bool listed = std::any_of(items_.begin(), items_.end(), [&](auto& i) { return i.get() == item; });
  if (!listed) return;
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
