/*
 * Builds a tree of y-up or y-down views on top of QWidget, keeping a floating-point frame per view
 * and deriving the whole-pixel widget geometry from it. Layout requests are gathered into one pass
 * that runs from the root downwards, where a parent resolves the constraints of its children
 * before they lay out their own. Painting finishes pending layout first, then draws directly or
 * through an optional layer tree with animations and cross-fades. Qt pointer events are turned
 * into view coordinates and feed cursor rectangles, tracking areas and window drags. Moving a view
 * between parents must run its hooks before the links change and refresh inherited state
 * afterwards.
 */
#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QCursor>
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
#include "platform/ui/Window.h"

namespace platform {
namespace {

// Holds a view from its constructor to its destructor, so a pointer copied out earlier can be
// tested for being alive before use.
std::set<View*>& registry() {
  static std::set<View*> views;
  return views;
}

// One observer serves the whole process and stays installed; the flag is set before registering,
// so a nested call cannot add a second one.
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
  // Recorded before there is a superview, so it starts as the application's appearance; joining a
  // parent with another one then counts as a change.
  lastEffective_ = effectiveAppearance();
  setFrame(frame);
}

// Constraints hold raw view pointers, so those in the superview that name this view have to go
// before it does. No move hooks run here.
View::~View() {
  registry().erase(this);
  if (superview_) {
    auto& list = superview_->subviews_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Collected first because removeConstraints erases from the very list being searched.
    std::vector<ConstraintRef> mine;
    for (auto& c : superview_->constraints_) {
      if (c->first == this || c->second == this) mine.push_back(c);
    }
    superview_->removeConstraints(mine);
    superview_ = nullptr;
  }
  // Subviews go first, while this view is still whole.
  std::vector<View*> children = subviews_;
  // Clearing the list and each child's back link keeps the child's destructor from editing its
  // parent. Deleting the children here also means QWidget's destructor does not find them after
  // this class's members are gone.
  subviews_.clear();
  for (View* child : children) {
    child->superview_ = nullptr;
    delete child;
  }
  constraints_.clear();
}

// Non-finite values and negative sizes become 0, so a frame of x NaN and width -5 is stored as x 0
// and width 0. This also keeps lround away from values it cannot convert.
void View::setFrame(const Rect& frame) {
  Rect f = frame;
  if (!std::isfinite(f.origin.x)) f.origin.x = 0;
  if (!std::isfinite(f.origin.y)) f.origin.y = 0;
  if (!std::isfinite(f.size.width) || f.size.width < 0) f.size.width = 0;
  if (!std::isfinite(f.size.height) || f.size.height < 0) f.size.height = 0;
  bool resized = f.size != frame_.size;
  // Stored before the geometry is applied, because applyGeometry reads it and the resize event
  // that follows compares the widget's size with it.
  frame_ = f;
  applyGeometry();
  if (resized) {
    syncLayer();
    // In an unflipped view children are measured from the bottom edge, so a new height moves their
    // widgets although their frames stay the same.
    placeSubviews();
    setNeedsLayout(true);
    updateTrackingAreas();
    if (enclosingWindow()) {
      discardCursorRects();
      resetCursorRects();
    }
  }
  if (superview_) superview_->setNeedsDisplay();
}

void View::setFrameSize(Size size) { setFrame(Rect{frame_.origin, size}); }
void View::setFrameOrigin(Point origin) { setFrame(Rect{origin, frame_.size}); }

// Turns the frame into Qt's y-down pixels: in an unflipped superview 100 high, y 10 with height 20
// gives a widget y of 70.
void View::applyGeometry() {
  double y = frame_.origin.y;
  if (superview_ && !superview_->isFlipped()) y = superview_->frame_.size.height - frame_.origin.y - frame_.size.height;
  int qx = static_cast<int>(std::lround(frame_.origin.x));
  int qy = static_cast<int>(std::lround(y));
  // The edges are rounded, not the width, so neighbours meet without a gap. With x 10.4 and width
  // 10.4 the widget spans 10 to 21, and a view starting at 20.8 also begins at 21.
  int qw = static_cast<int>(std::lround(frame_.origin.x + frame_.size.width)) - qx;
  int qh = static_cast<int>(std::lround(y + frame_.size.height)) - qy;
  if (superview_) {
    setGeometry(qx, qy, std::max(0, qw), std::max(0, qh));
  } else {
    // Without a superview only the size is applied; the widget's position is left to whoever
    // placed it.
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
    // Taken over only when the rounded sizes differ, so a frame 100.3 wide keeps its fraction in a
    // widget 100 wide. Written directly, without setFrame, so no geometry is sent back to Qt.
    frame_.size = {double(width()), double(height())};
    syncLayer();
    placeSubviews();
    setNeedsLayout(true);
    updateTrackingAreas();
  }
}

// Qt counts down from the top; an unflipped view 50 high turns a Qt y of 10 into 40.
Point View::toViewPoint(const QPointF& q) const {
  return isFlipped() ? Point{q.x(), q.y()} : Point{q.x(), frame_.size.height - q.y()};
}

// Goes through global coordinates, so the two views need not share a branch of the tree. Without a
// target the result is in the window widget's own space, y down, whatever this view's orientation.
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

// A view that already belongs here is only reordered, without move hooks. Otherwise both hooks run
// while the old superview is still linked, and the old window is looked up before that link is
// lost.
void View::addSubview(View* view, Ordering ordering, View* relativeTo) {
  if (!view || view == this) return;
  if (view->superview_ != this) {
    Window* from = view->enclosingWindow();
    Window* to = enclosingWindow();
    view->viewWillMoveToSuperview(this);
    if (from != to) view->moveTreeToWindow(from, to);
    view->detachFromSuperview();
    view->setParent(this);
    view->superview_ = this;
    // Waits until the new link is set, because cursor rectangles are rebuilt only for views that
    // can find their window through their superviews.
    if (to && from != to) view->rebuildCursorRects();
  } else {
    subviews_.erase(std::remove(subviews_.begin(), subviews_.end(), view), subviews_.end());
  }
  // A null or foreign relativeTo means the very top or the very bottom. With a, b, c in the list,
  // placing d above a gives a, d, b, c.
  auto it = std::find(subviews_.begin(), subviews_.end(), relativeTo);
  if (it == subviews_.end()) {
    it = ordering == Ordering::Above ? subviews_.end() : subviews_.begin();
  } else if (ordering == Ordering::Above) {
    ++it;
  }
  subviews_.insert(it, view);
  // Raising the widgets in list order makes Qt's stacking match the list, with the last view on
  // top.
  for (View* v : subviews_) v->raise();
  // The same frame can mean another widget position here, since the new superview's height and
  // orientation now count.
  view->applyGeometry();
  // Qt hides a widget when its parent changes, so the wanted visibility has to be applied again.
  view->setVisible(!view->hidden_);
  view->appearanceMaybeChanged();
  setNeedsLayout(true);
  setNeedsDisplay();
}

// The view is not deleted. It loses its Qt parent too, so the caller must keep it or delete it.
void View::removeFromSuperview() {
  if (!superview_) return;
  viewWillMoveToSuperview(nullptr);
  // Must come before detaching, since the window is found by walking up the superviews.
  if (Window* from = enclosingWindow()) moveTreeToWindow(from, nullptr);
  detachFromSuperview();
}

Window* View::enclosingWindow() const {
  const View* root = this;
  while (root->superview_) root = root->superview_;
  // A root counts only when it is the window's content view; a tree parented to a window in
  // another way reports no window.
  auto* window = dynamic_cast<Window*>(root->parentWidget());
  return window && window->contentView() == root ? window : nullptr;
}

// Told from the top down, before the links change. The children are copied because a hook may add
// or remove subviews.
void View::moveTreeToWindow(Window* from, Window* to) {
  (void)from;
  viewWillMoveToWindow(to);
  if (!to) discardCursorRects();
  std::vector<View*> children = subviews_;
  for (View* v : children) v->moveTreeToWindow(from, to);
}

void View::addCursorRect(const Rect& rect, Cursor cursor) {
  cursorRects_.push_back(CursorRect{rect, cursor});
  // Without tracking, Qt sends moves only while a button is held, and the cursor would not follow
  // the pointer.
  setMouseTracking(true);
  // The pointer may be over the view already.
  if (underMouse()) applyCursor(toViewPoint(mapFromGlobal(QCursor::pos())));
}

void View::discardCursorRects() {
  cursorRects_.clear();
  // The flag limits unsetCursor to a cursor that applyCursor put there, leaving one set by other
  // means alone.
  if (cursorShown_) {
    unsetCursor();
    cursorShown_ = false;
  }
}

void View::rebuildCursorRects() {
  discardCursorRects();
  if (enclosingWindow()) resetCursorRects();
  std::vector<View*> children = subviews_;
  for (View* v : children) v->rebuildCursorRects();
}

// Where rectangles overlap, the one added last wins, as the loop keeps going after a match.
void View::applyCursor(Point location) {
  const CursorRect* over = nullptr;
  for (const auto& r : cursorRects_) {
    if (r.rect.contains(location)) over = &r;
  }
  if (!over) {
    if (cursorShown_) unsetCursor();
    cursorShown_ = false;
    return;
  }
  setCursor(over->cursor == Cursor::PointingHand ? Qt::PointingHandCursor : Qt::ArrowCursor);
  cursorShown_ = true;
}

void View::detachFromSuperview() {
  View* up = superview_;
  if (!up) return;
  up->subviews_.erase(std::remove(up->subviews_.begin(), up->subviews_.end(), this), up->subviews_.end());
  std::vector<ConstraintRef> involving;
  for (auto& c : up->constraints_) {
    if (c->first == this || c->second == this) involving.push_back(c);
  }
  // Done while superview_ is still set, because deactivate uses that link to reach the lists that
  // may hold the constraint.
  up->removeConstraints(involving);
  superview_ = nullptr;
  setParent(nullptr);
  up->setNeedsDisplay();
  // With the link gone an inherited appearance falls back to the application's, so the subtree is
  // checked now.
  appearanceMaybeChanged();
}

// Views not named are removed first; re-adding the rest in turn moves each to the end, which
// yields the given order. From a, b, c to c, a: b goes, c moves last, then a moves last, leaving
// c, a.
void View::setSubviews(const std::vector<View*>& views) {
  std::vector<View*> old = subviews_;
  for (View* v : old) {
    if (std::find(views.begin(), views.end(), v) == views.end()) v->removeFromSuperview();
  }
  for (View* v : views) addSubview(v);
}

void View::setHiddenView(bool hidden) {
  hidden_ = hidden;
  // Without a superview the wish is only remembered until addSubview applies it; showing a
  // parentless widget would open it as a window.
  if (superview_) setVisible(!hidden);
  if (superview_) superview_->setNeedsDisplay();
}

void View::layout() { resolveConstraints(); }

// Repeated requests in one turn of the event loop share a single timer. Passing false only clears
// the flag. Without an application object no timer is started, but the flag remains for the next
// layout pass.
void View::setNeedsLayout(bool needs) {
  needsLayout_ = needs;
  if (!needs || layoutScheduled_ || !QCoreApplication::instance()) return;
  layoutScheduled_ = true;
  // The view is the timer's context, so the callback is dropped if the view is destroyed first.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the pass, so that a request made during layout can schedule another one.
    layoutScheduled_ = false;
    View* root = this;
    while (root->superview_) root = root->superview_;
    root->layoutSubtreeIfNeeded();
  });
}

