#pragma once
// A view over QWidget with the geometry, hooks and appearance the libraries
// expect of a desktop view:
// - frame in the superview's coordinates; a flipped view's y grows downward,
//   an unflipped one's upward from its bottom edge (the default);
// - layout() and draw() hooks, needs-layout and needs-display requests;
// - an optional backing layer (wantsLayer) whose tree is painted over the
//   view's own drawing; while an animation of the tree runs or a layer has
//   live content (Layer::hasLiveContent), the view paints again about every
//   16 ms, and with none it asks for no frame, so a view whose animations
//   are removed costs nothing;
// - appearance by name, inherited from the superview and the application,
//   with a change call;
// - tracking areas for pointer entry, exit and movement, and mouse buttons;
// - a small set of equal-to constraints (edges, centre, width, height)
//   resolved when the superview lays out, and a natural (intrinsic) size
//   for the dimensions they leave open;
// - cursor rectangles, a hook when the view moves into or out of a window,
//   and a once-only awake step that scene builders send.
// A superview owns its subviews (Qt parent); a view removed from its
// superview is not deleted: whoever removed it keeps it or deletes it.

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ObserverList.h"

namespace platform {

class GraphicsContext;
class View;
class MenuItem;
class Window;

enum TrackingOptions : unsigned {
  TrackMouseEnteredAndExited = 0x01,
  TrackMouseMoved = 0x02,
  TrackActiveAlways = 0x80,
  TrackInVisibleRect = 0x200,
};

struct TrackingArea {
  int id = 0;
  Rect rect;
  unsigned options = 0;
  bool inside = false;
};

// The pointer's shapes that views ask for over their cursor rectangles.
enum class Cursor { Arrow, PointingHand };

struct CursorRect {
  Rect rect;  // in the view's coordinates
  Cursor cursor = Cursor::Arrow;
};

struct MouseEvent {
  Point location;  // in the view's coordinates
  Point screenLocation;
  int clickCount = 1;
  enum class Button { Left, Right, Other } button = Button::Left;
};

enum class LayoutAttribute { Top, Bottom, Leading, Trailing, Width, Height, CenterX, CenterY };

// "first.attribute == second.attribute + constant", or "first.attribute ==
// constant" without a second view. Only constraints to the first view's
// superview and size constants take part in layout.
struct LayoutConstraint {
  View* first = nullptr;
  LayoutAttribute firstAttribute = LayoutAttribute::Top;
  View* second = nullptr;
  LayoutAttribute secondAttribute = LayoutAttribute::Top;
  double constant = 0;
  bool active = false;
  // A name to find the constraint by among a view's constraints ("width").
  std::string identifier;
};
using ConstraintRef = std::shared_ptr<LayoutConstraint>;

class View : public QWidget {
 public:
  explicit View(const Rect& frame = {});
  ~View() override;

  // Geometry.
  Rect frame() const { return frame_; }
  void setFrame(const Rect& frame);
  void setFrameSize(Size size);
  void setFrameOrigin(Point origin);
  Rect bounds() const { return Rect{{0, 0}, frame_.size}; }
  virtual bool isFlipped() const { return false; }
  // Converts a point of this view into another view of the same window (or
  // into window coordinates, y down, when other is null).
  Point convert(Point p, const View* other) const;
  // The view's rectangle in the screen's coordinates (y down).
  Rect screenRect() const;

