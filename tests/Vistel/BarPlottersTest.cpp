// The bar plotters (plain, gradient, capsule, multi-colour), their grow
// animation, colour ranges and the colour segment plotter, on plain layers.

#include "Vistel/Graphs/BarPlotter.h"
#include "Vistel/Graphs/ColorizedSegmentPlotter.h"
#include "Vistel/Graphs/GradientBarPlotters.h"
#include "Vistel/Graphs/MultiColorBarPlotter.h"
#include "platform/ui/Appearance.h"
#include "tests/Vistel/GraphTestSupport.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Vistel;
using graph_testing::CountingDelegate;
using platform::Color;
using platform::Path;
using platform::Point;
using platform::Rect;

class BarPlottersTest : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::qtApplication();
    host_->setBounds(Rect::make(0, 0, 400, 100));
    host_->setGeometryFlipped(true);
  }
  // The outline of the bar at each index (absent where there is none).
  static std::vector<std::optional<Rect>> outlines(const std::vector<std::shared_ptr<platform::ShapeLayer>>& bars) {
    std::vector<std::optional<Rect>> out;
    for (const auto& bar : bars) out.push_back(bar ? std::optional<Rect>(bar->path().bounds()) : std::nullopt);
    return out;
  }
  static Rect presentedOutline(const platform::ShapeLayer& bar, double time) {
    return std::get<Path>(*bar.presentedValue("path", time)).bounds();
  }

  testing_support::VirtualTimeEnvironment time_;
  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};
  platform::LayerRef host_ = platform::Layer::make();
};

TEST_F(BarPlottersTest, EachPlotterCentresItsBarsInTheSlotsWithItsOwnGap) {
  const Series values{50, 100, 25, 0};
  BarPlotter plain(Color::rgba(0, 0, 1));
  GradientBarPlotter gradient({Color::rgba(1, 0, 0), Color::rgba(0, 0, 1)});
  CapsulePlotter capsule({Color::rgba(1, 0, 0), Color::rgba(0, 0, 1)});
  MultiColorBarPlotter multi(std::vector<Color>{});
  for (BarPlotterBase* p : std::initializer_list<BarPlotterBase*>{&plain, &gradient, &capsule, &multi}) {
    p->setData(values);
    p->draw(host_, 0, 100, 0);
  }
  using R = std::optional<Rect>;
  EXPECT_THAT(outlines(plain.barLayers()),
              testing::ElementsAre(R(Rect::make(10, 50, 80, 50)), R(Rect::make(110, 0, 80, 100)),
                                   R(Rect::make(210, 75, 80, 25)), std::nullopt));
  EXPECT_EQ(outlines(gradient.maskingLayers()), outlines(plain.barLayers()));
  // Capsules: 60 percent of the slot, and a one-point sliver for the 0.
  EXPECT_THAT(outlines(capsule.maskingLayers()),
              testing::ElementsAre(R(Rect::make(20, 50, 60, 50)), R(Rect::make(120, 0, 60, 100)),
                                   R(Rect::make(220, 75, 60, 25)), R(Rect::make(320, 99, 60, 1))));
  EXPECT_THAT(outlines(multi.barLayers()),
              testing::ElementsAre(R(Rect::make(2, 50, 96, 50)), R(Rect::make(102, 0, 96, 100)),
                                   R(Rect::make(202, 75, 96, 25)), std::nullopt));
  // Stroke in the colour, fill at three quarters of it; every bar on the host.
  EXPECT_EQ(*plain.barLayers()[0]->fillColor(), Color::rgba(0, 0, 1).withAlpha(0.75));
  EXPECT_EQ(*plain.barLayers()[0]->strokeColor(), Color::rgba(0, 0, 1));
  EXPECT_EQ(plain.barLayers()[0]->superlayer(), host_.get());
  // A gradient as large as the host behind each mask.
  const auto gradients = gradient.gradientLayers();
  ASSERT_TRUE(gradients[0]);
  EXPECT_EQ(gradients[0]->frame(), host_->bounds());
  EXPECT_EQ(gradients[0]->mask(), gradient.maskingLayers()[0]);
  EXPECT_FALSE(gradients[3]);
  // Both corner radii of a capsule are half its width: 60 wide and 100 high
  // gives semicircles of radius 30.
  const Path& tall = capsule.maskingLayers()[1]->path();
  EXPECT_EQ(tall.element(0).points[0], (Point{150, 0}));
  EXPECT_EQ(tall.element(2).points[2], (Point{180, 30}));
}