// Parents go first: frames they give their children in layout() mark those children, which are
// then handled later in the same walk.
void View::layoutSubtreeIfNeeded() {
  if (needsLayout_) {
    // Cleared before layout() runs, so a request made inside it survives for the next pass.
    needsLayout_ = false;
    layout();
  }
  std::vector<View*> children = subviews_;
  for (View* v : children) v->layoutSubtreeIfNeeded();
}

// States that first's attribute equals second's attribute plus the constant, and activates it at
// once. A null second makes the constant the value itself.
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
// Picks the list a constraint lives in: a plain width stays with the view itself, an edge tied to
// the superview goes to the superview, and one between siblings goes to their parent.
View* holderOf(const LayoutConstraint& c) {
  if (!c.first) return nullptr;
  if (!c.second) return c.first;
  if (c.second == c.first->superview()) return c.second;
  return c.first->superview() ? c.first->superview() : c.second;
}
}  // namespace

// The active flag keeps a constraint from being listed twice. One without a first view has no
// holder and stays inactive.
void View::activate(const ConstraintRef& c) {
  if (!c || c->active) return;
  View* holder = holderOf(*c);
  if (!holder) return;
  c->active = true;
  holder->constraints_.push_back(c);
  holder->setNeedsLayout(true);
  // A view's own size constants are read by its superview when that lays out, so the superview
  // needs a pass as well.
  if (holder->superview_) holder->superview_->setNeedsLayout(true);
}