  // Hierarchy.
  enum class Ordering { Above, Below };
  // Called before the view joins a superview (the new one) or leaves its
  // superview (null); a move between superviews calls it once.
  virtual void viewWillMoveToSuperview(View* newSuperview) { (void)newSuperview; }
  void addSubview(View* view);
  void addSubview(View* view, Ordering ordering, View* relativeTo);
  void removeFromSuperview();
  const std::vector<View*>& subviews() const { return subviews_; }
  // Replaces the subview list: views not in the new list are removed.
  void setSubviews(const std::vector<View*>& views);
  View* superview() const { return superview_; }
  // The window whose content view holds this view (through its superviews), or null.
  Window* enclosingWindow() const;
  // Called on the view and every view below it before they move into
  // another window (null: out of any window): on joining a superview, on
  // leaving one, and when a window's content view is set.
  virtual void viewWillMoveToWindow(Window* newWindow) { (void)newWindow; }
  bool isHiddenView() const { return hidden_; }
  void setHiddenView(bool hidden);
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // Layout.
  virtual void layout();
  bool needsLayout() const { return needsLayout_; }
  void setNeedsLayout(bool needs = true);
  void layoutSubtreeIfNeeded();
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool on) { translatesMask_ = on; }
  // Constraints held by this view (size constants on itself, edges of its subviews).
  const std::vector<ConstraintRef>& constraints() const { return constraints_; }
  // Makes and activates a constraint; it is kept by the right holder.
  static ConstraintRef constrain(View* first, LayoutAttribute a, View* second, LayoutAttribute b, double constant = 0);
  static ConstraintRef constrain(View* first, LayoutAttribute a, double constant);
  static void activate(const ConstraintRef& c);
  static void deactivate(const ConstraintRef& c);
  void removeConstraints(const std::vector<ConstraintRef>& list);
  // The first of this view's constraints with that identifier, or null.
  ConstraintRef constraintWithIdentifier(const std::string& identifier) const;
  // The natural size of the content: a dimension that the constraints of a
  // view held by constraints leave open takes it. noIntrinsicMetric (the
  // default, for either dimension) leaves the frame's. Controls give the
  // size their text and image need.
  static constexpr double noIntrinsicMetric = -1;
  virtual Size intrinsicContentSize() const { return {noIntrinsicMetric, noIntrinsicMetric}; }
  // Tells the superview to lay out again (the natural size changed).
  void invalidateIntrinsicContentSize();

  // The awake step of a view built by a scene: sent once per view, after the
  // whole scene is built and before its controller's viewDidLoad, by
  // awakeViewTree (which ViewController::view and Storyboard call).
  // Overrides call the base first. Views made in code outside a scene never
  // get it unless their owner calls awakeViewTree.
  virtual void awakeFromLayout() {}
  bool hasAwoken() const { return awoken_; }

  // Drawing.
  virtual void draw(GraphicsContext& context, const Rect& dirty);
  // Asks for a repaint of the whole view, or of a rectangle of it (in the
  // view's coordinates). Overridable so that tests can watch the requests.
  virtual void setNeedsDisplay();
  virtual void setNeedsDisplayInRect(const Rect& rect);
  bool wantsLayer() const { return bool(layer_); }
  void setWantsLayer(bool wants);
  // The backing layer (absent unless wantsLayer); its bounds follow the view
  // and its geometry is flipped when the view is.
  const LayerRef& layer() const { return layer_; }
  // A picture of the view and its subviews at the scale (for status items,
  // previews and tests).
  QImage renderToImage(double scale = 1);

  // Appearance.
  const std::optional<std::string>& appearance() const { return appearance_; }
  void setAppearance(std::optional<std::string> name);
  std::string effectiveAppearance() const;
  virtual void viewDidChangeEffectiveAppearance() {}
  int addAppearanceObserver(std::function<void()> fn);
  void removeAppearanceObserver(int id);

  // Pointer.
  int addTrackingArea(const Rect& rect, unsigned options);
  void removeTrackingArea(int id);
  void removeAllTrackingAreas();
  const std::vector<TrackingArea>& trackingAreas() const { return trackingAreas_; }
  virtual void updateTrackingAreas() {}
  virtual void mouseEntered(const MouseEvent&) {}
  virtual void mouseExited(const MouseEvent&) {}
  virtual void mouseMoved(const MouseEvent&) {}
  virtual void mouseDown(const MouseEvent&) {}
  virtual void mouseUp(const MouseEvent&) {}
  virtual void rightMouseDown(const MouseEvent&) {}
  // Whether a press on this view may drag a window that is movable by its
  // background; controls say no.
  virtual bool mouseDownCanMoveWindow() const { return true; }

  // Cursor rectangles: while the pointer is over one, the pointer takes its
  // cursor (the last added rectangle wins where they overlap); elsewhere the
  // view shows its superview's. They are rebuilt (discarded, then
  // resetCursorRects) when the view moves into a window, when its size
  // changes or its window's size changes while it is in a window, and when
  // its window is asked to (Window::invalidateCursorRectsForView); nothing
  // else rebuilds them, so they keep the state of the last rebuild. A view
  // outside any window has none.
  virtual void resetCursorRects() {}
  void addCursorRect(const Rect& rect, Cursor cursor);
  void discardCursorRects();
  const std::vector<CursorRect>& cursorRects() const { return cursorRects_; }
  // Discards and rebuilds the rectangles of this view and every view below it.
  void rebuildCursorRects();

