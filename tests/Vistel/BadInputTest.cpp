// Every plotter and axis of the library fed bad data, ranges, counts and
// formats: whatever it draws must be paintable (finite coordinates of sane
// size, also mid-animation) and made of a number of layers bounded by the
// view's size, not the input's.

#include <QImage>
#include <climits>
#include <cmath>
#include <functional>

#include "Vistel/Graphs/BarPlotter.h"
#include "Vistel/Graphs/ColorizedSegmentPlotter.h"
#include "Vistel/Graphs/GradientBarPlotters.h"
#include "Vistel/Graphs/HistoryView.h"
#include "Vistel/Graphs/MultiColorBarPlotter.h"
#include "Vistel/Graphs/PercentageBarPlotter.h"
#include "Vistel/Graphs/PointAndValueAxes.h"
#include "Vistel/Graphs/PositiveNegativePlotter.h"
#include "Vistel/Graphs/StraightLinePlotter.h"
#include "Vistel/Graphs/TextAxis.h"
#include "Vistel/Graphs/TimeAxis.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/LayerRenderer.h"
#include "tests/Vistel/GraphTestSupport.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/FakeTextMeasurer.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Vistel;
using platform::Color;
using platform::LayerRef;
using platform::Rect;

// The host layer, the history view and the size expected of the rendered picture all use this one
// size. The limit on layers follows from the width: 3 x 600 + 64 = 1864.
constexpr double kWidth = 600, kHeight = 200;

// The range reaches each subject unchecked, and the subjects use it differently: as the plotting
// range, as the two ends of a band, as the maximum of an axis, or as maximum and offset of the
// history view.
struct Input {
  const char* name;
  Series values;
  double min;
  double max;
};

// The sine keeps the values within 0 to 100 and repeats about every 44 samples, so neighbours
// differ throughout. On 600 points of width that makes about 167 values to a point.
Series manyValues() {
  Series values;
  for (int i = 0; i < 100000; ++i) values.push_back(50 + 50 * std::sin(i / 7.0));
  return values;
}

// The large cases aim at overflow in the arithmetic, not only at odd single values: 1e308 minus
// -1e308 is already infinite in a double, and so is 1e308 divided by 1e-308.
std::vector<Input> inputs() {
  return {
      {"empty", {}, 0, 100},
      {"one value", {50}, 0, 100},
      {"min equal to max", {5, 5, 7}, 5, 5},
      {"maximum of 0", {1, 2, 3}, 0, 0},
      {"NaN and infinities", {NAN, INFINITY, -INFINITY, 50, std::nullopt, -0.0}, 0, 100},
      {"NaN range", {1, 2, 3}, 0, NAN},
      {"infinite range", {1, 2, 3}, -INFINITY, INFINITY},
      {"1e308", {1e308, -1e308, 1e308, 0}, 0, 1e308},
      {"1e308 over a tiny range", {1e308, -1e308, 5e-324}, 0, 1e-308},
      {"100,000 values", manyValues(), 0, 100},
  };
}

// Only missing values are replaced, by NaN; NaN and infinities in the input pass through
// unchanged. The result has as many elements as the input.
std::vector<double> finite(const Series& values) {
  std::vector<double> out;
  for (const auto& v : values) out.push_back(v.value_or(NAN));
  return out;
}

// What a subject drew, and what keeps it alive until it is checked.
struct Drawn {
  LayerRef root;
  // The type is erased so that plotters, axes and views fit the same field; the shared pointer
  // still destroys the object as its original type.
  std::shared_ptr<void> owner;
};

LayerRef flippedHost() {
  auto host = platform::Layer::make();
  host->setBounds(Rect::make(0, 0, kWidth, kHeight));
  host->setGeometryFlipped(true);
  return host;
}

// A plotter drawn into a fresh host (and, with an animation, grown half way).
template <typename Plotter>
Drawn plotted(std::shared_ptr<Plotter> plotter, const Input& in) {
  auto host = flippedHost();
  plotter->setData(in.values);
  plotter->draw(host, in.min, in.max, 24);
  // Decided at compile time, so a plotter without animate() still compiles here. The animation
  // comes after draw(), on the same host.
  if constexpr (std::is_base_of_v<IAnimatable, Plotter>) plotter->animate(host, in.max, 24);
  return {host, plotter};
}

// The NaN stands where the other axis tests pass the grid line width, so this argument is bad
// input too, whatever the series holds.
template <typename Axis>
Drawn drawnAxis(std::shared_ptr<Axis> axis) {
  auto host = flippedHost();
  axis->draw(host, NAN);
  return {host, axis};
}

