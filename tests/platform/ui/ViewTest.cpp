/*
 * Checks the view tree: placing frames, ordering and moving subviews, constraints, inherited
 * appearance, mouse tracking, rendering and masks. Small View subclasses record the calls they
 * receive or paint plain colours, and the tests compare those records or single pixels with worked
 * values. Many of the numbers rest on one rule: an unflipped view measures y from its bottom edge,
 * while Qt widgets and images measure from the top. Views created with new are left to their
 * superview while attached, and the tests delete the ones that end up without one.
 */
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <memory>

#include "platform/ui/Appearance.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/View.h"
#include "tests/support/ui/Printers.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace platform;

// Measures y downwards from the top, as Qt does, so child frames need no turning over.
class FlippedView : public View {
 public:
  using View::View;
  bool isFlipped() const override { return true; }
};

// Keeps mouse calls as text in the order they arrive, so that one comparison checks kind, position
// and sequence together.
class RecordingView : public View {
 public:
  using View::View;
  std::vector<std::string> events;
  int appearanceChanges = 0;
  void mouseEntered(const MouseEvent& e) override { events.push_back(fmt("enter", e)); }
  // Written without a position, because the Qt leave event that causes it carries none.
  void mouseExited(const MouseEvent&) override { events.push_back("exit"); }
  void mouseMoved(const MouseEvent& e) override { events.push_back(fmt("move", e)); }
  void mouseDown(const MouseEvent& e) override { events.push_back(fmt("down", e)); }
  void viewDidChangeEffectiveAppearance() override { ++appearanceChanges; }

 private:
  // The casts cut off fractions, so 10.9 would be recorded as 10; the tests use whole coordinates.
  static std::string fmt(const char* what, const MouseEvent& e) {
    return std::string(what) + " " + std::to_string(int(e.location.x)) + "," + std::to_string(int(e.location.y));
  }
};

// Paints its bounds red and a 10 x 10 blue square at its origin.
class SquareView : public View {
 public:
  using View::View;
  // Public and changeable, so that one test can render the same view both ways up.
  bool flipped = false;
  bool isFlipped() const override { return flipped; }
  void draw(GraphicsContext& c, const Rect&) override {
    // The order matters: the red fill covers the whole bounds and would hide the blue square if it
    // came second.
    c.fillRect(bounds(), Color::rgba(1, 0, 0));
    c.fillRect(Rect::make(0, 0, 10, 10), Color::rgba(0, 0, 1));
  }
};

class ViewTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::qtApplication(); }
  testing_support::ScopedAppearance appearance_{AppearanceName::light};
};

TEST_F(ViewTest, UnflippedSuperviewsPlaceFramesFromTheirBottom) {
  View root(Rect::make(0, 0, 100, 100));
  auto* child = new View(Rect::make(10, 0, 30, 20));
  root.addSubview(child);
  // Height of the superview minus y minus own height: 100 - 0 - 20 = 80. At a height of 150 the
  // same sum gives 130, though the child's frame is unchanged.
  EXPECT_EQ(child->geometry(), QRect(10, 80, 30, 20));  // y = 0 sits at the bottom
  root.setFrameSize({100, 150});                        // grows upward: the child stays at the bottom
  EXPECT_EQ(child->geometry(), QRect(10, 130, 30, 20));
  FlippedView flipped(Rect::make(0, 0, 100, 100));
  auto* other = new View(Rect::make(10, 0, 30, 20));
  flipped.addSubview(other);
  EXPECT_EQ(other->geometry(), QRect(10, 0, 30, 20));
  // The child itself is unflipped, so its origin is its lower-left corner, which lies 20 below the
  // top of the flipped superview.
  EXPECT_EQ(other->convert({0, 0}, &flipped), (Point{10, 20}));  // its bottom-left corner
}

TEST_F(ViewTest, SubviewsKeepTheirOrderAndRemovedViewsStayAlive) {
  View root(Rect::make(0, 0, 50, 50));
  auto* a = new View();
  auto* b = new View();
  auto* c = new View();
  root.addSubview(a);
  root.addSubview(b);
  // Without a sibling to refer to, Below places the view behind all the others.
  root.addSubview(c, View::Ordering::Below, nullptr);
  EXPECT_THAT(root.subviews(), testing::ElementsAre(c, a, b));
  // Adding a view that is already a subview moves it instead of listing it twice: c leaves the
  // front and lands just after a.
  root.addSubview(c, View::Ordering::Above, a);
  EXPECT_THAT(root.subviews(), testing::ElementsAre(a, c, b));
  b->removeFromSuperview();
  EXPECT_EQ(b->superview(), nullptr);
  EXPECT_THAT(root.subviews(), testing::ElementsAre(a, c));
  delete b;  // removed views belong to the caller
  // Only detaches the views; a and c are still valid and have to be deleted below.
  removeSubviews(root);
  EXPECT_TRUE(root.subviews().empty());
  delete a;
  delete c;
}