TEST_F(BarPlottersTest, BarHeightsAreBoundedAndFlatWhereTheRangeGivesNoHeight) {
  struct Case {
    std::optional<double> value;
    double max;
    double bottomOffset;
    Rect bar;
  };
  // One value: the slot is the whole width, the bar 320 wide from x = 40.
  const Case cases[] = {
      {50, 100, 20, Rect::make(40, 40, 320, 40)},  // the offset raises the baseline
      {100, 100, 20, Rect::make(40, 0, 320, 80)},
      {150, 100, 0, Rect::make(40, -50, 320, 150)},        // above the maximum: taller, not clamped
      {std::nullopt, 100, 0, Rect::make(40, 99, 320, 1)},  // absent: the flat bar
      {-5, 100, 0, Rect::make(40, 99, 320, 1)},
      {NAN, 100, 0, Rect::make(40, 99, 320, 1)},
      {5, 0, 0, Rect::make(40, 99, 320, 1)},  // no maximum to scale by
      {5, NAN, 0, Rect::make(40, 99, 320, 1)},
      {5, INFINITY, 0, Rect::make(40, 99, 320, 1)},
      {INFINITY, 100, 0, Rect::make(40, 100 - 1e8, 320, 1e8)},  // a million plot heights at most
      {1e308, 1e-300, 0, Rect::make(40, 100 - 1e8, 320, 1e8)},
  };
  for (const Case& c : cases) {
    BarPlotter p(Color::rgba(0, 0, 1));
    p.setData({c.value});
    p.draw(host_, 0, c.max, c.bottomOffset);
    ASSERT_TRUE(p.barLayers()[0]);
    EXPECT_EQ(p.barLayers()[0]->path().bounds(), c.bar) << (c.value ? *c.value : -1) << " of " << c.max;
  }
  // Bars never get a negative width, however narrow the slots.
  host_->setBounds(Rect::make(0, 0, 10, 100));
  MultiColorBarPlotter narrow(std::vector<Color>{});
  narrow.setData(Series(5, 10.0));
  narrow.draw(host_, 0, 10, 0);
  for (const auto& bar : narrow.barLayers()) EXPECT_EQ(bar->path().bounds().width(), 0);
}

TEST_F(BarPlottersTest, MoreValuesThanPointsGetOneBarPerPoint) {
  BarPlotter p(Color::rgba(0, 0, 1));
  p.setData(Series(100000, 10.0));
  p.draw(host_, 0, 10, 0);
  const auto bars = p.barLayers();
  ASSERT_EQ(bars.size(), 100000u);  // entries stay aligned with the values
  const auto made = std::count_if(bars.begin(), bars.end(), [](auto& b) { return bool(b); });
  EXPECT_LE(made, 401);
  EXPECT_GE(made, 400);
  EXPECT_LE(host_->sublayers().size(), 401u);
  EXPECT_TRUE(bars[0]);
  EXPECT_TRUE(bars[250]);  // 250 x 0.004 = 1.0: the first of point 1
  EXPECT_FALSE(bars[251]);
}

TEST_F(BarPlottersTest, TheGrowAnimationBlendsFromTheFlatBarToTheFullOne) {
  BarPlotter p(Color::rgba(0, 0, 1));
  p.animationDuration = 1.0;
  p.timingFunction = platform::TimingFunction::Kind::Linear;
  p.setData({100, 50});
  p.draw(host_, 0, 100, 0);
  const auto bar = p.barLayers()[0];
  EXPECT_EQ(bar->path().bounds(), Rect::make(20, 99, 160, 1));  // flat while the animation waits
  p.animate(host_, 100, 0);
  EXPECT_TRUE(p.alreadyAnimated());
  const double start = time_.clock().monotonic();
  EXPECT_EQ(presentedOutline(*bar, start), Rect::make(20, 99, 160, 1));
  EXPECT_EQ(presentedOutline(*bar, start + 0.5), Rect::make(20, 49.5, 160, 50.5));
  EXPECT_EQ(presentedOutline(*bar, start + 1), Rect::make(20, 0, 160, 100));
  EXPECT_EQ(presentedOutline(*bar, start + 5), Rect::make(20, 0, 160, 100));  // kept at its end
  EXPECT_EQ(bar->path().bounds(), Rect::make(20, 99, 160, 1));                // the model stays flat
  // A second call does nothing; a later draw shows full bars at once.
  p.animate(host_, 100, 0);
  EXPECT_EQ(bar->animationKeys().size(), 1u);
  p.draw(host_, 0, 100, 0);
  EXPECT_EQ(p.barLayers()[1]->path().bounds(), Rect::make(220, 50, 160, 50));
  EXPECT_FALSE(p.barLayers()[1]->hasAnimations());

  // Capsules blend point by point from their first frame: the flat capsule
  // has the elements of the full one.
  CapsulePlotter capsule({Color::rgba(1, 0, 0)});
  capsule.animationDuration = 1.0;
  capsule.timingFunction = platform::TimingFunction::Kind::Linear;
  capsule.setData({100});
  capsule.draw(host_, 0, 100, 0);
  const auto mask = capsule.maskingLayers()[0];
  capsule.animate(host_, 100, 0);
  const Path quarter = std::get<Path>(*mask->presentedValue("path", start + 0.25));
  EXPECT_EQ(quarter.elementCount(), mask->path().elementCount());
  EXPECT_NEAR(quarter.bounds().height(), 1 + 0.25 * 99, 1e-9);
}