void View::deactivate(const ConstraintRef& c) {
  if (!c || !c->active) return;
  c->active = false;
  // These are the places holderOf can choose from, so the constraint is found without recording
  // its holder.
  for (View* v : {c->first, c->second, c->first ? c->first->superview_ : nullptr}) {
    if (!v) continue;
    auto& list = v->constraints_;
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
    v->setNeedsLayout(true);
  }
}

ConstraintRef View::constraintWithIdentifier(const std::string& identifier) const {
  for (const auto& c : constraints_) {
    if (c->identifier == identifier) return c;
  }
  return nullptr;
}

void View::invalidateIntrinsicContentSize() {
  setNeedsLayout(true);
  // The natural size is used by the superview's constraint pass, not by this view's own.
  if (superview_) superview_->setNeedsLayout(true);
}

void View::removeConstraints(const std::vector<ConstraintRef>& list) {
  for (const auto& c : list) {
    if (std::find(constraints_.begin(), constraints_.end(), c) != constraints_.end()) deactivate(c);
    // Deactivating usually removes it already; this covers a constraint whose views have moved
    // since, so that this list is no longer among those searched.
    constraints_.erase(std::remove(constraints_.begin(), constraints_.end(), c), constraints_.end());
  }
}

// A single direct pass, not a general solver: it reads a child's constants and its ties to this
// view. With W 200, leading 10 and trailing -10 give left 10, right 190 and width 180.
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
    // Views that keep this flag are placed by their frames alone, so their constraints have no
    // effect.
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
    // Applied after the child's own constants, so for the same attribute a tie to this view
    // replaces a constant.
    for (const auto& c : constraints_) {
      if (c->active && c->first == s && c->second == this) apply(*c, own(c->secondAttribute) + c->constant);
    }
    Rect f = s->frame_;
    Size natural = s->intrinsicContentSize();
    // A negative natural size means there is none in that direction, and the current size is kept.
    double openWidth = natural.width >= 0 ? natural.width : f.size.width;
    double openHeight = natural.height >= 0 ? natural.height : f.size.height;
    // An explicit width beats the distance between both edges, which beats the natural width;
    // height works alike.
    double w = width ? *width : (left && right) ? *right - *left : openWidth;
    double h = height ? *height : (top && bottom) ? *bottom - *top : openHeight;
    double currentTop = isFlipped() ? f.origin.y : H - f.origin.y - f.size.height;
    // Leading wins over centre and centre over trailing; with none of them the view stays put. A
    // trailing edge at 190 alone with width 50 gives x 140.
    double x = left ? *left : cx ? *cx - w / 2 : right ? *right - w : f.origin.x;
    double y = top ? *top : cy ? *cy - h / 2 : bottom ? *bottom - h : currentTop;
    // The result goes back to y-up when this view is not flipped: with H 100, a top of 10 and
    // height 20 become y 70. Crossed edges give size 0.
    Rect next = Rect::make(x, isFlipped() ? y : H - y - h, std::max(0.0, w), std::max(0.0, h));
    // Setting an equal frame would still ask the superview to redraw, so settled layouts are left
    // untouched.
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
  // Rounded outwards to whole pixels, so partly covered ones at the border are repainted too.
  update(QRectF(r.minX(), top, r.width(), r.height()).toAlignedRect());
  notifyHosts();
}

