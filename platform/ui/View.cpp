#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <set>

#include "platform/core/Clock.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/LayerRenderer.h"

namespace platform {
namespace {

std::set<View*>& registry() {
  static std::set<View*> views;
  return views;
}

void ensureAppearanceObserver() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  addApplicationAppearanceObserver([] { View::applicationAppearanceChanged(); });
}

MouseEvent makeEvent(Point location, Point screen, int clicks = 1,
                     MouseEvent::Button button = MouseEvent::Button::Left) {
  MouseEvent e;
  e.location = location;
  e.screenLocation = screen;
  e.clickCount = clicks;
  e.button = button;
  return e;
}

}  // namespace

View::View(const Rect& frame) : QWidget(nullptr) {
  ensureAppearanceObserver();
  registry().insert(this);
  setAttribute(Qt::WA_NoSystemBackground);
  lastEffective_ = effectiveAppearance();
  setFrame(frame);
}

View::~View() {
  registry().erase(this);
  if (superview_) {
    auto& list = superview_->subviews_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    std::vector<ConstraintRef> mine;
    for (auto& c : superview_->constraints_) {
      if (c->first == this || c->second == this) mine.push_back(c);
    }
    superview_->removeConstraints(mine);
    superview_ = nullptr;
  }
  // Subviews go first, while this view is still whole.
  std::vector<View*> children = subviews_;
  subviews_.clear();
  for (View* child : children) {
    child->superview_ = nullptr;
    delete child;
  }
  constraints_.clear();
}

void View::setFrame(const Rect& frame) {
  Rect f = frame;
  if (!std::isfinite(f.origin.x)) f.origin.x = 0;
  if (!std::isfinite(f.origin.y)) f.origin.y = 0;
  if (!std::isfinite(f.size.width) || f.size.width < 0) f.size.width = 0;
  if (!std::isfinite(f.size.height) || f.size.height < 0) f.size.height = 0;
  bool resized = f.size != frame_.size;
  frame_ = f;
  applyGeometry();
  if (resized) {
    syncLayer();
    placeSubviews();
    setNeedsLayout(true);
    updateTrackingAreas();
  }
  if (superview_) superview_->setNeedsDisplay();
}

void View::setFrameSize(Size size) { setFrame(Rect{frame_.origin, size}); }
void View::setFrameOrigin(Point origin) { setFrame(Rect{origin, frame_.size}); }

void View::applyGeometry() {
  double y = frame_.origin.y;
  if (superview_ && !superview_->isFlipped()) y = superview_->frame_.size.height - frame_.origin.y - frame_.size.height;
  int qx = static_cast<int>(std::lround(frame_.origin.x));
  int qy = static_cast<int>(std::lround(y));
  int qw = static_cast<int>(std::lround(frame_.origin.x + frame_.size.width)) - qx;
  int qh = static_cast<int>(std::lround(y + frame_.size.height)) - qy;
  if (superview_) {
    setGeometry(qx, qy, std::max(0, qw), std::max(0, qh));
  } else {
    resize(std::max(0, qw), std::max(0, qh));
  }
}

void View::placeSubviews() {
  for (View* v : subviews_) v->applyGeometry();
}

void View::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A size set from outside (a window resized by the user) becomes the frame's.
  if (std::lround(frame_.size.width) != width() || std::lround(frame_.size.height) != height()) {
    frame_.size = {double(width()), double(height())};
    syncLayer();
    placeSubviews();
    setNeedsLayout(true);
    updateTrackingAreas();
  }
}

Point View::toViewPoint(const QPointF& q) const {
  return isFlipped() ? Point{q.x(), q.y()} : Point{q.x(), frame_.size.height - q.y()};
}