TEST_F(ViewTest, ConstraintsPinCentreAndSizeSubviews) {
  View root(Rect::make(0, 0, 100, 60));
  auto* pinned = new View();
  root.addSubview(pinned);
  // Left and right edges both shift by 2, so the view runs from 2 to 102: it keeps the full width
  // of 100 and sticks out on the right.
  pinEdgesToSuperview(*pinned, 0, 2, 0, 2);  // insets added as they are
  auto* centred = new View();
  root.addSubview(centred);
  // Centred in 100 x 60 this gives x = (100 - 20) / 2 = 40 and y = (60 - 10) / 2 = 25.
  centerWithSizeInSuperview(*centred, 20, 10);
  auto* alone = new View(Rect::make(5, 5, 5, 5));
  pinEdgesToSuperview(*alone);  // without a superview: nothing
  EXPECT_TRUE(alone->translatesAutoresizingMaskIntoConstraints());
  EXPECT_TRUE(alone->constraints().empty());
  delete alone;
  // Constraints take effect in a layout pass, so one is run before the frames are read, and again
  // after the root is resized.
  root.layoutSubtreeIfNeeded();
  EXPECT_EQ(pinned->frame(), Rect::make(2, 0, 100, 60));
  EXPECT_EQ(centred->frame(), Rect::make(40, 25, 20, 10));
  root.setFrameSize({200, 60});
  root.layoutSubtreeIfNeeded();
  EXPECT_EQ(pinned->frame(), Rect::make(2, 0, 200, 60));
  // A constraint that ties a subview to its superview is kept by the superview; one that concerns
  // a single view stays with that view.
  EXPECT_EQ(root.constraints().size(), 6u);      // four edges, two centre lines
  EXPECT_EQ(centred->constraints().size(), 2u);  // its own width and height
}

TEST_F(ViewTest, AppearanceIsInheritedAndChangesAreAnnounced) {
  View root(Rect::make(0, 0, 10, 10));
  auto* child = new RecordingView();
  root.addSubview(child);
  int observed = 0;
  child->addAppearanceObserver([&] { ++observed; });
  EXPECT_EQ(child->effectiveAppearance(), AppearanceName::light);
  // The child has no appearance of its own, so it takes the root's and hears of the change once,
  // through both the override and the observer.
  root.setAppearance(AppearanceName::dark);
  EXPECT_EQ(child->effectiveAppearance(), AppearanceName::dark);
  EXPECT_EQ(child->appearanceChanges, 1);
  EXPECT_EQ(observed, 1);
  root.setAppearance(AppearanceName::dark);  // no change
  EXPECT_EQ(child->appearanceChanges, 1);
  // Clearing the root's own appearance returns the child to the application's light one, which is
  // the second change; the application's switch to vibrantDark is the third.
  root.setAppearance(std::nullopt);
  setApplicationAppearance(AppearanceName::vibrantDark);  // follows the application
  EXPECT_EQ(child->effectiveAppearance(), AppearanceName::vibrantDark);
  EXPECT_EQ(child->appearanceChanges, 3);
}

TEST_F(ViewTest, TrackingAreasReportEntryMovementAndExitInViewCoordinates) {
  RecordingView v(Rect::make(0, 0, 100, 100));
  // The area is given in view coordinates, so in the widget's coordinates it covers y from 50 to
  // 100.
  v.addTrackingArea(Rect::make(0, 0, 50, 50), TrackMouseEnteredAndExited | TrackMouseMoved);
  // sendEvent delivers at once, so the records are complete without running the event loop.
  auto move = [&](double x, double y) {
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&v, &e);
  };
  move(10, 20);  // widget y 20 is view y 80: outside the lower-left area
  // View y is 100 - 90 = 10, inside the area: this one event yields both an entry and a movement.
  // The next is already inside and yields a movement only.
  move(10, 90);
  move(20, 95);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&v, &leave);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 95), QPointF(5, 95), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&v, &press);
  // The first move leaves no record. The press needs no tracking area, but its position is turned
  // over in the same way: 100 - 95 = 5.
  EXPECT_THAT(v.events, testing::ElementsAre("enter 10,10", "move 10,10", "move 20,5", "exit", "down 5,5"));
}