// Starts with this view and climbs to the root, so an ancestor that shows this content in its own
// way can refresh.
void View::notifyHosts() {
  for (View* v = this; v; v = v->superview_) v->hostedContentChanged();
}

void View::setWantsLayer(bool wants) {
  if (wants == bool(layer_)) return;
  if (wants) {
    layer_ = Layer::make();
    layer_->setChangeHandler([this] { setNeedsDisplay(); });
    // Keeps the picture shown at this moment, including a fade still under way, so a new
    // transition starts from what is on screen.
    layer_->setTransitionHandler([this] {
      double scale = std::max(1.0, devicePixelRatioF());
      transitionFrom_ = presentedPicture(clock().monotonic(), scale);
    });
    syncLayer();
  } else {
    // The handlers capture this view, so they are cut off before the layer is let go, in case
    // something else still holds it.
    layer_->setChangeHandler(nullptr);
    layer_->setTransitionHandler(nullptr);
    transitionFrom_ = QImage();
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
    // With an anchor of 0.5, 0.5 a view of 100 by 40 puts the position at 50, 20, which makes the
    // layer cover the view exactly.
    layer_->setPosition({b.size.width * layer_->anchorPoint().x, b.size.height * layer_->anchorPoint().y});
  }
  if (layer_->geometryFlipped() != isFlipped()) layer_->setGeometryFlipped(isFlipped());
}