Point View::convert(Point p, const View* other) const {
  QPointF local = isFlipped() ? QPointF(p.x, p.y) : QPointF(p.x, frame_.size.height - p.y);
  QPointF global = mapToGlobal(local);
  if (!other) {
    QPointF inWindow = window()->mapFromGlobal(global);
    return {inWindow.x(), inWindow.y()};
  }
  return other->toViewPoint(other->mapFromGlobal(global));
}

Rect View::screenRect() const {
  QPointF origin = mapToGlobal(QPointF(0, 0));
  return Rect::make(origin.x(), origin.y(), frame_.size.width, frame_.size.height);
}

void View::addSubview(View* view) { addSubview(view, Ordering::Above, nullptr); }

void View::addSubview(View* view, Ordering ordering, View* relativeTo) {
  if (!view || view == this) return;
  if (view->superview_ != this) {
    view->viewWillMoveToSuperview(this);
    view->detachFromSuperview();
    view->setParent(this);
    view->superview_ = this;
  } else {
    subviews_.erase(std::remove(subviews_.begin(), subviews_.end(), view), subviews_.end());
  }
  auto it = std::find(subviews_.begin(), subviews_.end(), relativeTo);
  if (it == subviews_.end()) {
    it = ordering == Ordering::Above ? subviews_.end() : subviews_.begin();
  } else if (ordering == Ordering::Above) {
    ++it;
  }
  subviews_.insert(it, view);
  for (View* v : subviews_) v->raise();
  view->applyGeometry();
  view->setVisible(!view->hidden_);
  view->appearanceMaybeChanged();
  setNeedsLayout(true);
  setNeedsDisplay();
}

void View::removeFromSuperview() {
  if (!superview_) return;
  viewWillMoveToSuperview(nullptr);
  detachFromSuperview();
}

void View::detachFromSuperview() {
  View* up = superview_;
  if (!up) return;
  up->subviews_.erase(std::remove(up->subviews_.begin(), up->subviews_.end(), this), up->subviews_.end());
  std::vector<ConstraintRef> involving;
  for (auto& c : up->constraints_) {
    if (c->first == this || c->second == this) involving.push_back(c);
  }
  up->removeConstraints(involving);
  superview_ = nullptr;
  setParent(nullptr);
  up->setNeedsDisplay();
  appearanceMaybeChanged();
}

void View::setSubviews(const std::vector<View*>& views) {
  std::vector<View*> old = subviews_;
  for (View* v : old) {
    if (std::find(views.begin(), views.end(), v) == views.end()) v->removeFromSuperview();
  }
  for (View* v : views) addSubview(v);
}

void View::setHiddenView(bool hidden) {
  hidden_ = hidden;
  if (superview_) setVisible(!hidden);
  if (superview_) superview_->setNeedsDisplay();
}

void View::layout() { resolveConstraints(); }

void View::setNeedsLayout(bool needs) {
  needsLayout_ = needs;
  if (!needs || layoutScheduled_ || !QCoreApplication::instance()) return;
  layoutScheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    layoutScheduled_ = false;
    View* root = this;
    while (root->superview_) root = root->superview_;
    root->layoutSubtreeIfNeeded();
  });
}

void View::layoutSubtreeIfNeeded() {
  if (needsLayout_) {
    needsLayout_ = false;
    layout();
  }
  std::vector<View*> children = subviews_;
  for (View* v : children) v->layoutSubtreeIfNeeded();
}

ConstraintRef View::constrain(View* first, LayoutAttribute a, View* second, LayoutAttribute b, double constant) {
  auto c = std::make_shared<LayoutConstraint>();
  c->first = first;
  c->firstAttribute = a;
  c->second = second;
  c->secondAttribute = b;
  c->constant = constant;
  activate(c);
  return c;
}

ConstraintRef View::constrain(View* first, LayoutAttribute a, double constant) {
  return constrain(first, a, nullptr, a, constant);
}

namespace {
View* holderOf(const LayoutConstraint& c) {
  if (!c.first) return nullptr;
  if (!c.second) return c.first;
  if (c.second == c.first->superview()) return c.second;
  return c.first->superview() ? c.first->superview() : c.second;
}
}  // namespace