struct Subject {
  const char* name;
  std::function<Drawn(const Input&)> draw;
  bool drawsEveryValue = false;  // one path element per value, not per point of width
};

std::vector<Subject> subjects() {
  const std::vector<Color> pair{Color::rgba(1, 0, 0), Color::rgba(0, 0, 1)};
  // One second long, so that the checks and the picture at now + 0.5 fall in the middle of the
  // animation.
  const auto animated = [](auto plotter) {
    plotter->animationDuration = 1.0;
    plotter->timingFunction = platform::TimingFunction::Kind::EaseInEaseOut;
    return plotter;
  };
  return {
      {"straight line", [](const Input& in) { return plotted(std::make_shared<StraightLinePlotter>(), in); }, true},
      {"straight line through points",
       [](const Input& in) {
         auto p = std::make_shared<StraightLinePlotter>();
         std::vector<platform::Point> points;
         // The index serves as x, so three values give x = 0, 1, 2, while maxX below comes from
         // the input and need not match them.
         for (std::size_t i = 0; i < in.values.size(); ++i) points.push_back({double(i), in.values[i].value_or(NAN)});
         p->setPoints(points);
         p->maxX = in.max;  // 0, NaN and infinite among them
         return plotted(p, in);
       },
       true},
      {"positive/negative",
       [](const Input& in) {
         auto p = std::make_shared<PositiveNegativePlotter>(Color::rgba(0, 1, 0), Color::rgba(1, 0, 0));
         // An empty series has no front() to read, hence the 0. A series that begins with NaN or
         // 1e308 hands that on as the starting value.
         p->initial = in.values.empty() ? 0 : in.values.front().value_or(NAN);
         p->truncateData = true;
         p->minimumDistance = 0;
         return plotted(p, in);
       },
       true},
      {"bars", [=](const Input& in) { return plotted(animated(std::make_shared<BarPlotter>(pair[0])), in); }},
      {"gradient bars",
       [=](const Input& in) { return plotted(animated(std::make_shared<GradientBarPlotter>(pair)), in); }},
      {"capsules", [=](const Input& in) { return plotted(animated(std::make_shared<CapsulePlotter>(pair)), in); }},
      {"multi-colour bars",
       [=](const Input& in) {
         return plotted(animated(std::make_shared<MultiColorBarPlotter>(
                            std::vector<ColorRange>{{-INFINITY, 10, pair[0]}, {10, NAN, pair[1]}})),
                        in);
       }},
      {"colour segments",
       [=](const Input& in) {
         // Every value changes range: as many segments as can be.
         return plotted(std::make_shared<ColorizedSegmentPlotter>(
                            std::vector<ColorRange>{{0, 50, pair[0]}, {50, 1e308, pair[1]}}, Series{}),
                        in);
       }},
      {"percentage band",
       [](const Input& in) {
         auto p = std::make_shared<PercentageBarPlotter>(Color::rgba(0, 0, 1));
         p->start = in.min;
         p->end = in.max;
         return plotted(p, in);
       }},
      {"point axis",
       [](const Input& in) {
         std::vector<std::shared_ptr<AxisPoint>> points;
         for (const auto& v : in.values) points.push_back(std::make_shared<AxisPoint>(v.value_or(NAN), "label"));
         return drawnAxis(std::make_shared<PointAxis>(points, in.max));
       },
       true},
      {"value axis with every segment",
       [](const Input& in) { return drawnAxis(std::make_shared<ValueAxis>(in.min, in.max, INT_MAX)); }},
      {"value axis with hostile formats",
       [](const Input& in) {
         auto axis = std::make_shared<ValueAxis>(in.min, in.max, 4);
         // An odd number of values picks the string conversions, an even one (0 included) the wide
         // number: "one value" gets the first, "empty" the second. The width 99 and precision 20
         // are one below the %100f and %.21f that AxesTest expects to be refused.
         axis->formatString = in.values.size() % 2 ? "%s%s%s%n" : "%99.20f%%";
         return drawnAxis(axis);
       }},
      {"value axis of months",
       [](const Input& in) {
         auto axis = std::make_shared<ValueAxis>(in.min, in.max, 100000);
         axis->formatType = ValueAxisFormatType::monthShortName;
         return drawnAxis(axis);
       }},
      {"centred text axis",
       [](const Input& in) {
         auto axis = std::make_shared<TextAxis>();
         axis->alignMode = TextAlignMode::centered;
         axis->fillLabel = true;
         for (std::size_t i = 0; i < in.values.size(); ++i) {
           axis->texts.push_back("t");
           axis->details.push_back("d");
         }
         // Selected before the first draw, so drawing itself has to cope with an index far past
         // the labels.
         axis->setSelectedIndex(INT_MAX);
         auto drawn = drawnAxis(axis);
         // Selected after the draw, to recolour a label already on the host: 100,000 values give
         // index 50,000, an empty series index 0 with no label at all. The result holds pointers,
         // so the change is part of what gets checked.
         axis->setSelectedIndex(int(in.values.size() / 2));
         return drawn;
       }},
      {"evenly spread text axis",
       [](const Input& in) {
         auto axis = std::make_shared<TextAxis>();
         axis->texts.assign(in.values.size(), "text");
         // Drawn here and not through drawnAxis(), so the grid line width is 1 instead of NaN; in
         // this layout that width shifts the inner labels.
         auto host = flippedHost();
         axis->draw(host, 1);
         return Drawn{host, axis};
       }},
      {"time axis by month",
       [](const Input& in) {
         auto axis = std::make_shared<TimeAxis>();
         axis->timestamps = finite(in.values);
         return drawnAxis(axis);
       }},
      {"time axis by week",
       [](const Input& in) {
         auto axis = std::make_shared<TimeAxis>();
         axis->period = TimePeriod::weekly;
         axis->timestamps = finite(in.values);
         // The weekly scale runs from the first to the last sample, so equal ends leave it a
         // length of zero to divide by.
         if (!axis->timestamps.empty()) axis->timestamps.back() = axis->timestamps.front();  // a zero span
         return drawnAxis(axis);
       }},
      {"LED history",
       [](const Input& in) {
         auto view = std::make_shared<HistoryView>(Rect::make(0, 0, kWidth, kHeight));
         view->setMax(in.max);
         view->setData(finite(in.values));
         view->setOffset(in.min);
         // The view brings its own layer, which serves as root in place of a host; its frame has
         // the host's size, so the same picture check applies.
         return Drawn{view->layer(), view};
       }},
  };
}

