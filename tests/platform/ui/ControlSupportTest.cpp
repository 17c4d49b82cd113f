// What the layer-drawn controls need of the views: colours that replace
// their alpha, changes without duration, the cross-fade, the press
// animation, natural sizes and constraint identifiers, cursor rectangles,
// the window hook and the awake step of scenes.

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <cmath>
#include <limits>

#include "platform/ui/Animation.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/PressAnimation.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/FakeTextMeasurer.h"
#include "tests/support/ui/Printers.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace platform;

class ControlSupportTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::qtApplication(); }
  double now() { return time_.clock().monotonic(); }
  // Moves virtual time forward to that moment.
  void advanceTo(double moment) { time_.advance(moment - now()); }

  testing_support::ScopedAppearance appearance_{AppearanceName::light};
  testing_support::VirtualTimeEnvironment time_;
};

QColor pixelAt(View& view, int x, int y) { return view.renderToImage(1).pixelColor(x, y); }

TEST_F(ControlSupportTest, ANamedColourWithItsAlphaReplacedKeepsExactlyThatAlpha) {
  struct Case {
    const char* appearance;
    Color color;
    Color expected;
  };
  const Color quaternary = Color::system("quaternaryLabelColor");  // white or black at 10 %
  const Case cases[] = {
      {AppearanceName::dark, quaternary.withAlphaReplaced(0.4), Color::rgba(1, 1, 1, 0.4)},
      {AppearanceName::dark, quaternary.withAlpha(0.4), Color::rgba(1, 1, 1, 0.1 * 0.4)},
      {AppearanceName::light, quaternary.withAlphaReplaced(0.4), Color::rgba(0, 0, 0, 0.4)},
      {AppearanceName::light, Color::system("systemBlueColor").withAlphaReplaced(0.22),
       Color::rgb255(0, 122, 255, 0.22)},
      // A later withAlpha multiplies again.
      {AppearanceName::dark, quaternary.withAlphaReplaced(0.4).withAlpha(0.5), Color::rgba(1, 1, 1, 0.05)},
  };
  for (const auto& c : cases) {
    Color resolved = resolveColor(c.color, c.appearance);
    EXPECT_NEAR(resolved.alpha, c.expected.alpha, 1e-9) << c.color.systemName << " in " << c.appearance;
    EXPECT_NEAR(resolved.red, c.expected.red, 1e-9);
    EXPECT_NEAR(resolved.blue, c.expected.blue, 1e-9);
  }
  // A colour of components simply takes the alpha and stays equal to one made so.
  EXPECT_EQ(Color::rgba(1, 0, 0, 1).withAlphaReplaced(0.3), Color::rgba(1, 0, 0, 0.3));
}