void View::activate(const ConstraintRef& c) {
  if (!c || c->active) return;
  View* holder = holderOf(*c);
  if (!holder) return;
  c->active = true;
  holder->constraints_.push_back(c);
  holder->setNeedsLayout(true);
  if (holder->superview_) holder->superview_->setNeedsLayout(true);
}

void View::deactivate(const ConstraintRef& c) {
  if (!c || !c->active) return;
  c->active = false;
  for (View* v : {c->first, c->second, c->first ? c->first->superview_ : nullptr}) {
    if (!v) continue;
    auto& list = v->constraints_;
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
    v->setNeedsLayout(true);
  }
}

void View::removeConstraints(const std::vector<ConstraintRef>& list) {
  for (const auto& c : list) {
    if (std::find(constraints_.begin(), constraints_.end(), c) != constraints_.end()) deactivate(c);
    constraints_.erase(std::remove(constraints_.begin(), constraints_.end(), c), constraints_.end());
  }
}

void View::resolveConstraints() {
  const double W = frame_.size.width, H = frame_.size.height;
  // Attribute values of this view, in a y-down space with the origin at the top left.
  auto own = [&](LayoutAttribute a) {
    switch (a) {
      case LayoutAttribute::Top:
      case LayoutAttribute::Leading:
        return 0.0;
      case LayoutAttribute::Bottom:
      case LayoutAttribute::Height:
        return H;
      case LayoutAttribute::Trailing:
      case LayoutAttribute::Width:
        return W;
      case LayoutAttribute::CenterX:
        return W / 2;
      case LayoutAttribute::CenterY:
        return H / 2;
    }
    return 0.0;
  };
  for (View* s : subviews_) {
    if (s->translatesMask_) continue;
    std::optional<double> left, right, top, bottom, width, height, cx, cy;
    auto apply = [&](const LayoutConstraint& c, double value) {
      switch (c.firstAttribute) {
        case LayoutAttribute::Top:
          top = value;
          break;
        case LayoutAttribute::Bottom:
          bottom = value;
          break;
        case LayoutAttribute::Leading:
          left = value;
          break;
        case LayoutAttribute::Trailing:
          right = value;
          break;
        case LayoutAttribute::Width:
          width = value;
          break;
        case LayoutAttribute::Height:
          height = value;
          break;
        case LayoutAttribute::CenterX:
          cx = value;
          break;
        case LayoutAttribute::CenterY:
          cy = value;
          break;
      }
    };
    for (const auto& c : s->constraints_) {
      if (c->active && c->first == s && !c->second) apply(*c, c->constant);
    }
    for (const auto& c : constraints_) {
      if (c->active && c->first == s && c->second == this) apply(*c, own(c->secondAttribute) + c->constant);
    }
    Rect f = s->frame_;
    double w = width ? *width : (left && right) ? *right - *left : f.size.width;
    double h = height ? *height : (top && bottom) ? *bottom - *top : f.size.height;
    double currentTop = isFlipped() ? f.origin.y : H - f.origin.y - f.size.height;
    double x = left ? *left : cx ? *cx - w / 2 : right ? *right - w : f.origin.x;
    double y = top ? *top : cy ? *cy - h / 2 : bottom ? *bottom - h : currentTop;
    Rect next = Rect::make(x, isFlipped() ? y : H - y - h, std::max(0.0, w), std::max(0.0, h));
    if (next != f) s->setFrame(next);
  }
}

void View::draw(GraphicsContext&, const Rect&) {}

void View::setNeedsDisplay() {
  update();
  notifyHosts();
}

void View::setNeedsDisplayInRect(const Rect& rect) {
  Rect r = rect.standardized();
  double top = isFlipped() ? r.minY() : frame_.size.height - r.maxY();
  update(QRectF(r.minX(), top, r.width(), r.height()).toAlignedRect());
  notifyHosts();
}