TEST_F(BarPlottersTest, WithoutATimingFunctionBarsWaitFlatUntilTheAnimationIsSkippedOrRearmed) {
  BarPlotter p(Color::rgba(0, 0, 1));
  p.animationDuration = 0.5;
  p.setData({100});
  p.draw(host_, 0, 100, 0);
  p.animate(host_, 100, 0);
  EXPECT_FALSE(p.alreadyAnimated());
  EXPECT_EQ(p.barLayers()[0]->path().bounds().height(), 1);
  p.skipAnimation();
  p.draw(host_, 0, 100, 0);
  EXPECT_EQ(p.barLayers()[0]->path().bounds().height(), 100);

  MultiColorBarPlotter multi(std::vector<Color>{});
  multi.animationDuration = 0.5;
  multi.timingFunction = platform::TimingFunction::Kind::EaseOut;
  multi.animate(host_, 100, 0);  // no bars: the flag is set all the same
  EXPECT_TRUE(multi.alreadyAnimated());
  multi.setData({100});
  multi.draw(host_, 0, 100, 0);
  EXPECT_EQ(multi.barLayers()[0]->path().bounds().height(), 100);
  multi.rearmAnimation();
  multi.draw(host_, 0, 100, 0);
  EXPECT_EQ(multi.barLayers()[0]->path().bounds().height(), 1);
  multi.animate(host_, 100, 0);
  EXPECT_TRUE(multi.barLayers()[0]->hasAnimations());

  // No time to grow in: the bars are full at once.
  for (double duration : {0.0, -1.0, double(NAN), double(INFINITY)}) {
    BarPlotter instant(Color::rgba(0, 0, 1));
    instant.animationDuration = duration;
    instant.timingFunction = platform::TimingFunction::Kind::Linear;
    instant.setData({100});
    instant.draw(host_, 0, 100, 0);
    instant.animate(host_, 100, 0);
    EXPECT_EQ(instant.barLayers()[0]->path().bounds().height(), 100) << duration;
    EXPECT_FALSE(instant.barLayers()[0]->hasAnimations());
  }

  // The animation grows the bars of the last draw, whatever the data says now.
  BarPlotter late(Color::rgba(0, 0, 1));
  late.animationDuration = 1.0;
  late.timingFunction = platform::TimingFunction::Kind::Linear;
  late.setData({10, 20, 30});
  late.draw(host_, 0, 100, 0);
  late.setData({});
  late.animate(host_, 100, 0);
  EXPECT_EQ(presentedOutline(*late.barLayers()[2], time_.clock().monotonic() + 1).height(), 30);

  // Removal takes the bars and their animations away; setData notifies once.
  auto counter = std::make_shared<CountingDelegate>();
  late.setDelegate(counter);
  late.setData({1});
  EXPECT_EQ(counter->changes, 1);
  const auto bar = late.barLayers()[0];
  late.remove();
  EXPECT_FALSE(bar->superlayer());
  EXPECT_FALSE(bar->hasAnimations());
  EXPECT_FALSE(late.delegate());
}

TEST_F(BarPlottersTest, MultiColourBarsTakeTheirColourFromTheListOrTheRanges) {
  const Color red = Color::rgba(1, 0, 0), green = Color::rgba(0, 1, 0);
  auto strokes = [&](MultiColorBarPlotter& p, Series values) {
    p.setData(std::move(values));
    p.draw(host_, 0, 200, 0);
    std::vector<std::optional<Color>> out;
    for (const auto& bar : p.barLayers()) out.push_back(bar ? bar->strokeColor() : std::nullopt);
    return out;
  };
  const Color blue = Color::system("systemBlueColor");
  MultiColorBarPlotter ranges(std::vector<ColorRange>{{0, 50, red}, {50, 100, green}});
  EXPECT_THAT(strokes(ranges, {50, 50.5, 100, 120, -1, NAN, std::nullopt}),
              testing::ElementsAre(red, green, green, blue, blue, blue, std::nullopt));
  // An absent value keeps the shape's own opaque black fill.
  EXPECT_EQ(*ranges.barLayers()[6]->fillColor(), Color::rgba(0, 0, 0, 1));
  EXPECT_EQ(*ranges.barLayers()[1]->fillColor(), green.withAlpha(0.75));

  const Color c1 = Color::rgba(0.1, 0, 0), c2 = Color::rgba(0.2, 0, 0), c3 = Color::rgba(0.3, 0, 0);
  MultiColorBarPlotter list({c1, c2, c3});
  EXPECT_THAT(strokes(list, {1, 2, 3}), testing::ElementsAre(c1, c2, c3));
  EXPECT_THAT(strokes(list, {1, 2, 3, 4, 5}), testing::Each(testing::Optional(c1)));  // not cycled
  MultiColorBarPlotter empty(std::vector<Color>{});
  EXPECT_THAT(strokes(empty, {1, 2}), testing::Each(std::optional<Color>()));

  // Ranges are equal by their bounds alone.
  EXPECT_EQ(ColorRange(0, 10, red), ColorRange(0, 10, green));
  EXPECT_NE(ColorRange(0, 10, red), ColorRange(0, 11, red));
}