TEST_F(ViewTest, RendersDrawingLayersAndSubviewsInTheirGeometry) {
  View root(Rect::make(0, 0, 40, 40));
  root.setWantsLayer(true);
  root.layer()->setBackgroundColor(Color::rgba(1, 1, 1));
  // Fills the lower right quarter; at scale 2 that is pixels 40 to 80 in both directions.
  auto* square = new SquareView(Rect::make(20, 0, 20, 20));
  root.addSubview(square);
  auto dot = Layer::make();
  dot->setFrame(Rect::make(0, 30, 10, 10));  // top left in the unflipped root layer
  dot->setBackgroundColor(Color::rgba(0, 1, 0));
  root.layer()->addSublayer(dot);
  // Two pixels per unit: the 40 x 40 view becomes 80 x 80, and the dot, 10 units high at the top,
  // covers pixels 0 to 20.
  QImage img = root.renderToImage(2);
  ASSERT_EQ(img.size(), QSize(80, 80));
  EXPECT_EQ(img.pixelColor(10, 10), QColor(0, 255, 0));  // the layer
  EXPECT_EQ(img.pixelColor(70, 50), QColor(255, 0, 0));  // the subview, lower right
  // The blue square spans pixels 40 to 60 across and 60 to 80 down, so (45, 75) falls inside it
  // and (70, 50) above remains red.
  EXPECT_EQ(img.pixelColor(45, 75), QColor(0, 0, 255));  // its origin square: bottom left
  EXPECT_EQ(img.pixelColor(10, 50), QColor(255, 255, 255));
  square->flipped = true;
  img = root.renderToImage(2);
  EXPECT_EQ(img.pixelColor(45, 45), QColor(0, 0, 255));  // origin now at the top left
}

// Counts how often it is told that something among the views below it has changed.
class HostView : public View {
 public:
  using View::View;
  int changes = 0;
  void hostedContentChanged() override { ++changes; }
};

TEST_F(ViewTest, ChangesBelowAHostReachIt) {
  HostView host(Rect::make(0, 0, 10, 10));
  auto* child = new View(Rect::make(0, 0, 5, 5));
  host.addSubview(child);
  // Read after the child was added, so that the adding itself cannot satisfy the check. Only
  // growth is tested, as one change may be announced more than once.
  int before = host.changes;
  child->setWantsLayer(true);
  child->layer()->setBackgroundColor(Color::rgba(0, 0, 0));
  EXPECT_GT(host.changes, before);
  before = host.changes;
  child->setFrame(Rect::make(1, 1, 5, 5));
  EXPECT_GT(host.changes, before);
}

// Records the superview moves and the repaint requests it hears of.
class MovingView : public View {
 public:
  using View::View;
  std::vector<std::string> moves;
  int wholeRepaints = 0;
  std::vector<Rect> rectRepaints;
  // A null target means that the view is leaving without a new superview; otherwise the tag tells
  // which one it goes to.
  void viewWillMoveToSuperview(View* to) override { moves.push_back(to ? "to " + std::to_string(to->tag()) : "away"); }
  // Both repaint overrides count first and then pass the request on, so the view still behaves
  // like a plain one.
  void setNeedsDisplay() override {
    ++wholeRepaints;
    View::setNeedsDisplay();
  }
  void setNeedsDisplayInRect(const Rect& r) override {
    rectRepaints.push_back(r);
    View::setNeedsDisplayInRect(r);
  }
};

TEST_F(ViewTest, AViewHearsOnceOfEveryMoveBetweenSuperviews) {
  View first(Rect::make(0, 0, 50, 50));
  first.setTag(1);
  View second(Rect::make(0, 0, 50, 50));
  second.setTag(2);
  auto* v = new MovingView(Rect::make(0, 0, 10, 10));
  first.addSubview(v);
  first.addSubview(v);   // already there: no move
  // A direct change of superview is one move: "to 2" follows "to 1" with no "away" between them.
  second.addSubview(v);  // straight from one to the other
  v->removeFromSuperview();
  v->removeFromSuperview();  // no superview: nothing
  EXPECT_THAT(v->moves, testing::ElementsAre("to 1", "to 2", "away"));
  delete v;
}

TEST_F(ViewTest, ARepaintOfARectangleIsAskedInTheViewsCoordinates) {
  MovingView v(Rect::make(0, 0, 40, 30));
  // The rectangle must be heard as it was given, with y from the bottom; in widget coordinates its
  // y would be 30 - 4 - 8 = 18. A request for a part must not grow into one for the whole view
  // either.
  v.setNeedsDisplayInRect(Rect::make(2, 4, 6, 8));
  ASSERT_EQ(v.rectRepaints.size(), 1u);
  EXPECT_EQ(v.rectRepaints[0], Rect::make(2, 4, 6, 8));
  EXPECT_EQ(v.wholeRepaints, 0);
}

}  // namespace

