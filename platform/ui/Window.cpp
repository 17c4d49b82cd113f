/*
 * Runs top-level windows on Qt widgets, the controllers that fill them, and a table of scene
 * builders that makes those controllers. A window keeps one content view filling it, and turns its
 * style mask, level and hidden buttons into Qt window flags, size limits and, where it draws its
 * own title bar, buttons over the content. Its place goes through placeFrame when it is restored,
 * centred or first shown, and later changes are saved under the autosave name after a short delay.
 * The windows share one registry, which supplies their key equivalents and lets them find floating
 * windows. Scenes must be registered before they are instantiated.
 */
#include "platform/ui/Window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <map>
#include <set>

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/HostingView.h"
#include "platform/ui/Screen.h"

namespace platform {

// The close, miniaturize and zoom buttons a window without a frame draws at
// its top left, over its content.
class TitlebarButtons : public QWidget {
 public:
  static constexpr int kDiameter = 12;
  static constexpr int kSpacing = 8;
  static constexpr int kMargin = 8;

  explicit TitlebarButtons(Window* window) : QWidget(window), window_(window) {
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
  }

  // The visible buttons from left to right. place, paintEvent and mouseReleaseEvent all work from
  // this list, so a hidden button leaves no gap and an index means the same button in each of
  // them.
  std::vector<Window::ButtonKind> shown() const {
    std::vector<Window::ButtonKind> kinds;
    for (auto kind : {Window::ButtonKind::Close, Window::ButtonKind::Miniaturize, Window::ButtonKind::Zoom}) {
      if (!window_->isStandardButtonHidden(kind)) kinds.push_back(kind);
    }
    return kinds;
  }
  // Must run again whenever the style, the hidden buttons or the content view change. Three
  // buttons take 3 * 12 + 2 * 8 = 52 pixels, two take 32, and none gives width 0 and a hidden
  // widget.
  void place() {
    int n = int(shown().size());
    setGeometry(kMargin, kMargin, n ? n * kDiameter + (n - 1) * kSpacing : 0, kDiameter);
    setVisible(n > 0 && window_->drawsOwnTitlebar());
    raise();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shades follow the content view's appearance, not the application's, because the buttons
    // are drawn over that content.
    bool dark = isDarkAppearanceName(window_->contentView() ? window_->contentView()->effectiveAppearance() : "");
    QColor fill = dark ? QColor(255, 255, 255, 70) : QColor(0, 0, 0, 55);
    QColor glyph = dark ? QColor(255, 255, 255, 230) : QColor(0, 0, 0, 200);
    int x = 0;
    for (auto kind : shown()) {
      QRectF r(x + 0.5, 0.5, kDiameter - 1, kDiameter - 1);
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawEllipse(r);
      if (hover_) {
        QPen pen(glyph, 1.2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        QPointF c = r.center();
        double d = 2.6;
        if (kind == Window::ButtonKind::Close) {
          p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
          p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
        } else {
          p.drawLine(c + QPointF(-d - 0.6, 0), c + QPointF(d + 0.6, 0));
          if (kind == Window::ButtonKind::Zoom) p.drawLine(c + QPointF(0, -d - 0.6), c + QPointF(0, d + 0.6));
        }
      }
      x += kDiameter + kSpacing;
    }
  }
  void enterEvent(QEnterEvent*) override {
    hover_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hover_ = false;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Each button owns a step of 12 + 8 = 20 pixels, the gap to its right included: x = 45 gives
    // index 2, the third button shown.
    int index = int(event->position().x()) / (kDiameter + kSpacing);
    auto kinds = shown();
    if (index < 0 || index >= int(kinds.size())) return;
    switch (kinds[std::size_t(index)]) {
      case Window::ButtonKind::Close:
        window_->performClose();
        break;
      case Window::ButtonKind::Miniaturize:
        window_->showMinimized();
        break;
      case Window::ButtonKind::Zoom:
        // The zoom button can be shown on a window without the resizable style; a release on it
        // then changes nothing.
        if (window_->styleMask() & Window::Resizable) {
          window_->isMaximized() ? window_->showNormal() : window_->showMaximized();
        }
        break;
    }
  }

 private:
  Window* window_;
  bool hover_ = false;
};

// A view inside a parent widget belongs to that parent, which deletes its children; deleting it
// here too would pull it out of a window still showing it.
ViewController::~ViewController() {
  if (view_ && !view_->parent()) delete view_.data();
}

// Loads the view on first use. loadView is expected to call setView, and an empty view of 100 by
// 100 stands in when it did not. The view is stored before viewDidLoad runs, so that hook may call
// view() freely; a loadView that called it before setView would recurse without end.
View* ViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) setView(new View(Rect::make(0, 0, 100, 100)));
    awakeViewTree(*view_);
    viewDidLoad();
  }
  return view_.data();
}