class BadInputTest : public testing::Test {
 protected:
  // Members are constructed in order of declaration, so the application exists before the rest of
  // the fixture.
  QApplication& app_ = testing_support::qtApplication();
  testing_support::VirtualTimeEnvironment time_;
  testing_support::ScopedFakeTextMeasurer measurer_;
  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};
};

// Tests for finite numbers only; a huge but finite frame passes.
bool finiteRect(const Rect& r) {
  return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Counts the layers below the root (masks included) and checks each one.
void check(const platform::Layer& layer, double now, std::size_t& count, const std::string& where) {
  // Counted before anything else, so the root is part of the total as well.
  ++count;
  EXPECT_TRUE(finiteRect(layer.frame())) << where;
  if (auto* shape = dynamic_cast<const platform::ShapeLayer*>(&layer)) {
    EXPECT_TRUE(graph_testing::paintable(shape->path())) << where;
    // The start, the middle and a time well past the one-second animations.
    for (double t : {now, now + 0.5, now + 5}) {
      auto shown = shape->presentedValue("path", t);
      // A failure leaves only this call: the mask and sublayers of this layer go unvisited and
      // uncounted, while the caller carries on with its siblings.
      ASSERT_TRUE(shown && std::holds_alternative<platform::Path>(*shown)) << where;
      EXPECT_TRUE(graph_testing::paintable(std::get<platform::Path>(*shown))) << where << " at " << t - now;
    }
  }
  if (layer.mask()) check(*layer.mask(), now, count, where);
  for (const auto& sub : layer.sublayers()) check(*sub, now, count, where);
}

TEST_F(BadInputTest, EveryPlotterAndAxisDrawsPaintablePathsWithBoundedLayers) {
  // Read once for all subjects, so the sample times fit the animations only while the virtual
  // clock stands still between draws.
  const double now = time_.clock().monotonic();
  for (const Subject& subject : subjects()) {
    for (const Input& in : inputs()) {
      const std::string where = std::string(subject.name) + ", " + in.name;
      const Drawn drawn = subject.draw(in);
      std::size_t count = 0;
      check(*drawn.root, now, count, where);
      // A few layers per point of width at most (a text, its detail and its
      // fill), whatever the number of values.
      EXPECT_LE(count, std::size_t(3 * kWidth + 64)) << where;
      // Painting a line through every one of 100,000 values takes seconds:
      // those paths are checked above, the rest are painted too.
      if (subject.drawsEveryValue && in.values.size() > 10 * kWidth) continue;
      // Scale 1 makes one pixel of each point, hence a picture of 600 x 200.
      const QImage picture = platform::LayerRenderer::renderToImage(*drawn.root, 1, std::nullopt, now + 0.5);
      EXPECT_EQ(picture.size(), QSize(int(kWidth), int(kHeight))) << where;
    }
  }
}

}  // namespace