// The layer tree with the view's own drawing in it, in the painter's widget
// space (y down); a running transition cross-fades from the picture taken
// when it was added.
void View::paintLayerTree(QPainter& p, double t) {
  const double h = frame_.size.height;
  // Layers are drawn y up, so the painter is turned over; a flipped view's own drawing is turned a
  // second time to run y down again.
  auto paintNow = [&](QPainter& q) {
    q.save();
    q.translate(0, h);
    q.scale(1, -1);
    LayerRenderer::renderRoot(q, *layer_, t, true, [&](QPainter& inner) {
      if (isFlipped()) {
        inner.translate(0, h);
        inner.scale(1, -1);
      }
      GraphicsContext context(inner);
      draw(context, bounds());
    });
    q.restore();
  };
  std::optional<double> fade = transitionFrom_.isNull() ? std::nullopt : layer_->transitionProgress(t);
  if (!fade) {
    // Once the transition is over the old picture is released. A running transition without a
    // picture simply paints the current state.
    if (!layer_->transitionProgress(t)) transitionFrom_ = QImage();
    paintNow(p);
    return;
  }
  // Old picture times (1 - progress) plus new picture times progress.
  double scale = transitionFrom_.devicePixelRatio();
  // The small subtraction keeps rounding noise, such as 20.0000000001, from adding a pixel.
  QSize pixels(std::max(1, static_cast<int>(std::ceil(frame_.size.width * scale - 1e-9))),
               std::max(1, static_cast<int>(std::ceil(h * scale - 1e-9))));
  QImage blend(pixels, QImage::Format_ARGB32_Premultiplied);
  blend.setDevicePixelRatio(scale);
  blend.fill(Qt::transparent);
  {
    QPainter b(&blend);
    b.drawImage(QPointF(0, 0), transitionFrom_);
  }
  // Same size and format as the other picture, so the bytes of the two line up in the loop below.
  QImage now(pixels, QImage::Format_ARGB32_Premultiplied);
  now.setDevicePixelRatio(scale);
  now.fill(Qt::transparent);
  {
    QPainter n(&now);
    n.setRenderHints(p.renderHints());
    paintNow(n);
  }
  // Premultiplied channels mix linearly: an opaque picture stays opaque.
  const int weight = static_cast<int>(std::lround(std::clamp(*fade, 0.0, 1.0) * 256));
  // The weights add up to 256. At progress 0.25 the weight is 64, so old 200 and new 100 give (200
  // * 192 + 100 * 64) >> 8 = 175, while 255 and 255 stay 255.
  for (int y = 0; y < pixels.height(); ++y) {
    auto* out = reinterpret_cast<uchar*>(blend.scanLine(y));
    const auto* in = reinterpret_cast<const uchar*>(now.constScanLine(y));
    for (int i = 0; i < pixels.width() * 4; ++i)
      out[i] = static_cast<uchar>((out[i] * (256 - weight) + in[i] * weight) >> 8);
  }
  p.drawImage(QRectF(0, 0, frame_.size.width, frame_.size.height), blend);
}