// The replaced view is deleted unless a parent widget holds it. A view set before the first call
// of view() counts as loaded: loadView, the awake step and viewDidLoad are then skipped.
void ViewController::setView(View* view) {
  if (view_ == view) return;
  if (view_ && !view_->parent()) delete view_.data();
  view_ = view;
}

void ViewController::loadView() { setView(new View(Rect::make(0, 0, 100, 100))); }

namespace {

// Every window, and the key equivalents each of them installs.
struct Registry {
  std::vector<Window::KeyEquivalent> keys;
  std::set<Window*> windows;
};

// Built on first use, so it exists whenever the first window or key list needs it.
Registry& windowRegistry() {
  static Registry k;
  return k;
}

}  // namespace

Window::Window(const Rect& contentRect, unsigned styleMask) : QWidget(nullptr), styleMask_(styleMask) {
  buttons_ = new TitlebarButtons(this);
  applyFlags();
  resizeContent(static_cast<int>(contentRect.width()), static_cast<int>(contentRect.height()));
  move(static_cast<int>(contentRect.minX()), static_cast<int>(contentRect.minY()));
  setContentView(new View(Rect::make(0, 0, contentRect.width(), contentRect.height())));
  // The window paints its background in its appearance: what its content
  // does not cover matches the colours the content draws in.
  setAutoFillBackground(true);
  appearanceChanged();
  appearanceObservation_ = addApplicationAppearanceObserver([this] { appearanceChanged(); });
  auto* close = new QShortcut(QKeySequence::Close, this);
  close->setContext(Qt::WindowShortcut);
  // The style is checked when the keys are pressed, so a later setStyleMask takes effect without
  // touching the shortcut.
  QObject::connect(close, &QShortcut::activated, this, [this] {
    if (styleMask_ & Closable) performClose();
  });
  windowRegistry().windows.insert(this);
  installKeyEquivalents();
}

// The content view is a child widget: it goes with the window, also when a
// controller made it (the controller only deletes a view without a parent).
Window::~Window() {
  windowRegistry().windows.erase(this);
  removeApplicationAppearanceObserver(appearanceObservation_);
  // The delayed save is tied to this object and will not fire once it is gone, so a pending one is
  // written now, while the widget still knows its place and size.
  if (saveScheduled_) saveFrameUsingName(autosaveName_);
}

// Replaces the whole list, for the windows that exist now and, through the registry, for those
// constructed later.
void Window::setApplicationKeyEquivalents(std::vector<KeyEquivalent> keys) {
  windowRegistry().keys = std::move(keys);
  for (Window* window : windowRegistry().windows) window->installKeyEquivalents();
}

// Can be called repeatedly. The old shortcuts go first, since Qt treats two shortcuts with the
// same keys in one window as ambiguous and activates neither. Each connection holds its own copy
// of the action, and the timer hangs on the application, so an action already triggered still runs
// if the window or the list is gone by then.
void Window::installKeyEquivalents() {
  for (QObject* shortcut : keyShortcuts_) delete shortcut;
  keyShortcuts_.clear();
  for (const KeyEquivalent& key : windowRegistry().keys) {
    auto* shortcut = new QShortcut(QKeySequence(QString::fromStdString(key.keys)), this);
    shortcut->setContext(Qt::WindowShortcut);
    // The action may close or delete this window: it runs from the loop.
    QObject::connect(shortcut, &QShortcut::activated, this,
                     [action = key.action] { QTimer::singleShot(0, qApp, [action] { action(); }); });
    keyShortcuts_.push_back(shortcut);
  }
}

// The content view's appearance takes precedence over the application's, as the content may have
// one of its own.
void Window::appearanceChanged() {
  const std::string appearance = content_ ? content_->effectiveAppearance() : applicationAppearance();
  setPalette(HostingView::paletteFor(appearance));
  update();
}