void View::notifyHosts() {
  for (View* v = this; v; v = v->superview_) v->hostedContentChanged();
}

void View::setWantsLayer(bool wants) {
  if (wants == bool(layer_)) return;
  if (wants) {
    layer_ = Layer::make();
    layer_->setChangeHandler([this] { setNeedsDisplay(); });
    syncLayer();
  } else {
    layer_->setChangeHandler(nullptr);
    layer_.reset();
  }
  setNeedsDisplay();
}

void View::syncLayer() {
  if (!layer_) return;
  Rect b = bounds();
  if (layer_->bounds() != b) {
    // The layer covers the view; its position follows its anchor point.
    layer_->setBounds(b);
    layer_->setPosition({b.size.width * layer_->anchorPoint().x, b.size.height * layer_->anchorPoint().y});
  }
  if (layer_->geometryFlipped() != isFlipped()) layer_->setGeometryFlipped(isFlipped());
}

void View::paintEvent(QPaintEvent*) {
  layoutSubtreeIfNeeded();
  QPainter p(this);
  ScopedDrawingAppearance scope(effectiveAppearance());
  Rect dirty = bounds();
  const double h = frame_.size.height;
  if (layer_) {
    syncLayer();
    double t = clock().monotonic();
    layer_->pruneAnimations(t);
    p.translate(0, h);
    p.scale(1, -1);
    LayerRenderer::renderRoot(p, *layer_, t, true, [&](QPainter& q) {
      if (isFlipped()) {
        q.translate(0, h);
        q.scale(1, -1);
      }
      GraphicsContext context(q);
      draw(context, dirty);
    });
    if (layer_->hasRunningAnimations(t) && !animationTick_) {
      animationTick_ = true;
      QTimer::singleShot(16, this, [this] {
        animationTick_ = false;
        setNeedsDisplay();
      });
    }
  } else {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (!isFlipped()) {
      p.translate(0, h);
      p.scale(1, -1);
    }
    GraphicsContext context(p);
    draw(context, dirty);
  }
}