// The picture has at least one pixel either way, and stays transparent for a view without a layer.
QImage View::presentedPicture(double t, double scale) {
  int w = std::max(1, static_cast<int>(std::ceil(frame_.size.width * scale - 1e-9)));
  int hpx = std::max(1, static_cast<int>(std::ceil(frame_.size.height * scale - 1e-9)));
  QImage image(w, hpx, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter p(&image);
  // Named colours resolve for the current drawing appearance, so the view's own must be in force
  // while it paints.
  ScopedDrawingAppearance scope(effectiveAppearance());
  if (layer_) paintLayerTree(p, t);
  return image;
}

void View::paintEvent(QPaintEvent*) {
  // Layout may have been requested since the last timer ran; drawing must not use stale frames.
  layoutSubtreeIfNeeded();
  QPainter p(this);
  ScopedDrawingAppearance scope(effectiveAppearance());
  Rect dirty = bounds();
  const double h = frame_.size.height;
  if (layer_) {
    syncLayer();
    double t = clock().monotonic();
    layer_->pruneAnimations(t);
    paintLayerTree(p, t);
    // Each paint books the next one about 16 ms later while animations run, and the flag keeps
    // extra repaints from starting parallel timers. The chain ends by itself when nothing is
    // running.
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

// A scale that is not finite or not positive counts as 1. A widget of 50 by 20 at scale 2 gives
// 100 by 40 pixels, and the size is read after layout, which may change it.
QImage View::renderToImage(double scale) {
  layoutSubtreeIfNeeded();
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  int w = std::max(1, static_cast<int>(std::ceil(width() * scale - 1e-9)));
  int h = std::max(1, static_cast<int>(std::ceil(height() * scale - 1e-9)));
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter p(&image);
  // Draws the view and its children but no window background, so uncovered parts stay transparent.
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
    // Updated before the hook and observers run, so a check triggered from inside them does not
    // report the same change again.
    lastEffective_ = now;
    viewDidChangeEffectiveAppearance();
    appearanceObservers_.notify();
    setNeedsDisplay();
  }
  // Children are visited even when nothing changed here, since their own recorded appearance may
  // differ.
  std::vector<View*> children = subviews_;
  for (View* v : children) v->appearanceMaybeChanged();
}

int View::addAppearanceObserver(std::function<void()> fn) { return appearanceObservers_.add(std::move(fn)); }

void View::removeAppearanceObserver(int id) { appearanceObservers_.remove(id); }

void View::applicationAppearanceChanged() {
  // Roots are gathered first because callbacks may create or destroy views, which changes the
  // registry; each is looked up again before it is used.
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
  // Starts as outside, so a pointer already over the area is reported as entering with the next
  // event.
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

// Handlers may add or remove areas, so the walk goes over copied ids and looks each up again; a
// removed one is skipped.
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
      // Stored before the handler is called, and even when entry and exit are not wanted, so the
      // state stays right for later events.
      it->inside = inside;
      if (options & TrackMouseEnteredAndExited) {
        if (inside) {
          mouseEntered(makeEvent(location, screen));
        } else {
          mouseExited(makeEvent(location, screen));
        }
      }
    }
    // An area with both options gets a move right after the entry, from the same event.
    if (inside && (options & TrackMouseMoved)) mouseMoved(makeEvent(location, screen));
  }
}