void Window::keyPressEvent(QKeyEvent* event) {
  // The keypad's Enter arrives with the keypad modifier, which is masked out so that it counts as
  // plain; Shift+Return does not, and goes on to the base class.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && event->key() == Qt::Key_Escape && closesOnEscape) {
    performClose();
    return;
  }
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && defaultAction) {
    // Runs a copy, so the action may replace defaultAction while it is running; no member is
    // touched after the call.
    auto action = defaultAction;
    action();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Borderless is compared as a whole mask, not tested as a bit. Of the other styles, only a
// full-size content view under a transparent title bar leaves the buttons to TitlebarButtons.
bool Window::drawsOwnTitlebar() const {
  return styleMask_ != Borderless && (styleMask_ & FullSizeContentView) && titlebarTransparent_;
}

void Window::applyFlags() {
  Qt::WindowFlags flags = Qt::Window;
  if (styleMask_ == Borderless || drawsOwnTitlebar()) {
    flags |= Qt::FramelessWindowHint;
  } else {
    // With the customize hint Qt shows only the buttons named. A mask of Closable alone, with
    // nothing hidden, gives a title and a close button, but no minimize or maximize button.
    bool customButtons = !(styleMask_ & Closable) || !(styleMask_ & Miniaturizable) || hiddenButtons_[0] ||
                         hiddenButtons_[1] || hiddenButtons_[2];
    if (customButtons) {
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
      if ((styleMask_ & Closable) && !hiddenButtons_[0]) flags |= Qt::WindowCloseButtonHint;
      if ((styleMask_ & Miniaturizable) && !hiddenButtons_[1]) flags |= Qt::WindowMinimizeButtonHint;
      if ((styleMask_ & Resizable) && !hiddenButtons_[2]) flags |= Qt::WindowMaximizeButtonHint;
    }
  }
  if (level_ != Level::Normal) flags |= Qt::WindowStaysOnTopHint;
  bool wasVisible = isVisible();
  // Qt hides a window whose flags are set, so they are set only when they differ, and a window
  // that was visible is shown again.
  if (flags != windowFlags()) setWindowFlags(flags);
  if (wasVisible && !isVisible()) show();
  applySizeLimits();
  if (buttons_) buttons_->place();
}

// minSize_ measures the window with its title bar and contentMinSize_ without it, while Qt's
// minimum applies to the content. With a title bar of 28, a minimum height of 240 and a content
// minimum of 200, the limit is max(200, 212) = 212. The larger demand wins for each dimension.
void Window::applySizeLimits() {
  if (styleMask_ & Resizable) {
    double titlebar = drawsOwnTitlebar() ? 0 : titlebarHeight();
    int minW = int(std::ceil(std::max(contentMinSize_.width, minSize_.width)));
    int minH = int(std::ceil(std::max(contentMinSize_.height, minSize_.height - titlebar)));
    setMinimumSize(std::max(0, minW), std::max(0, minH));
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    // Without the resizable style only the program changes the size.
    setMinimumSize(size());
    setMaximumSize(size());
  }
}

// Qt clamps resize to the size limits, and a window without the resizable style has both limits at
// its current size. They are lifted first, or the resize would do nothing, and then set again
// around the new size.
void Window::resizeContent(int width, int height) {
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  resize(width, height);
  applySizeLimits();
}

void Window::setStyleMask(unsigned mask) {
  styleMask_ = mask;
  applyFlags();
}

void Window::setTitlebarAppearsTransparent(bool transparent) {
  titlebarTransparent_ = transparent;
  applyFlags();
}

// The title stays in title_ while hidden, so making it visible brings back the latest text, even
// one set in the meantime.
void Window::setTitleVisibility(TitleVisibility visibility) {
  titleVisibility_ = visibility;
  setWindowTitle(visibility == TitleVisibility::Hidden ? QString() : QString::fromStdString(title_));
}

bool Window::isStandardButtonHidden(ButtonKind kind) const {
  switch (kind) {
    case ButtonKind::Close:
      return hiddenButtons_[0] || !(styleMask_ & Closable);
    case ButtonKind::Miniaturize:
      return hiddenButtons_[1] || !(styleMask_ & Miniaturizable);
    case ButtonKind::Zoom:
      return hiddenButtons_[2];
  }
  return true;
}

// The enumerators' values index the array, and applyFlags reads 0, 1 and 2 as close, miniaturize
// and zoom, so their order must not change.
void Window::setStandardButtonHidden(ButtonKind kind, bool hidden) {
  hiddenButtons_[static_cast<int>(kind)] = hidden;
  applyFlags();
}

void Window::setContentMinSize(Size size) {
  contentMinSize_ = size;
  applySizeLimits();
}

void Window::setMinSize(Size size) {
  minSize_ = size;
  applySizeLimits();
}

void Window::layoutIfNeeded() {
  if (content_) content_->layoutSubtreeIfNeeded();
}

namespace {
// The prefix is part of the stored key: with another one, frames saved earlier would no longer be
// found.
std::string autosaveKey(const std::string& name) { return "NSWindow Frame " + name; }
}  // namespace

// False means only that the name was empty. With no saved frame, or an unreadable one, the name is
// still taken, the window stays where it is, and later changes are saved under that name.
bool Window::setFrameAutosaveName(const std::string& name) {
  if (name.empty()) return false;
  autosaveName_ = name;
  auto text = UserDefaults::standard()->stringValue(autosaveKey(name));
  if (!text) return true;
  double x = 0, y = 0, w = 0, h = 0;
  char extra = 0;
  // The last conversion catches trailing text: "10 20 300 200" yields 4 and is accepted, "10 20
  // 300 200 x" yields 5 and is ignored. The range tests on width and height also turn away NaN and
  // infinity.
  if (std::sscanf(text->c_str(), "%lf %lf %lf %lf %c", &x, &y, &w, &h, &extra) != 4 || !std::isfinite(x) ||
      !std::isfinite(y) || !(w > 0 && w < 100000) || !(h > 0 && h < 100000)) {
    logWarning("platform/ui", "ignoring the saved frame of window \"{}\"", name);
    return true;
  }
  // Move and resize events that arrive while the frame is being restored must not schedule a save
  // of it.
  restoringFrame_ = true;
  // A window the user cannot resize keeps its own size; another one takes
  // the saved content size. The frame around it counts where it is known.
  const QSize decoration = frameGeometry().size() - size();
  const bool resizable = styleMask_ & Resizable;
  // placeFrame expects the outer frame, but the content size was saved. With a decoration of 0 by
  // 28, a saved 300 by 200 is passed as 300 by 228, and placeFrame takes the 28 off again.
  placeFrame(Rect::make(x, y, (resizable ? w : width()) + decoration.width(),
                        (resizable ? h : height()) + decoration.height()));
  restoringFrame_ = false;
  return true;
}

void Window::saveFrameUsingName(const std::string& name) const {
  if (name.empty()) return;
  // Where Qt moves the window (the frame's corner) and how it sizes it (the
  // content): restoring moves and resizes by the same numbers.
  UserDefaults::standard()->set(autosaveKey(name), fmt::format("{} {} {} {}", pos().x(), pos().y(), width(), height()));
}

void Window::frameChanged() {
  if (autosaveName_.empty() || restoringFrame_ || !isVisible() || saveScheduled_) return;
  // A drag moves the window many times a second: one write when it rests.
  saveScheduled_ = true;
  // Further changes do not restart the timer. It writes the place as it is when it fires, and a
  // change after that schedules the next save. If hideEvent has already written the frame, the
  // flag is clear and nothing is done.
  QTimer::singleShot(250, this, [this] {
    if (!saveScheduled_) return;
    saveScheduled_ = false;
    saveFrameUsingName(autosaveName_);
  });
}

// Takes an outer frame, lets frameOnScreen adjust it and applies the result. A window without the
// resizable style uses only the position. The content is resized here as well, because a hidden
// window gets its resize event only when shown.
void Window::placeFrame(const Rect& wanted) {
  const bool resizable = styleMask_ & Resizable;
  const Rect placed = frameOnScreen(wanted, resizable);
  const QSize decoration = frameGeometry().size() - size();
  if (resizable) {
    const int w = int(std::lround(placed.width())) - decoration.width();
    const int h = int(std::lround(placed.height())) - decoration.height();
    if (w != width() || h != height()) {
      resizeContent(std::max(1, w), std::max(1, h));
      if (content_) content_->setFrame(Rect::make(0, 0, width(), height()));
    }
  }
  move(int(std::lround(placed.minX())), int(std::lround(placed.minY())));
}

bool Window::startWindowManagerMove(QWidget& window) {
  // On X a program places its own windows: the window follows the pointer
  // from the press, exactly. Qt's call to the X window manager tells it the
  // pointer's place when the drag distance was passed, and the window would
  // stay that far behind the pointer. Elsewhere (Wayland) only the
  // compositor may move a window.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) return false;
  // There is no window handle before the native window exists; the false result makes continueDrag
  // move the window itself.
  QWindow* handle = window.windowHandle();
  return handle && handle->startSystemMove();
}

// Only remembers the press; nothing moves yet. With the window at (400, 250) and a press at (500,
// 300) the offset is (100, 50), so a pointer at (530, 320) later puts the window at (430, 270).
void Window::beginDrag(Point screenLocation) {
  dragging_ = false;
  pressed_ = true;
  pressPoint_ = QPoint(int(std::lround(screenLocation.x)), int(std::lround(screenLocation.y)));
  dragOffset_ = pressPoint_ - pos();
}

void Window::continueDrag(Point screenLocation) {
  const QPoint at(int(std::lround(screenLocation.x)), int(std::lround(screenLocation.y)));
  if (pressed_ && !dragging_) {
    // A click stays a click: the move starts once the pointer went past the
    // drag distance with the button down. The window manager, asked at the
    // press, would start its move when the button is already up, and then
    // move the window with the pointer until the next click.
    if ((at - pressPoint_).manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) return;
    if (startWindowManagerMove(*this)) {
      // The compositor has the pointer now, and the release: Qt hears
      // of it from here, so that the next press goes where it lands rather
      // than to the view pressed now.
      pressed_ = false;
      if (QWindow* handle = windowHandle()) {
        QCoreApplication::postEvent(
            handle, new QMouseEvent(QEvent::MouseButtonRelease, handle->mapFromGlobal(QPointF(at)), QPointF(at),
                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
      }
      return;
    }
    dragging_ = true;
  }
  // The offset dates from the press, so the first move also makes up the distance covered before
  // the drag began.
  if (dragging_) move(at - dragOffset_);
}

void Window::endDrag() {
  pressed_ = false;
  dragging_ = false;
}

void Window::setContentView(View* view) {
  if (view == content_) return;
  if (content_) {
    // A view that belongs to the controller is not deleted here. isViewLoaded is asked first
    // because view() would otherwise load one just for the comparison.
    bool owned = !controller_ || !controller_->isViewLoaded() || controller_->view() != content_;
    content_->moveTreeToWindow(this, nullptr);
    content_->setParent(nullptr);
    if (owned) delete content_;
  }
  content_ = nullptr;
  if (view) {
    view->removeFromSuperview();
    // With its superview gone, a view can only be in a window as that window's content view. That
    // window has to let go of it, or two windows would hold the same view.
    Window* from = view->enclosingWindow();
    if (from) from->content_ = nullptr;
    view->moveTreeToWindow(from, this);
    content_ = view;
    content_->setParent(this);
    content_->setFrame(Rect::make(0, 0, width(), height()));
    content_->move(0, 0);
    // Qt keeps a child added to an already visible parent hidden until it is shown. The cursor
    // rectangles come last, since a view outside a window has none.
    content_->show();
    content_->rebuildCursorRects();
  }
  // A newly added child lies above its siblings, so the buttons are raised over the content again.
  if (buttons_) buttons_->place();
  appearanceChanged();
}

// Rebuilds the rectangles of this view alone, not of those below it, and ignores null and views of
// other windows.
void Window::invalidateCursorRectsForView(View* view) {
  if (!view || view->enclosingWindow() != this) return;
  view->discardCursorRects();
  view->resetCursorRects();
}

void Window::setContentViewController(std::unique_ptr<ViewController> controller) {
  View* previous = content_;
  bool previousOwned = !controller_ || !controller_->isViewLoaded() || controller_->view() != previous;
  controller_ = std::move(controller);
  if (previous) {
    previous->moveTreeToWindow(this, nullptr);
    previous->setParent(nullptr);
    if (previousOwned) delete previous;
    content_ = nullptr;
  }
  if (controller_) {
    // This may load the view, so viewDidLoad can run before the view is in the window. Unlike
    // setContentView, the window then takes the view's size, not the other way round.
    View* v = controller_->view();
    v->moveTreeToWindow(v->enclosingWindow(), this);
    content_ = v;
    v->setParent(this);
    resizeContent(static_cast<int>(v->frame().width()), static_cast<int>(v->frame().height()));
    v->move(0, 0);
    v->show();
    v->rebuildCursorRects();
  }
  if (buttons_) buttons_->place();
  appearanceChanged();
}

void Window::setTitle(std::string title) {
  title_ = std::move(title);
  if (titleVisibility_ == TitleVisibility::Visible) setWindowTitle(QString::fromStdString(title_));
}

void Window::setLevel(Level level) {
  level_ = level;
  applyFlags();
}

void Window::setAppearance(std::optional<std::string> name) {
  if (content_) content_->setAppearance(std::move(name));
  appearanceChanged();
}

Rect Window::frame() const {
  QRect f = frameGeometry();
  return Rect::make(f.x(), f.y(), f.width(), f.height());
}

// The height includes the title bar: 400 by 300 with a title bar of 28 leaves 400 by 272 for the
// content. This works without the resizable style too, as resizeContent lifts the limits.
void Window::setFrame(const Rect& f) {
  double titlebar = titlebarHeight();
  move(static_cast<int>(f.minX()), static_cast<int>(f.minY()));
  setContentSize({f.width(), std::max(0.0, f.height() - titlebar)});
}

Rect Window::contentRect() const {
  QRect g = geometry();
  return Rect::make(g.x(), g.y(), g.width(), g.height());
}

void Window::setContentSize(Size size) {
  resizeContent(static_cast<int>(size.width), static_cast<int>(size.height));
  // A hidden window hears of its new size only when shown.
  if (content_) content_->setFrame(Rect::make(0, 0, width(), height()));
}

// Everything the frame adds in height, a bottom border included; 0 while no frame around the
// window is known.
double Window::titlebarHeight() const { return std::max(0, frameGeometry().height() - geometry().height()); }

// A third of the free height goes above the window: 300 high on a 900 high area starts 200 from
// the top, with 400 left below.
void Window::center() {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  QRect avail = s->availableGeometry();
  QRect f = frameGeometry();
  placeFrame(Rect::make(avail.center().x() - f.width() / 2, avail.top() + (avail.height() - f.height()) / 3, f.width(),
                        f.height()));
}

void Window::keepClearOfFloatingWindows() {
  if (level_ != Level::Normal) return;
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  constexpr int kGap = 8;
  QRect mine = frameGeometry();
  for (Window* other : windowRegistry().windows) {
    if (other == this || other->level_ == Level::Normal || !other->isVisible()) continue;
    // Growing the floating frame keeps the gap. One covering x 100 to 299 becomes 92 to 307, as
    // QRect's right edge is its last pixel, so the place to its right starts at 308.
    const QRect floating = other->frameGeometry().adjusted(-kGap, -kGap, kGap, kGap);
    if (!mine.intersects(floating)) continue;
    // The nearest place beside it, above or below it that lies on the screen.
    const QPoint places[] = {{floating.right() + 1, mine.y()},
                             {floating.left() - mine.width(), mine.y()},
                             {mine.x(), floating.bottom() + 1},
                             {mine.x(), floating.top() - mine.height()}};
    std::optional<QRect> best;
    for (QPoint place : places) {
      const QRect moved(place, mine.size());
      if (!area.contains(moved)) continue;
      // The comparison is strict, so at equal distance the earlier place wins: right, left, below,
      // above. If none fits on the screen, the window stays put for this neighbour.
      if (!best ||
          (moved.topLeft() - mine.topLeft()).manhattanLength() < (best->topLeft() - mine.topLeft()).manhattanLength())
        best = moved;
    }
    if (best) mine = *best;
  }
  if (mine.topLeft() != frameGeometry().topLeft()) move(mine.topLeft());
}

void Window::makeKeyAndOrderFront() {
  // The content's controller hears of the appearance only when the window
  // comes on screen, not when a shown window is raised again.
  bool appearing = !isVisible();
  // Only the first appearance adjusts the place; a window hidden and shown again stays where the
  // user left it.
  const bool first = appearing && !hasAppeared_;
  auto placeOnScreen = [this] {
    const QRect f = frameGeometry();
    placeFrame(Rect::make(f.x(), f.y(), f.width(), f.height()));
  };
  if (first) {
    // Wherever the program put it, it comes on screen wholly on a screen.
    placeOnScreen();
    keepClearOfFloatingWindows();
  }
  hasAppeared_ = true;
  if (controller_ && appearing) controller_->viewWillAppear();
  const QSize before = frameGeometry().size();
  show();
  // Where the frame around the window is known once it is shown, it must
  // fit as well.
  if (first && frameGeometry().size() != before) placeOnScreen();
  raise();
  activateWindow();
  if (controller_ && appearing) controller_->viewDidAppear();
}

void Window::orderOut() {
  if (controller_ && isVisible()) controller_->viewWillDisappear();
  // Read before hide(), which changes the answer; a window already hidden sends its controller
  // neither hook.
  bool was = isVisible();
  hide();
  if (controller_ && was) controller_->viewDidDisappear();
}

void Window::performClose() { close(); }

void Window::closeEvent(QCloseEvent* event) {
  // Visibility is noted before onWillClose runs, so both controller hooks go by the state in which
  // the close arrived.
  bool wasVisible = isVisible();
  if (onWillClose) onWillClose();
  if (controller_ && wasVisible) controller_->viewWillDisappear();
  QWidget::closeEvent(event);
  if (controller_ && wasVisible) controller_->viewDidDisappear();
}

void Window::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (content_) {
    content_->setFrame(Rect::make(0, 0, width(), height()));
    content_->rebuildCursorRects();
  }
  if (buttons_) buttons_->raise();
  frameChanged();
}

void Window::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  frameChanged();
}

void Window::hideEvent(QHideEvent* event) {
  // A drag ends with the window's visibility, so a release that never arrives cannot leave it
  // following the pointer when shown again.
  endDrag();
  if (saveScheduled_) {
    saveScheduled_ = false;
    saveFrameUsingName(autosaveName_);
  }
  QWidget::hideEvent(event);
}

WindowController::~WindowController() = default;

void WindowController::showWindow() {
  if (window_) window_->makeKeyAndOrderFront();
}

void WindowController::close() {
  if (window_) window_->close();
}

namespace {
struct Board {
  std::map<std::string, Storyboard::Builder> scenes;
  std::string initial;
};
std::map<std::string, Board>& boards() {
  static std::map<std::string, Board> b;
  return b;
}
}  // namespace

void Storyboard::registerScene(const std::string& storyboard, const std::string& identifier, Builder builder,
                               bool initial) {
  Board& b = boards()[storyboard];
  // Tested before the scene is stored, while an empty board still shows that this is the first
  // one. The first scene is initial until another is registered as such: "A", then "B" with the
  // flag, makes it "B". Registering an identifier again replaces its builder.
  if (initial || b.scenes.empty()) b.initial = identifier;
  b.scenes[identifier] = std::move(builder);
}

bool Storyboard::hasStoryboard(const std::string& storyboard) { return boards().count(storyboard) > 0; }

// Looks up with find, because indexing the map would create an empty storyboard and make
// hasStoryboard true.
bool Storyboard::hasScene(const std::string& storyboard, const std::string& identifier) {
  auto it = boards().find(storyboard);
  return it != boards().end() && it->second.scenes.count(identifier) > 0;
}

std::unique_ptr<Controller> Storyboard::instantiateInitialController(const std::string& storyboard) {
  auto it = boards().find(storyboard);
  if (it == boards().end()) {
    logError("platform/ui", "no storyboard named \"{}\"", storyboard);
    return nullptr;
  }
  return instantiateController(storyboard, it->second.initial);
}

std::unique_ptr<Controller> Storyboard::instantiateController(const std::string& storyboard,
                                                              const std::string& identifier) {
  auto it = boards().find(storyboard);
  if (it == boards().end()) {
    logError("platform/ui", "no storyboard named \"{}\"", storyboard);
    return nullptr;
  }
  auto scene = it->second.scenes.find(identifier);
  if (scene == it->second.scenes.end()) {
    logError("platform/ui", "storyboard \"{}\" has no scene \"{}\"", storyboard, identifier);
    return nullptr;
  }
  // The builder runs on every call. A null result passes through, since the cast below then gives
  // null as well.
  std::unique_ptr<Controller> controller = scene->second();
  // A window scene's views are built with it: they awake now. A view
  // controller's views awake when its view loads.
  if (auto* wc = dynamic_cast<WindowController*>(controller.get()); wc && wc->window()) {
    if (View* content = wc->window()->contentView()) awakeViewTree(*content);
  }
  return controller;
}

// Forgets the registered scenes; until they are registered again, instantiating one logs an error
// and returns null.
void Storyboard::clear() { boards().clear(); }

}  // namespace platform
