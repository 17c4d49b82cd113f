#include "platform/ui/Window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <map>

#include "platform/core/Log.h"

namespace platform {

ViewController::~ViewController() {
  if (view_ && !view_->parent()) delete view_.data();
}

View* ViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) setView(new View(Rect::make(0, 0, 100, 100)));
    viewDidLoad();
  }
  return view_.data();
}

void ViewController::setView(View* view) {
  if (view_ == view) return;
  if (view_ && !view_->parent()) delete view_.data();
  view_ = view;
}

void ViewController::loadView() { setView(new View(Rect::make(0, 0, 100, 100))); }

Window::Window(const Rect& contentRect, unsigned styleMask) : QWidget(nullptr), styleMask_(styleMask) {
  applyFlags();
  resize(static_cast<int>(contentRect.width()), static_cast<int>(contentRect.height()));
  move(static_cast<int>(contentRect.minX()), static_cast<int>(contentRect.minY()));
  setContentView(new View(Rect::make(0, 0, contentRect.width(), contentRect.height())));
}

// The content view is a child widget: it goes with the window, also when a
// controller made it (the controller only deletes a view without a parent).
Window::~Window() = default;

void Window::applyFlags() {
  Qt::WindowFlags flags = Qt::Window;
  if (styleMask_ == Borderless) flags |= Qt::FramelessWindowHint;
  if (level_ != Level::Normal) flags |= Qt::WindowStaysOnTopHint;
  if (!(styleMask_ & Closable) && styleMask_ != Borderless) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  bool wasVisible = isVisible();
  setWindowFlags(flags);
  if (wasVisible) show();
}

void Window::setContentView(View* view) {
  if (view == content_) return;
  if (content_) {
    bool owned = !controller_ || !controller_->isViewLoaded() || controller_->view() != content_;
    content_->setParent(nullptr);
    if (owned) delete content_;
  }
  content_ = view;
  if (content_) {
    content_->removeFromSuperview();
    content_->setParent(this);
    content_->setFrame(Rect::make(0, 0, width(), height()));
    content_->move(0, 0);
    content_->show();
  }
}

void Window::setContentViewController(std::unique_ptr<ViewController> controller) {
  View* previous = content_;
  bool previousOwned = !controller_ || !controller_->isViewLoaded() || controller_->view() != previous;
  controller_ = std::move(controller);
  if (previous) {
    previous->setParent(nullptr);
    if (previousOwned) delete previous;
    content_ = nullptr;
  }
  if (controller_) {
    View* v = controller_->view();
    content_ = v;
    v->setParent(this);
    resize(static_cast<int>(v->frame().width()), static_cast<int>(v->frame().height()));
    v->move(0, 0);
    v->show();
  }
}

void Window::setTitle(std::string title) {
  title_ = std::move(title);
  setWindowTitle(QString::fromStdString(title_));
}

void Window::setLevel(Level level) {
  level_ = level;
  applyFlags();
}

void Window::setAppearance(std::optional<std::string> name) {
  if (content_) content_->setAppearance(std::move(name));
}

Rect Window::frame() const {
  QRect f = frameGeometry();
  return Rect::make(f.x(), f.y(), f.width(), f.height());
}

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
  resize(static_cast<int>(size.width), static_cast<int>(size.height));
  // A hidden window hears of its new size only when shown.
  if (content_) content_->setFrame(Rect::make(0, 0, width(), height()));
}

double Window::titlebarHeight() const { return std::max(0, frameGeometry().height() - geometry().height()); }

void Window::center() {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  QRect avail = s->availableGeometry();
  QRect f = frameGeometry();
  move(avail.center().x() - f.width() / 2, avail.top() + (avail.height() - f.height()) / 3);
}

void Window::makeKeyAndOrderFront() {
  if (controller_) controller_->viewWillAppear();
  show();
  raise();
  activateWindow();
  if (controller_) controller_->viewDidAppear();
}

void Window::orderOut() {
  if (controller_ && isVisible()) controller_->viewWillDisappear();
  bool was = isVisible();
  hide();
  if (controller_ && was) controller_->viewDidDisappear();
}

void Window::performClose() { close(); }

void Window::closeEvent(QCloseEvent* event) {
  if (onWillClose) onWillClose();
  if (controller_) controller_->viewWillDisappear();
  QWidget::closeEvent(event);
  if (controller_) controller_->viewDidDisappear();
}

void Window::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (content_) content_->setFrame(Rect::make(0, 0, width(), height()));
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
  if (initial || b.scenes.empty()) b.initial = identifier;
  b.scenes[identifier] = std::move(builder);
}

bool Storyboard::hasStoryboard(const std::string& storyboard) { return boards().count(storyboard) > 0; }

bool Storyboard::hasScene(const std::string& storyboard, const std::string& identifier) {
  auto it = boards().find(storyboard);
  return it != boards().end() && it->second.scenes.count(identifier) > 0;
}

std::unique_ptr<Controller> Storyboard::instantiateInitialController(const std::string& storyboard) {
  auto it = boards().find(storyboard);
  if (it == boards().end()) {
    logError("ui", "no storyboard named \"{}\"", storyboard);
    return nullptr;
  }
  return instantiateController(storyboard, it->second.initial);
}

std::unique_ptr<Controller> Storyboard::instantiateController(const std::string& storyboard,
                                                              const std::string& identifier) {
  auto it = boards().find(storyboard);
  if (it == boards().end()) {
    logError("ui", "no storyboard named \"{}\"", storyboard);
    return nullptr;
  }
  auto scene = it->second.scenes.find(identifier);
  if (scene == it->second.scenes.end()) {
    logError("ui", "storyboard \"{}\" has no scene \"{}\"", storyboard, identifier);
    return nullptr;
  }
  return scene->second();
}

void Storyboard::clear() { boards().clear(); }

}  // namespace platform