  // The menu item whose custom view contains this view, if any.
  MenuItem* enclosingMenuItem() const;
  void setEnclosingMenuItem(MenuItem* item) { menuItem_ = item; }

  // A view that shows its subviews somewhere else than on screen (a status
  // item) hears of every change below it.
  virtual void hostedContentChanged() {}

  // What a description of the windows (WindowDescription.h) lists for this
  // view beside its class and place, as name and value pairs. Places are in
  // the view's widget coordinates (y down from its top-left corner).
  using Facts = std::vector<std::pair<std::string, std::string>>;
  virtual void describe(Facts& facts) const { (void)facts; }

  // Notifies every view of a change of the application's appearance.
  static void applicationAppearanceChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void applyGeometry();
  void placeSubviews();
  void detachFromSuperview();
  void resolveConstraints();
  void appearanceMaybeChanged();
  void updateTracking(Point location, Point screen, bool left);
  Point toViewPoint(const QPointF& widgetPoint) const;
  void syncLayer();
  void notifyHosts();
  void applyCursor(Point location);
  void moveTreeToWindow(Window* from, Window* to);
  // The view's picture as shown at that moment (layer tree and own drawing).
  QImage presentedPicture(double time, double scale);
  void paintLayerTree(QPainter& painter, double time);

  Rect frame_;
  View* superview_ = nullptr;
  std::vector<View*> subviews_;
  bool hidden_ = false;
  int tag_ = 0;
  bool needsLayout_ = true;
  bool layoutScheduled_ = false;
  bool translatesMask_ = true;
  std::vector<ConstraintRef> constraints_;
  LayerRef layer_;
  std::optional<std::string> appearance_;
  std::string lastEffective_;
  ObserverList<> appearanceObservers_;
  std::vector<TrackingArea> trackingAreas_;
  int nextTrackingId_ = 1;
  MenuItem* menuItem_ = nullptr;
  bool animationTick_ = false;
  bool awoken_ = false;
  std::vector<CursorRect> cursorRects_;
  bool cursorShown_ = false;
  // What the view showed when the latest transition was added.
  QImage transitionFrom_;

  friend void awakeViewTree(View& root);
  friend class Window;
};

// A view whose y grows downward from its top edge (scenes built top-down).
class FlippedView : public View {
 public:
  using View::View;
  bool isFlipped() const override { return true; }
};

// Shows an overlay through another view's own shape: the overlay (a
// gradient, a picture, ...) is painted only where the view paints, as
// opaque as the view is there (a gradient through text, for example). The
// view keeps its layout but is not shown itself. Both become subviews
// filling this one; its natural size, and its first frame, is the view's
// (its intrinsicContentSize, its frame size for a dimension it leaves open).
class MaskedOverlayView : public View {
 public:
  MaskedOverlayView(View* view, View* overlay);

  View* maskView() const { return view_; }
  View* overlay() const { return overlay_; }

  bool isFlipped() const override { return true; }
  Size intrinsicContentSize() const override;
  void layout() override;
  void draw(GraphicsContext& context, const Rect& dirty) override;

 private:
  View* view_;
  View* overlay_;
};

// The view with the overlay shown through its shape (MaskedOverlayView).
MaskedOverlayView* maskedOverlay(View* view, View* overlay);

// Pins the view's edges to its superview's (edge = superview's edge +
// constant, each constant added as it is); nothing without a superview.
void pinEdgesToSuperview(View& view, double top = 0, double leading = 0, double bottom = 0, double trailing = 0);
// Centres the view in its superview with a fixed size; nothing without a superview.
void centerWithSizeInSuperview(View& view, double width, double height);
// Removes every subview, in order.
void removeSubviews(View& view);
// Sends awakeFromLayout to every view of the tree (the root first, then its
// subviews in order, depth first) that has not had it yet.
void awakeViewTree(View& root);

// Constants of constraints to a superview (edges and centres: the
// superview's same attribute plus the constant) and of a fixed size; an
// absent one makes no constraint.
struct EdgeConstants {
  std::optional<double> top, leading, bottom, trailing, centerX, centerY, width, height;
};
// Adds the view to the superview, held by those constraints (it no longer
// keeps its frame from the autoresizing mask).
void addConstrainedSubview(View& superview, View* view, const EdgeConstants& edges);

}  // namespace platform