TEST_F(BarPlottersTest, SegmentsFollowTheRunsOfValuesInOneRange) {
  const Color a = Color::rgba(1, 0, 0), b = Color::rgba(0, 0, 1);
  struct Segment {
    double from;
    double to;
    std::optional<Color> colour;
    bool operator==(const Segment&) const = default;
  };
  struct Case {
    std::vector<ColorRange> ranges;
    Series values;
    std::vector<Segment> segments;
  };
  // Host 300 wide: values 100 apart for four values, 150 for three.
  const std::vector<ColorRange> ab{{0, 2, a}, {3, 10, b}};
  const Case cases[] = {
      {ab, {1, 1, 5, 5}, {{0, 200, a}, {200, 300, b}}},
      {ab, {1, 5, 1, 5}, {{0, 100, b}, {100, 200, a}, {200, 300, b}, {300, 300, b}}},
      {{{0, 2, a}}, {1, 50, 1}, {{0, 150, std::nullopt}, {150, 300, a}, {300, 300, a}}},
      {ab, {4, 4}, {{0, 300, b}}},
      // A value on a shared bound belongs to the first range; equal bounds are one range.
      {{{0, 10, a}, {10, 20, b}}, {10, 10, 15}, {{0, 300, a}, {300, 300, b}}},
      {{{0, 10, a}, {0, 10, b}}, {1, 2}, {{0, 300, a}}},
      // Absent counts as the minimum (here in a); NaN lies in no range.
      {ab, {std::nullopt, 1}, {{0, 300, a}}},
      {ab, {NAN, 1}, {{0, 300, a}, {300, 300, a}}},
      {ab, {1, NAN}, {{0, 300, std::nullopt}, {300, 300, std::nullopt}}},
  };
  host_->setBounds(Rect::make(0, 0, 300, 100));
  for (const Case& c : cases) {
    ColorizedSegmentPlotter p(c.ranges, c.values);
    p.draw(host_, 0, 10, 0);
    std::vector<Segment> got;
    for (const auto& layer : p.segmentLayers()) {
      const Rect r = layer->path().bounds();
      got.push_back({r.minX(), r.maxX(), layer->fillColor()});
      EXPECT_EQ(layer->superlayer(), host_.get());
      EXPECT_EQ(layer->path().elements().back().type, Path::ElementType::ClosePath);
    }
    EXPECT_EQ(got, c.segments) << c.values.size() << " values";
  }
  // Neighbours share the data point where one ends: [1, 5, 1, 5] at y = 90, 50.
  ColorizedSegmentPlotter p(ab, {1, 5, 1, 5});
  p.draw(host_, 0, 10, 0);
  EXPECT_THAT(graph_testing::endPoints(p.segmentLayers()[0]->path()),
              testing::ElementsAre(Point{0, 90}, Point{100, 50}, Point{100, 100}, Point{0, 100}));
  EXPECT_THAT(graph_testing::moveTargets(p.segmentLayers()[1]->path()), testing::ElementsAre(Point{100, 50}));
  // After removal the ranges are gone: new data draws unfilled segments.
  const auto drawn = p.segmentLayers();
  p.remove();
  for (const auto& layer : drawn) EXPECT_FALSE(layer->superlayer());
  p.setData({1, 5});
  p.draw(host_, 0, 10, 0);
  ASSERT_EQ(p.segmentLayers().size(), 2u);
  EXPECT_FALSE(p.segmentLayers()[0]->fillColor());
  EXPECT_FALSE(p.segmentLayers()[1]->fillColor());
  // One value, no maximum, or a maximum below the minimum: nothing.
  for (auto [values, min, max] :
       {std::tuple{Series{1}, 0.0, 10.0}, {Series{1, 2}, 0.0, 0.0}, {Series{1, 2}, 5.0, 4.0}}) {
    p.setData(values);
    p.draw(host_, min, max, 0);
    EXPECT_TRUE(p.segmentLayers().empty());
  }
}

}  // namespace