namespace {

// A half-transparent disc in the left half of its bounds (its natural size
// is 40 x 20) over nothing.
class DiscView : public View {
 public:
  using View::View;
  bool isFlipped() const override { return true; }
  Size intrinsicContentSize() const override { return {40, 20}; }
  void draw(GraphicsContext& c, const Rect&) override {
    QPainter& p = c.painter();
    // Without smoothing a pixel is either covered or not, so the disc's edge brings no
    // intermediate alpha values.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 255));
    // A circle of radius 10 around (10, 10). The point (1, 1) is about 12.7 away from the centre
    // and so stays empty.
    p.drawEllipse(QRectF(0, 0, 20, 20));
    p.setBrush(QColor(0, 0, 0, 128));
    p.fillRect(QRectF(30, 5, 10, 10), QColor(0, 0, 0, 128));
  }
};

// Left half green, right half blue: an overlay that fills whatever it is given.
class HalvesView : public View {
 public:
  using View::View;
  void draw(GraphicsContext& c, const Rect&) override {
    // The split follows the current bounds: at a width of 40 the colours meet at x = 20.
    c.fillRect(Rect::make(0, 0, bounds().width() / 2, bounds().height()), Color::rgba(0, 1, 0));
    c.fillRect(Rect::make(bounds().width() / 2, 0, bounds().width() / 2, bounds().height()), Color::rgba(0, 0, 1));
  }
};

}  // namespace

TEST_F(ViewTest, AMaskedOverlayShowsTheOverlayThroughTheViewsShape) {
  auto* disc = new DiscView;
  auto* halves = new HalvesView;
  // The pointer owns only the overlay view; disc and halves are its subviews and are not deleted
  // separately.
  std::unique_ptr<MaskedOverlayView> masked(maskedOverlay(disc, halves));
  // The view's natural size; the view keeps its layout but is not shown.
  EXPECT_EQ(masked->frame().size, (Size{40, 20}));
  EXPECT_EQ(masked->intrinsicContentSize(), (Size{40, 20}));
  EXPECT_EQ(masked->subviews(), (std::vector<View*>{disc, halves}));
  // The disc serves as the mask alone. If it were shown as well, its black would cover the
  // overlay's colours.
  EXPECT_TRUE(disc->isHiddenView());
  masked->setFrameSize({40, 20});
  masked->layoutSubtreeIfNeeded();
  EXPECT_EQ(disc->frame(), Rect::make(0, 0, 40, 20));
  EXPECT_EQ(halves->frame(), Rect::make(0, 0, 40, 20));

  // Points are in view units, with the expected colour. The overlay supplies the colour and the
  // disc view the alpha: at (35, 10) blue meets an alpha of 128 and gives half-transparent blue.
  struct Case {
    int x, y;
    QColor colour;
  } cases[] = {
      {10, 10, QColor(0, 255, 0, 255)},  // inside the disc, over the green half
      {1, 1, QColor(0, 0, 0, 0)},        // the disc's corner: outside its shape
      {25, 10, QColor(0, 0, 0, 0)},      // between the shapes
      {35, 10, QColor(0, 0, 255, 128)},  // the half-transparent square, over the blue half
  };
  for (double scale : {1.0, 2.0}) {
    // This format stores colours without multiplying them by alpha, so the half-transparent blue
    // is held as 255 with alpha 128.
    QImage picture = masked->renderToImage(scale).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), QSize(int(40 * scale), int(20 * scale)));
    for (const Case& c : cases) {
      // The point is scaled along with the picture: (35, 10) is read at pixel (70, 20) when the
      // scale is 2.
      const QColor seen = picture.pixelColor(int(c.x * scale), int(c.y * scale));
      EXPECT_NEAR(seen.alpha(), c.colour.alpha(), 2) << c.x << "," << c.y << " at " << scale;
      // A fully transparent pixel has no meaningful colour, so its alpha is all that is compared.
      if (c.colour.alpha() == 0) continue;
      EXPECT_NEAR(seen.red(), c.colour.red(), 2) << c.x << "," << c.y;
      EXPECT_NEAR(seen.green(), c.colour.green(), 2) << c.x << "," << c.y;
      EXPECT_NEAR(seen.blue(), c.colour.blue(), 2) << c.x << "," << c.y;
    }
  }
  // A view without a natural size keeps its frame's.
  auto* plain = new View(Rect::make(0, 0, 12, 7));
  // A plain View reports no natural size, so the overlay takes 12 x 7 from its frame.
  std::unique_ptr<MaskedOverlayView> sized(maskedOverlay(plain, new HalvesView));
  EXPECT_EQ(sized->frame().size, (Size{12, 7}));
}
