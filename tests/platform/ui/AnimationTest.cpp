/*
 * Checks what a layer shows while animations run, against the model value it keeps underneath. A
 * test builds an animation, adds it under a key and asks for the presented value at a chosen
 * moment. Moments are mostly written as now() plus an offset, so the clock need not move; it is
 * advanced only where the code itself must see time pass, as for a transaction's completion or a
 * replaced animation. The last test calls the blending function directly.
 */
#include <gmock/gmock.h>

#include <stdexcept>

#include "platform/core/Clock.h"
#include "platform/ui/Layer.h"
#include "platform/ui/SystemColors.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/Printers.h"

namespace {

using namespace platform;

// Time is virtual and stands still until env_ advances it, so repeated calls of now() within a
// test give the same moment and exact comparisons hold.
class AnimationTest : public testing::Test {
 protected:
  testing_support::VirtualTimeEnvironment env_;
  double now() { return env_.clock().monotonic(); }
};

TEST_F(AnimationTest, BasicAnimationInterpolatesFromAddTimeAndThenGivesTheModelBack) {
  auto layer = ShapeLayer::make();
  auto a = BasicAnimation::make("strokeEnd");
  a->fromValue = 0.0;
  a->toValue = 1.0;
  a->duration = 2;
  layer->setStrokeEnd(0.3);
  layer->addAnimation(*a, "grow");
  // No begin time was set, so the layer fills in the moment of adding. After 0.5 of 2 seconds a
  // quarter is done, which gives 0.25 below; the model's 0.3 stays hidden meanwhile.
  EXPECT_EQ(layer->animationForKey("grow")->beginTime, now());
  EXPECT_DOUBLE_EQ(layer->presentedDouble("strokeEnd", now()), 0.0);
  EXPECT_DOUBLE_EQ(layer->presentedDouble("strokeEnd", now() + 0.5), 0.25);
  EXPECT_TRUE(layer->hasRunningAnimations(now() + 1));
  // Finished and removed on completion: the model value shows again.
  EXPECT_DOUBLE_EQ(layer->presentedDouble("strokeEnd", now() + 3), 0.3);
  // Pruning is told the time too, so the finished animation can be dropped although the clock
  // still stands at the start.
  layer->pruneAnimations(now() + 3);
  EXPECT_TRUE(layer->animationKeys().empty());
}

TEST_F(AnimationTest, FillModesAutoreverseAndRepeats) {
  auto layer = Layer::make();
  auto a = BasicAnimation::make("opacity");
  a->fromValue = 0.0;
  a->toValue = 1.0;
  a->duration = 1;
  a->beginTime = now() + 1;  // starts later
  a->fillMode = FillMode::Both;
  a->removedOnCompletion = false;
  a->autoreverses = true;
  a->repeatCount = 2;
  layer->addAnimation(*a, "pulse");
  // Each pass takes 1 second out and 1 back, and two passes end at t0 + 4. So t0 + 1.5 is half way
  // back, t0 + 2.25 a quarter into the second pass, and t0 + 10 shows the end of a way back, 0
  // rather than toValue.
  double t0 = now() + 1;
  EXPECT_DOUBLE_EQ(layer->presentedDouble("opacity", now()), 0.0);  // filled backwards
  EXPECT_DOUBLE_EQ(layer->presentedDouble("opacity", t0 + 0.5), 0.5);
  EXPECT_DOUBLE_EQ(layer->presentedDouble("opacity", t0 + 1.5), 0.5);    // on the way back
  EXPECT_DOUBLE_EQ(layer->presentedDouble("opacity", t0 + 2.25), 0.25);  // second pass
  EXPECT_DOUBLE_EQ(layer->presentedDouble("opacity", t0 + 10), 0.0);     // holds its end
  layer->pruneAnimations(t0 + 10);
  EXPECT_EQ(layer->animationKeys().size(), 1u);  // kept: not removed on completion
}

TEST_F(AnimationTest, EndlessRotationAndScaleShowInThePresentedTransform) {
  auto layer = Layer::make();
  auto spin = BasicAnimation::make("transform.rotation.z");
  spin->toValue = -2 * M_PI;
  spin->duration = 0.6;
  spin->repeatCount = std::numeric_limits<double>::infinity();
  layer->addAnimation(*spin, "rotation");
  EXPECT_TRUE(layer->hasRunningAnimations(now() + 1e6));
  // 0.15 of 0.6 seconds is a quarter of -2π, that is -π/2, which takes the point (1, 0) to (0,
  // -1).
  AffineTransform quarter = layer->presentedTransform(now() + 0.15);
  EXPECT_NEAR(quarter.apply(Point{1, 0}).y, -1, 1e-9);  // a quarter turn clockwise
  // The rotation has to go first, as it would also change the matrix element `a` that is read
  // below as the scale.
  layer->removeAnimation("rotation");
  auto press = AnimationGroup::make();
  auto shrink = BasicAnimation::make("transform.scale");
  shrink->fromValue = 1.0;
  shrink->toValue = 0.95;
  shrink->duration = 0.2;
  shrink->fillMode = FillMode::Forwards;
  press->animations = {shrink};
  press->duration = 0.2;
  press->fillMode = FillMode::Forwards;
  press->removedOnCompletion = false;
  layer->addAnimation(*press, "press");
  EXPECT_NEAR(layer->presentedTransform(now() + 1).a, 0.95, 1e-12);
}

TEST_F(AnimationTest, KeyframesAndTimingFunctions) {
  auto layer = Layer::make();
  auto k = KeyframeAnimation::make("position");
  k->values = {Point{0, 0}, Point{10, 0}, Point{10, 10}};
  k->keyTimes = {0, 0.5, 1};
  k->duration = 1;
  layer->addAnimation(*k, "");
  // 0.75 lies half way between the key times 0.5 and 1, so the result is half way from (10, 0) to
  // (10, 10).
  auto mid = std::get<Point>(*layer->presentedValue("position", now() + 0.75));
  EXPECT_EQ(mid, (Point{10, 5}));
  EXPECT_EQ(layer->animationKeys().size(), 1u);
  TimingFunction ease{TimingFunction::Kind::EaseInEaseOut};
  EXPECT_NEAR(ease.apply(0.5), 0.5, 1e-6);
  EXPECT_LT(ease.apply(0.25), 0.25);
  EXPECT_GT(TimingFunction{TimingFunction::Kind::EaseOut}.apply(0.25), 0.25);
  // An unknown key gives an empty result, so a caller has to test it before dereferencing as
  // above.
  EXPECT_FALSE(layer->presentedValue("noSuchKey", now()));
}

TEST_F(AnimationTest, TransactionsCarryTheActionFlagAndRunTheirCompletion) {
  auto layer = Layer::make();
  int completed = 0;
  Transaction::begin();
  Transaction::setAnimationDuration(0.5);
  Transaction::setCompletionBlock([&] { ++completed; });
  EXPECT_FALSE(Transaction::disableActions());
  auto fade = BasicAnimation::make("opacity");
  fade->toValue = 0.0;
  layer->addAnimation(*fade, "fade");  // takes the transaction's duration
  EXPECT_DOUBLE_EQ(layer->animationForKey("fade")->duration, 0.5);
  Transaction::commit();
  // Committing does not run the completion; it waits until the fade added inside the transaction
  // has ended, 0.5 seconds later.
  EXPECT_EQ(completed, 0);
  env_.advance(0.5);
  EXPECT_EQ(completed, 1);

  // Committed also when the body throws; the error reaches the caller.
  EXPECT_THROW(Transaction::withoutActions([]() -> int {
                 EXPECT_TRUE(Transaction::disableActions());
                 throw std::runtime_error("body failed");
               }),
               std::runtime_error);
  // The error must not leave a transaction open, or its disabled actions would reach into later
  // code.
  EXPECT_EQ(Transaction::depth(), 0);
  EXPECT_EQ(Transaction::withoutActions([] { return 7; }), 7);
}

TEST_F(AnimationTest, PathsBlendPointByPointWhenTheirElementsMatch) {
  auto bar = ShapeLayer::make();
  bar->setPath(Path::rect(Rect::make(0, 99, 10, 1)));
  auto grow = BasicAnimation::make("path");
  grow->toValue = Path::rect(Rect::make(0, 0, 10, 100));
  grow->duration = 1;
  bar->addAnimation(*grow, "path");
  auto shown = [&](double t) { return std::get<Path>(*bar->presentedValue("path", now() + t)); };
  EXPECT_EQ(shown(0), bar->path());
  // The top edge moves from 99 to 0 and is at 74.25 after a quarter, while the bottom edge stays
  // at 100; the height is therefore 25.75.
  EXPECT_EQ(shown(0.25).bounds(), Rect::make(0, 74.25, 10, 25.75));
  EXPECT_EQ(shown(1.5), bar->path());  // removed on completion: the model again

  // Paths of other elements switch half way.
  auto round = BasicAnimation::make("path");
  round->toValue = Path::oval(Rect::make(0, 0, 10, 10));
  round->duration = 1;
  // Uses the same key again, so this takes the place of the finished animation, which was never
  // pruned.
  bar->addAnimation(*round, "path");
  EXPECT_EQ(shown(0.4), bar->path());
  EXPECT_EQ(shown(0.6), Path::oval(Rect::make(0, 0, 10, 10)));
  // Between two values of another kind nothing is blended either.
  EXPECT_EQ(std::get<double>(interpolate(AnimValue(1.0), AnimValue(Path()), 0.4)), 1.0);
}

TEST_F(AnimationTest, WithoutAStartValueAnAnimationStartsFromWhatIsShown) {
  auto layer = Layer::make();
  auto in = BasicAnimation::make("opacity");
  in->fromValue = 0.0;
  in->toValue = 1.0;
  in->duration = 1;
  in->fillMode = FillMode::Forwards;
  in->removedOnCompletion = false;
  layer->addAnimation(*in, "fade");
  env_.advance(0.5);  // half way in: 0.5 shows
  auto out = BasicAnimation::make("opacity");
  out->toValue = 0.2;
  out->duration = 1;
  // The start value has to be taken from what shows before the old animation goes; otherwise the
  // fade would jump to the model's opacity. From 0.5 towards 0.2, half way is 0.35.
  layer->addAnimation(*out, "fade");  // replaces the first
  EXPECT_DOUBLE_EQ(layer->presentedDouble("opacity", now()), 0.5);
  EXPECT_DOUBLE_EQ(layer->presentedDouble("opacity", now() + 0.5), 0.35);
  // A given start value stays as it is.
  auto from = BasicAnimation::make("opacity");
  from->fromValue = 0.9;
  from->toValue = 0.1;
  layer->addAnimation(*from, "other");
  // The static cast checks nothing; it holds because a BasicAnimation was added under this key.
  EXPECT_EQ(std::get<double>(*std::static_pointer_cast<BasicAnimation>(layer->animationForKey("other"))->fromValue),
            0.9);
}

TEST_F(AnimationTest, NamedColoursBlendAsTheyResolveAndKeepTheirNamesAtTheEnds) {
  const Color grey = Color::system("separatorColor"), black = Color::system("blackColor");
  // At the ends the named colour itself comes back, so it can still follow a change of appearance.
  // In between there are only fixed components.
  EXPECT_EQ(std::get<Color>(interpolate(grey, black, 0)), grey);
  EXPECT_EQ(std::get<Color>(interpolate(grey, black, 1)), black);
  const Color middle = std::get<Color>(interpolate(grey, black, 0.5));
  EXPECT_FALSE(middle.isSystem());
  // Resolved without naming an appearance, as the blend was, so both sides use the current one.
  const Color from = resolveColor(grey), to = resolveColor(black);
  EXPECT_NEAR(middle.alpha, (from.alpha + to.alpha) / 2, 1e-9);
  EXPECT_NEAR(middle.red, (from.red + to.red) / 2, 1e-9);
}

}  // namespace