TEST_F(ControlSupportTest, ADurationOfZeroOrNotFiniteAppliesTheChangeAtOnce) {
  auto layer = Layer::make();
  for (double seconds : {0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
    auto running = BasicAnimation::make("opacity");
    running->fromValue = 0.0;
    running->duration = 1;
    layer->addAnimation(*running, "fade");
    auto instant = BasicAnimation::make("opacity");
    instant->fromValue = 0.0;
    instant->duration = seconds;
    layer->addAnimation(*instant, "fade");  // replaces the running one, and is not kept
    EXPECT_TRUE(layer->animationKeys().empty()) << seconds;
    EXPECT_DOUBLE_EQ(layer->presentedDouble("opacity", now()), 1.0) << seconds;
    EXPECT_FALSE(layer->hasRunningAnimations(now()));
  }
  // One that holds its end value shows it from the start.
  auto held = BasicAnimation::make("opacity");
  held->toValue = 0.25;
  held->duration = 0;
  held->fillMode = FillMode::Forwards;
  held->removedOnCompletion = false;
  layer->addAnimation(*held, "hold");
  EXPECT_DOUBLE_EQ(layer->presentedDouble("opacity", now()), 0.25);
  EXPECT_FALSE(layer->hasRunningAnimations(now()));
  layer->removeAllAnimations();

  // Unset durations still take the transaction's; a transaction of zero applies at once.
  auto plain = BasicAnimation::make("opacity");
  plain->fromValue = 0.0;
  layer->addAnimation(*plain, "plain");
  EXPECT_DOUBLE_EQ(layer->animationForKey("plain")->duration, 0.25);
  layer->removeAllAnimations();
  Transaction::begin();
  Transaction::setAnimationDuration(0);
  layer->addAnimation(*plain, "plain");
  Transaction::commit();
  EXPECT_TRUE(layer->animationKeys().empty());
}

// A layer-backed view that paints its text colour over its whole bounds.
class Swatch : public View {
 public:
  using View::View;
  Color color = Color::rgba(1, 0, 0);
  void draw(GraphicsContext& c, const Rect&) override { c.fillRect(bounds(), color); }
};

TEST_F(ControlSupportTest, ATransitionCrossFadesTheViewsPictureAndALaterOneStartsFromWhatIsShown) {
  Swatch view(Rect::make(0, 0, 20, 20));
  view.setWantsLayer(true);
  auto fade = Transition::make();
  fade->duration = 1;
  view.layer()->addAnimation(*fade, "fade");
  view.color = Color::rgba(0, 0, 1);
  const double start = now();
  struct Frame {
    double at;
    int red, blue;
  };
  for (const Frame& f : {Frame{0, 255, 0}, Frame{0.25, 191, 64}, Frame{0.5, 128, 128}, Frame{1.0, 0, 255}}) {
    advanceTo(start + f.at);
    QColor c = pixelAt(view, 10, 10);
    EXPECT_NEAR(c.red(), f.red, 3) << "at " << f.at;
    EXPECT_NEAR(c.blue(), f.blue, 3) << "at " << f.at;
    EXPECT_NEAR(c.alpha(), 255, 2) << "an opaque picture stays opaque through the fade";
  }

  // Half way through a fade from red to blue, a fade to green starts at the mix.
  view.color = Color::rgba(1, 0, 0);
  view.layer()->removeAllAnimations();
  view.layer()->addAnimation(*fade, "fade");
  view.color = Color::rgba(0, 0, 1);
  advanceTo(now() + 0.5);
  view.layer()->addAnimation(*fade, "fade");
  view.color = Color::rgba(0, 1, 0);
  QColor mid = pixelAt(view, 10, 10);
  EXPECT_NEAR(mid.red(), 128, 3);
  EXPECT_NEAR(mid.blue(), 128, 3);
  EXPECT_NEAR(mid.green(), 0, 3);
  EXPECT_THAT(view.layer()->animationKeys(), testing::ElementsAre("fade"));

  // Without duration the new picture shows at once.
  fade->duration = 0;
  view.layer()->addAnimation(*fade, "fade");
  view.color = Color::rgba(1, 1, 0);
  QColor now = pixelAt(view, 10, 10);
  EXPECT_EQ(now, QColor(255, 255, 0));
}

TEST_F(ControlSupportTest, ThePressAnimationShrinksAboutTheViewsOwnCentreAndGrowsBackFromWhatIsShown) {
  View superview(Rect::make(0, 0, 300, 200));
  auto* view = new Swatch(Rect::make(120, 80, 100, 40));  // far from the superview's origin
  superview.addSubview(view);
  view->setWantsLayer(true);
  const double start = now();
  PressAnimation::press(*view);
  const Layer& layer = *view->layer();
  EXPECT_EQ(layer.position(), (Point{50, 20}));
  EXPECT_EQ(layer.anchorPoint(), (Point{0.5, 0.5}));
  EXPECT_EQ(layer.transform(), AffineTransform::scale(0.95, 0.95));
  const TimingFunction curve{TimingFunction::Kind::Default};
  for (double at : {0.0, 0.05, 0.1, 0.15, 0.2, 0.3}) {
    double expected = 1 - 0.05 * curve.apply(std::min(at / 0.2, 1.0));
    EXPECT_NEAR(layer.presentedTransform(start + at).a, expected, 1e-9) << "at " << at;
  }
  // Pressed, the picture is 95 wide about the centre: the edges are clear, the middle red.
  advanceTo(start + 0.2);
  QImage pressed = view->renderToImage(1);
  EXPECT_EQ(pressed.pixelColor(1, 20).alpha(), 0);
  EXPECT_EQ(pressed.pixelColor(98, 20).alpha(), 0);
  EXPECT_EQ(pressed.pixelColor(50, 20), QColor(255, 0, 0));
  EXPECT_EQ(pressed.pixelColor(4, 20), QColor(255, 0, 0));

  // Released half way through a press: it grows back from the presented scale.
  PressAnimation::release(*view);
  advanceTo(now() + 1);
  PressAnimation::press(*view);
  advanceTo(now() + 0.1);
  double shown = layer.presentedTransform(now()).a;
  PressAnimation::release(*view);
  EXPECT_NEAR(layer.presentedTransform(now()).a, shown, 1e-9);
  EXPECT_DOUBLE_EQ(layer.presentedTransform(now() + 0.2).a, 1.0);
  EXPECT_EQ(layer.transform(), AffineTransform::identity());
}

TEST_F(ControlSupportTest, NaturalSizesFillTheDimensionsConstraintsLeaveOpen) {
  testing_support::ScopedFakeTextMeasurer fake;  // characters half the size wide, lines the size high
  Button link(Rect::make(0, 0, 10, 10), "Home", Button::Style::Link);
  link.setFont(Font::system(10));
  EXPECT_EQ(link.intrinsicContentSize(), (Size{20, 10}));
  Button push(Rect::make(0, 0, 10, 10), "Home");
  push.setFont(Font::system(10));
  EXPECT_EQ(push.intrinsicContentSize(), (Size{20 + 2 * Button::kPushHorizontalPadding, 22}));
  push.setImage(std::make_shared<Image>("dot", "", Image::Encoding::Svg, 8, 30, true));
  EXPECT_EQ(push.intrinsicContentSize(), (Size{8 + Button::kImageSpacing + 20 + 24, 36}));
  push.setFont(std::nullopt);  // no font: no title
  EXPECT_EQ(push.intrinsicContentSize().width, 8 + 24);
  TextField wrapped(Rect::make(0, 0, 10, 10), "a b");
  wrapped.setWraps(true);
  EXPECT_EQ(wrapped.intrinsicContentSize(), (Size{View::noIntrinsicMetric, View::noIntrinsicMetric}));

  FlippedView root(Rect::make(0, 0, 200, 100));
  auto* label = new TextField(Rect::make(0, 0, 5, 5), "Twelve chars");
  label->setFont(Font::system(10));
  addConstrainedSubview(root, label, {.top = 10, .leading = 8});
  auto* sized = new TextField(Rect::make(0, 0, 5, 5), "Twelve chars");
  addConstrainedSubview(root, sized, {.top = 40, .leading = 8, .width = 30});
  root.layout();
  EXPECT_EQ(label->frame(), Rect::make(8, 10, 60, 10));
  EXPECT_EQ(sized->frame().width(), 30);  // a constraint wins
  label->setStringValue("Six ch");
  EXPECT_TRUE(root.needsLayout());
  root.layout();
  EXPECT_EQ(label->frame().width(), 30);
}

TEST_F(ControlSupportTest, ConstraintsAreFoundByIdentifier) {
  FlippedView root(Rect::make(0, 0, 200, 100));
  auto* v = new View(Rect::make(0, 0, 10, 10));
  addConstrainedSubview(root, v, {.top = 0, .leading = 0});
  auto width = View::constrain(v, LayoutAttribute::Width, 40);
  width->identifier = "width";
  View::constrain(v, LayoutAttribute::Height, 12)->identifier = "height";
  EXPECT_EQ(v->constraintWithIdentifier("width"), width);
  EXPECT_EQ(v->constraintWithIdentifier("height")->constant, 12);
  EXPECT_EQ(v->constraintWithIdentifier("depth"), nullptr);
  width->constant = 70;
  root.layout();
  EXPECT_EQ(v->frame().size, (Size{70, 12}));
}

// Asks for the pointing hand over its left half while `hand` is set.
class CursorView : public View {
 public:
  using View::View;
  bool hand = true;
  int rebuilds = 0;
  std::vector<Window*> moves;
  void resetCursorRects() override {
    ++rebuilds;
    if (hand) addCursorRect(Rect::make(0, 0, bounds().width() / 2, bounds().height()), Cursor::PointingHand);
  }
  void viewWillMoveToWindow(Window* w) override { moves.push_back(w); }
};

Qt::CursorShape shapeAfterMoveTo(View& v, double x, double y) {
  QMouseEvent e(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&v, &e);
  return v.cursor().shape();
}

TEST_F(ControlSupportTest, CursorRectanglesKeepTheStateOfTheirLastRebuild) {
  Window window(Rect::make(0, 0, 300, 200));
  auto* v = new CursorView(Rect::make(10, 10, 100, 40));
  EXPECT_EQ(v->rebuilds, 0);  // outside a window: none
  window.contentView()->addSubview(v);
  EXPECT_EQ(v->rebuilds, 1);
  ASSERT_EQ(v->cursorRects().size(), 1u);
  EXPECT_EQ(shapeAfterMoveTo(*v, 10, 10), Qt::PointingHandCursor);
  EXPECT_EQ(shapeAfterMoveTo(*v, 80, 10), Qt::ArrowCursor);  // the right half: the superview's
  EXPECT_EQ(shapeAfterMoveTo(*v, 10, 10), Qt::PointingHandCursor);

  v->hand = false;  // not rebuilt by itself
  EXPECT_EQ(shapeAfterMoveTo(*v, 12, 10), Qt::PointingHandCursor);
  v->setFrameSize({120, 40});  // a change of size rebuilds
  EXPECT_EQ(shapeAfterMoveTo(*v, 12, 10), Qt::ArrowCursor);
  v->hand = true;
  window.invalidateCursorRectsForView(v);
  EXPECT_EQ(shapeAfterMoveTo(*v, 12, 10), Qt::PointingHandCursor);
  window.show();
  int before = v->rebuilds;
  window.resize(320, 220);  // the window's size rebuilds every view's
  EXPECT_EQ(v->rebuilds, before + 1);

  v->removeFromSuperview();  // out of the window: none left
  EXPECT_TRUE(v->cursorRects().empty());
  delete v;
}

TEST_F(ControlSupportTest, ViewsHearOnceWhenTheyMoveIntoOrOutOfAWindowWithEverythingBelowThem) {
  Window window(Rect::make(0, 0, 300, 200));
  View elsewhere(Rect::make(0, 0, 100, 100));
  auto* outer = new CursorView(Rect::make(0, 0, 50, 50));
  auto* inner = new CursorView(Rect::make(0, 0, 10, 10));
  outer->addSubview(inner);
  EXPECT_TRUE(inner->moves.empty());  // no window on either side
  elsewhere.addSubview(outer);
  EXPECT_TRUE(outer->moves.empty());
  window.contentView()->addSubview(outer);
  EXPECT_THAT(outer->moves, testing::ElementsAre(&window));
  EXPECT_THAT(inner->moves, testing::ElementsAre(&window));
  EXPECT_EQ(inner->enclosingWindow(), &window);
  auto* box = new View(Rect::make(0, 0, 60, 60));
  window.contentView()->addSubview(box);
  box->addSubview(outer);  // within the same window: nothing
  EXPECT_EQ(outer->moves.size(), 1u);
  outer->removeFromSuperview();
  EXPECT_THAT(inner->moves, testing::ElementsAre(&window, nullptr));
  EXPECT_EQ(inner->enclosingWindow(), nullptr);
  window.setContentView(outer);  // a window's content view moves into it too
  EXPECT_THAT(inner->moves, testing::ElementsAre(&window, nullptr, &window));
  window.setContentView(new View(Rect::make(0, 0, 10, 10)));  // and the old one out (and is deleted)
}

// Records the order in which the scene's views and its controller wake up.
std::vector<std::string>* gWakes = nullptr;

class WakingView : public View {
 public:
  WakingView(std::string name) : View(Rect::make(0, 0, 10, 10)), name_(std::move(name)) {}
  void awakeFromLayout() override {
    View::awakeFromLayout();
    gWakes->push_back(name_);
  }

 private:
  std::string name_;
};

class WakingController : public ViewController {
 public:
  void loadView() override {
    auto* root = new WakingView("root");
    auto* child = new WakingView("child");
    root->addSubview(child);
    child->addSubview(new WakingView("grandchild"));
    root->addSubview(new WakingView("sibling"));
    setView(root);
  }
  void viewDidLoad() override { gWakes->push_back("viewDidLoad"); }
};

TEST_F(ControlSupportTest, SceneBuildersAwakeEveryViewOnceBeforeTheControllerHearsItLoaded) {
  std::vector<std::string> wakes;
  gWakes = &wakes;
  Storyboard::registerScene("Waking", "Waking", [] { return std::make_unique<WakingController>(); });
  auto controller = Storyboard::instantiateInitialControllerAs<WakingController>("Waking");
  ASSERT_TRUE(controller);
  EXPECT_TRUE(wakes.empty());  // the view loads on first use
  View* root = controller->view();
  EXPECT_THAT(wakes, testing::ElementsAre("root", "child", "grandchild", "sibling", "viewDidLoad"));
  EXPECT_TRUE(root->hasAwoken());
  // A view added later wakes with the next call; the others not again.
  root->addSubview(new WakingView("late"));
  awakeViewTree(*root);
  EXPECT_THAT(wakes, testing::ElementsAre("root", "child", "grandchild", "sibling", "viewDidLoad", "late"));

  // A window scene's views wake when it is made.
  wakes.clear();
  Storyboard::registerScene("WakingWindow", "WakingWindow", [] {
    auto window = std::make_unique<Window>(Rect::make(0, 0, 50, 50));
    window->setContentView(new WakingView("content"));
    return std::make_unique<WindowController>(std::move(window));
  });
  auto windowController = Storyboard::instantiateInitialController("WakingWindow");
  EXPECT_THAT(wakes, testing::ElementsAre("content"));
  Storyboard::clear();
  gWakes = nullptr;
}

}  // namespace