void View::enterEvent(QEnterEvent* event) {
  if (!cursorRects_.empty()) applyCursor(toViewPoint(event->position()));
  updateTracking(toViewPoint(event->position()), {event->globalPosition().x(), event->globalPosition().y()}, false);
}

// The flag forces areas to count as left, including those following the visible bounds; the
// far-off point is merely the location handed to mouseExited.
void View::leaveEvent(QEvent*) { updateTracking({-1e9, -1e9}, {}, true); }

void View::mouseMoveEvent(QMouseEvent* event) {
  Point screen{event->globalPosition().x(), event->globalPosition().y()};
  // During a window drag moves go to the window alone, so neither cursors nor tracking areas
  // react.
  if (auto* w = dynamic_cast<Window*>(window()); w && w->isDragging()) {
    w->continueDrag(screen);
    return;
  }
  if (!cursorRects_.empty()) applyCursor(toViewPoint(event->position()));
  updateTracking(toViewPoint(event->position()), screen, false);
}

void View::mousePressEvent(QMouseEvent* event) {
  Point screen{event->globalPosition().x(), event->globalPosition().y()};
  if (event->button() == Qt::RightButton) {
    rightMouseDown(makeEvent(toViewPoint(event->position()), screen, 1, MouseEvent::Button::Right));
  } else {
    mouseDown(makeEvent(toViewPoint(event->position()), screen, 1,
                        event->button() == Qt::LeftButton ? MouseEvent::Button::Left : MouseEvent::Button::Other));
  }
  // Runs after mouseDown. A drag starts from a movable background, or from the top strip when the
  // window draws its own title bar.
  if (event->button() == Qt::LeftButton && mouseDownCanMoveWindow()) {
    auto* w = dynamic_cast<Window*>(window());
    QPoint inWindow = w ? mapTo(w, event->position().toPoint()) : QPoint();
    bool inTitlebar = w && w->drawsOwnTitlebar() && inWindow.y() < Window::kTitlebarAreaHeight;
    if (w && (w->isMovableByWindowBackground() || inTitlebar)) w->beginDrag(screen);
  }
  // Accepting keeps Qt from offering the press to the parent widget, which would deliver it twice.
  event->accept();
}

void View::mouseReleaseEvent(QMouseEvent* event) {
  // The drag ends first, so mouseUp already sees a window at rest.
  if (auto* w = dynamic_cast<Window*>(window()); w && w->isDragging()) w->endDrag();
  mouseUp(makeEvent(toViewPoint(event->position()), {event->globalPosition().x(), event->globalPosition().y()}));
  event->accept();
}

MenuItem* View::enclosingMenuItem() const {
  for (const View* v = this; v; v = v->superview_) {
    if (v->menuItem_) return v->menuItem_;
  }
  return nullptr;
}

// The values are offsets from the superview's edges in y-down terms, so insets at the bottom and
// trailing side are negative: bottom -8 in a height of 100 ends the view at 92. Does nothing
// without a superview.
void pinEdgesToSuperview(View& view, double top, double leading, double bottom, double trailing) {
  View* up = view.superview();
  if (!up) return;
  view.setTranslatesAutoresizingMaskIntoConstraints(false);
  View::constrain(&view, LayoutAttribute::Top, up, LayoutAttribute::Top, top);
  View::constrain(&view, LayoutAttribute::Bottom, up, LayoutAttribute::Bottom, bottom);
  View::constrain(&view, LayoutAttribute::Leading, up, LayoutAttribute::Leading, leading);
  View::constrain(&view, LayoutAttribute::Trailing, up, LayoutAttribute::Trailing, trailing);
}