QImage View::renderToImage(double scale) {
  layoutSubtreeIfNeeded();
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  int w = std::max(1, static_cast<int>(std::ceil(width() * scale - 1e-9)));
  int h = std::max(1, static_cast<int>(std::ceil(height() * scale - 1e-9)));
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter p(&image);
  render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

std::string View::effectiveAppearance() const {
  for (const View* v = this; v; v = v->superview_) {
    if (v->appearance_) return *v->appearance_;
  }
  return applicationAppearance();
}

void View::setAppearance(std::optional<std::string> name) {
  appearance_ = std::move(name);
  appearanceMaybeChanged();
}

void View::appearanceMaybeChanged() {
  std::string now = effectiveAppearance();
  if (now != lastEffective_) {
    lastEffective_ = now;
    viewDidChangeEffectiveAppearance();
    appearanceObservers_.notify();
    setNeedsDisplay();
  }
  std::vector<View*> children = subviews_;
  for (View* v : children) v->appearanceMaybeChanged();
}

int View::addAppearanceObserver(std::function<void()> fn) { return appearanceObservers_.add(std::move(fn)); }

void View::removeAppearanceObserver(int id) { appearanceObservers_.remove(id); }

void View::applicationAppearanceChanged() {
  std::vector<View*> roots;
  for (View* v : registry()) {
    if (!v->superview_) roots.push_back(v);
  }
  for (View* v : roots) {
    if (registry().count(v)) v->appearanceMaybeChanged();
  }
}

int View::addTrackingArea(const Rect& rect, unsigned options) {
  int id = nextTrackingId_++;
  trackingAreas_.push_back(TrackingArea{id, rect, options, false});
  setMouseTracking(true);
  return id;
}

void View::removeTrackingArea(int id) {
  trackingAreas_.erase(
      std::remove_if(trackingAreas_.begin(), trackingAreas_.end(), [&](auto& a) { return a.id == id; }),
      trackingAreas_.end());
}

void View::removeAllTrackingAreas() { trackingAreas_.clear(); }

void View::updateTracking(Point location, Point screen, bool left) {
  std::vector<int> ids;
  for (auto& a : trackingAreas_) ids.push_back(a.id);
  for (int id : ids) {
    auto it = std::find_if(trackingAreas_.begin(), trackingAreas_.end(), [&](auto& a) { return a.id == id; });
    if (it == trackingAreas_.end()) continue;
    Rect r = (it->options & TrackInVisibleRect) ? bounds() : it->rect;
    bool inside = !left && r.contains(location);
    unsigned options = it->options;
    if (inside != it->inside) {
      it->inside = inside;
      if (options & TrackMouseEnteredAndExited) {
        if (inside) {
          mouseEntered(makeEvent(location, screen));
        } else {
          mouseExited(makeEvent(location, screen));
        }
      }
    }
    if (inside && (options & TrackMouseMoved)) mouseMoved(makeEvent(location, screen));
  }
}

void View::enterEvent(QEnterEvent* event) {
  updateTracking(toViewPoint(event->position()), {event->globalPosition().x(), event->globalPosition().y()}, false);
}

void View::leaveEvent(QEvent*) { updateTracking({-1e9, -1e9}, {}, true); }

void View::mouseMoveEvent(QMouseEvent* event) {
  updateTracking(toViewPoint(event->position()), {event->globalPosition().x(), event->globalPosition().y()}, false);
}

void View::mousePressEvent(QMouseEvent* event) {
  Point screen{event->globalPosition().x(), event->globalPosition().y()};
  if (event->button() == Qt::RightButton) {
    rightMouseDown(makeEvent(toViewPoint(event->position()), screen, 1, MouseEvent::Button::Right));
  } else {
    mouseDown(makeEvent(toViewPoint(event->position()), screen, 1,
                        event->button() == Qt::LeftButton ? MouseEvent::Button::Left : MouseEvent::Button::Other));
  }
  event->accept();
}

void View::mouseReleaseEvent(QMouseEvent* event) {
  mouseUp(makeEvent(toViewPoint(event->position()), {event->globalPosition().x(), event->globalPosition().y()}));
  event->accept();
}

MenuItem* View::enclosingMenuItem() const {
  for (const View* v = this; v; v = v->superview_) {
    if (v->menuItem_) return v->menuItem_;
  }
  return nullptr;
}

void pinEdgesToSuperview(View& view, double top, double leading, double bottom, double trailing) {
  View* up = view.superview();
  if (!up) return;
  view.setTranslatesAutoresizingMaskIntoConstraints(false);
  View::constrain(&view, LayoutAttribute::Top, up, LayoutAttribute::Top, top);
  View::constrain(&view, LayoutAttribute::Bottom, up, LayoutAttribute::Bottom, bottom);
  View::constrain(&view, LayoutAttribute::Leading, up, LayoutAttribute::Leading, leading);
  View::constrain(&view, LayoutAttribute::Trailing, up, LayoutAttribute::Trailing, trailing);
}

void centerWithSizeInSuperview(View& view, double width, double height) {
  View* up = view.superview();
  if (!up) return;
  view.setTranslatesAutoresizingMaskIntoConstraints(false);
  View::constrain(&view, LayoutAttribute::CenterX, up, LayoutAttribute::CenterX);
  View::constrain(&view, LayoutAttribute::CenterY, up, LayoutAttribute::CenterY);
  View::constrain(&view, LayoutAttribute::Width, width);
  View::constrain(&view, LayoutAttribute::Height, height);
}

void removeSubviews(View& view) {
  std::vector<View*> children = view.subviews();
  for (View* v : children) v->removeFromSuperview();
}

}  // namespace platform