// The superview holds the centre constraints and the view holds its size; a centre at 100 with
// width 80 gives x 60.
void centerWithSizeInSuperview(View& view, double width, double height) {
  View* up = view.superview();
  if (!up) return;
  view.setTranslatesAutoresizingMaskIntoConstraints(false);
  View::constrain(&view, LayoutAttribute::CenterX, up, LayoutAttribute::CenterX);
  View::constrain(&view, LayoutAttribute::CenterY, up, LayoutAttribute::CenterY);
  View::constrain(&view, LayoutAttribute::Width, width);
  View::constrain(&view, LayoutAttribute::Height, height);
}

// Wakes a view once, parents before children. The walk passes through views already awake, so
// subviews added later are reached by another call.
void awakeViewTree(View& root) {
  if (!root.awoken_) {
    root.awoken_ = true;
    root.awakeFromLayout();
  }
  std::vector<View*> children = root.subviews();
  for (View* v : children) awakeViewTree(*v);
}

void removeSubviews(View& view) {
  // Copied, because each removal shortens the view's own list. The removed views are not deleted.
  std::vector<View*> children = view.subviews();
  for (View* v : children) v->removeFromSuperview();
}

void addConstrainedSubview(View& superview, View* view, const EdgeConstants& edges) {
  // Comes first, because constraints are filed by looking at the superview link.
  superview.addSubview(view);
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  const std::pair<const std::optional<double>&, LayoutAttribute> relative[] = {
      {edges.top, LayoutAttribute::Top},         {edges.leading, LayoutAttribute::Leading},
      {edges.bottom, LayoutAttribute::Bottom},   {edges.trailing, LayoutAttribute::Trailing},
      {edges.centerX, LayoutAttribute::CenterX}, {edges.centerY, LayoutAttribute::CenterY}};
  for (const auto& [constant, attribute] : relative) {
    if (constant) View::constrain(view, attribute, &superview, attribute, *constant);
  }
  if (edges.width) View::constrain(view, LayoutAttribute::Width, *edges.width);
  if (edges.height) View::constrain(view, LayoutAttribute::Height, *edges.height);
}

// Shows the overlay only where the first view has painted. Both must exist, and as subviews they
// are deleted along with this one.
MaskedOverlayView::MaskedOverlayView(View* view, View* overlay) : view_(view), overlay_(overlay) {
  for (View* part : {view_, overlay_}) {
    addSubview(part);
    // Painted here, through each other, never on their own.
    part->setHiddenView(true);
  }
  setFrameSize(intrinsicContentSize());
}

Size MaskedOverlayView::intrinsicContentSize() const {
  const Size natural = view_->intrinsicContentSize();
  const Size frame = view_->frame().size;
  return {natural.width == noIntrinsicMetric ? frame.width : natural.width,
          natural.height == noIntrinsicMetric ? frame.height : natural.height};
}

void MaskedOverlayView::layout() {
  View::layout();
  // Both parts are stretched to the same bounds after constraints are resolved, so their pictures
  // match pixel for pixel.
  view_->setFrame(bounds());
  overlay_->setFrame(bounds());
}

void MaskedOverlayView::draw(GraphicsContext& context, const Rect&) {
  layoutSubtreeIfNeeded();
  const double scale = std::max(1.0, devicePixelRatioF());
  const QImage shape = view_->renderToImage(scale);
  QImage picture = overlay_->renderToImage(scale);
  {
    QPainter mask(&picture);
    // Multiplies the overlay by the shape's alpha: full alpha keeps a pixel, half alpha halves it,
    // and zero removes it. The shape's colours play no part.
    mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    mask.drawImage(QPointF(0, 0), shape);
  }
  context.painter().drawImage(QPointF(0, 0), picture);
}

// The caller owns the result until it is added to a superview.
MaskedOverlayView* maskedOverlay(View* view, View* overlay) { return new MaskedOverlayView(view, overlay); }

}  // namespace platform
