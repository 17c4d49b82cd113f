/*
 * Checks how a graph view turns plotter data, options and an x axis into a value range, text
 * labels, grid lines, tick dots and draw calls. Recording plotters and axes keep what the view
 * hands them, so a test can read back the layer, range and bottom offset of a draw. New data
 * reaches the view through the plotter's delegate, and the view then queues a draw that runs once
 * the test pumps the virtual loop. Layer order is read from the view's sublayers, and label
 * positions rest on the fake text measurer.
 */
#include "Vistel/Graphs/GraphView.h"

#include <cfloat>

#include "platform/ui/Appearance.h"
#include "tests/Vistel/GraphTestSupport.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/FakeTextMeasurer.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Vistel;
using graph_testing::RecordingAxis;
using graph_testing::RecordingPlotter;
using graph_testing::Segment;
using platform::Point;
using platform::Rect;
using testing::ElementsAre;

class GraphViewTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::qtApplication(); }

  // Texts come out in the order of the text layers: minimum, half, maximum, as far as each is
  // shown.
  std::vector<std::string> labelTexts(const GraphView& g) {
    std::vector<std::string> out;
    for (const auto& l : g.textLayers()) out.push_back(l->string());
    return out;
  }
  // Looks at direct sublayers only and compares addresses, so a layer that exists but is not
  // attached counts as absent.
  bool contains(const GraphView& g, const platform::Layer* layer) {
    for (const auto& l : g.layer()->sublayers()) {
      if (l.get() == layer) return true;
    }
    return false;
  }

  // The label colour depends on the appearance, so it is pinned to light here instead of following
  // the machine.
  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};
  testing_support::ScopedFakeTextMeasurer measurer_;
  // Queued draws wait until a test calls runPending, which lets it check the state both before and
  // after them.
  testing_support::VirtualTimeEnvironment time_;
};

TEST_F(GraphViewTest, ANewViewShowsItsDefaultRangeInThreeLabelsAtTheRightEdge) {
  GraphView g(Rect::make(0, 0, 300, 100));
  EXPECT_EQ(g.minValue(), 0);
  EXPECT_EQ(g.maxValue(), 100);
  EXPECT_EQ(g.plotterCount(), 0);
  EXPECT_TRUE(g.isFlipped());
  EXPECT_TRUE(g.layer()->geometryFlipped());
  EXPECT_TRUE(g.layer()->masksToBounds());
  // The text is number, space, unit; with an empty unit the space stays at the end.
  ASSERT_THAT(labelTexts(g), ElementsAre("0 ", "50 ", "100 "));
  // Minimum, half and maximum: 128 wide at x = 300 - 132, as high as the
  // 13-point font; the fake measures a line as high as its font.
  EXPECT_EQ(g.textLayers()[0]->frame(), Rect::make(168, 100 - 4 - 13, 128, 13));
  // The half label is centred on the middle of the view: 50 less half of 13 puts its top at 43.5.
  EXPECT_EQ(g.textLayers()[1]->frame(), Rect::make(168, 50 - 6.5, 128, 13));
  EXPECT_EQ(g.textLayers()[2]->frame(), Rect::make(168, 4, 128, 13));
  for (const auto& l : g.textLayers()) {
    // Tests that look at layer order use this value to tell labels from the other sublayers.
    EXPECT_EQ(l->zPosition(), 512);
    EXPECT_EQ(l->alignmentMode(), platform::TextLayer::Alignment::Right);
    EXPECT_EQ(l->fontSize(), 13);
    EXPECT_EQ(l->foregroundColor(), platform::Color::system("blackColor"));
  }
  g.setAppearance(platform::AppearanceName::dark);
  EXPECT_EQ(g.textLayers()[0]->foregroundColor(), platform::Color::system("whiteColor"));
}

TEST_F(GraphViewTest, TheMaximumRoundsUpAndTheMinimumDownToWholeSteps) {
  struct Case {
    ScaleMode mode;
    double value;
    double max;
    double min;
  };
  // In most of these rows the value goes to its nearest step and then one step further out: 104 is
  // nearest to 10 tens, giving 110 and 90, while 105 goes up to 11 tens, giving 120 and 100. The
  // kilobytes step is 1048576 and the megabytes step 1073741824, so 3e9 is nearest to 3 steps and
  // gives 4 and 2 of them. In mode ten, zero and non-finite values fall back to 100 and 0. In mode
  // none the maximum keeps its value and the minimum reads 0.
  const Case cases[] = {
      {ScaleMode::ten, 95, 110, 90},
      {ScaleMode::ten, 104, 110, 90},
      {ScaleMode::ten, 105, 120, 100},
      {ScaleMode::ten, -30, -20, -40},
      {ScaleMode::ten, 15, 30, 10},
      {ScaleMode::ten, 14, 20, 0},
      {ScaleMode::ten, 5, 20, -10},
      {ScaleMode::ten, 0, 100, 0},
      {ScaleMode::ten, INFINITY, 100, 0},
      {ScaleMode::ten, NAN, 100, 0},
      {ScaleMode::five, 12.5, 20, 10},
      {ScaleMode::kilobytes, 1, 1048576, -1048576},
      {ScaleMode::none, 2048, 2048, 0},
      {ScaleMode::none, 0, 0, 0},
      {ScaleMode::megabytes, 3e9, 4294967296, 2147483648},
  };
  for (const Case& c : cases) {
    GraphView g;
    g.setScaleMode(c.mode);
    g.setMaxValue(c.value);
    g.setMinValue(c.value);
    EXPECT_EQ(g.maxValue(), c.max) << rawValue(c.mode) << " " << c.value;
    EXPECT_EQ(g.minValue(), c.min) << rawValue(c.mode) << " " << c.value;
  }
  GraphView g;
  g.setScaleMode(ScaleMode::none);
  g.setMaxValue(NAN);  // kept as it is
  EXPECT_TRUE(std::isnan(g.maxValue()));
  g.setScaleMode(ScaleMode::ten);
  g.setUseZeroAsMin(true);
  g.setMinValue(-35);
  EXPECT_EQ(g.minValue(), 0);
  // Far beyond what whole 64-bit steps could count: still a finite number.
  g.setMaxValue(1e300);
  EXPECT_TRUE(std::isfinite(g.maxValue()));
  // At this size neighbouring doubles lie far more than 10 apart, so adding a step may change
  // nothing; the result can equal the input.
  EXPECT_GE(g.maxValue(), 1e300);
}

TEST_F(GraphViewTest, LabelTextsInEveryModeTakeNumberAndUnitFromTheSameScaledValue) {
  struct Case {
    AutoGraphMode mode;
    double scale;
    std::string unit;
    double value;
    std::string text;
  };
  // Scale comes first, then the unit. Bytes step by 1024: 786432 / 1024 is 768 KB/s, and 2000 *
  // 0.5 is 1000, still below 1024, so it stays in B/s. Bits multiply by 8 and step by 1000: 124
  // gives 992 b/s, 125 gives exactly 1 Kb/s. TB/s is the last unit, so beyond it only the number
  // grows. Negative values keep their sign, even when they round to zero.
  const Case cases[] = {
      {AutoGraphMode::none, 1, "", 50, "50 "},
      {AutoGraphMode::none, 0.5, "%", 41, "20 %"},  // 20.5 rounds to even
      {AutoGraphMode::none, 1, "", -0.4, "-0 "},
      {AutoGraphMode::byteSpeed, 1, "", 1023, "1023 B/s"},
      {AutoGraphMode::byteSpeed, 1, "", 2048, "2 KB/s"},
      {AutoGraphMode::byteSpeed, 1, "", 786432, "768 KB/s"},
      {AutoGraphMode::byteSpeed, 1, "MB/s", 0, "0 B/s"},  // not the maximum's unit
      {AutoGraphMode::byteSpeed, 0.5, "", 4096, "2 KB/s"},
      {AutoGraphMode::byteSpeed, 0.5, "", 2000, "1000 B/s"},
      {AutoGraphMode::byteSpeed, 1, "", -5, "-5 B/s"},
      {AutoGraphMode::byteSpeed, 1, "", 1e30, "909494701772928256 TB/s"},
      {AutoGraphMode::bitSpeed, 1, "", 124, "992 b/s"},
      {AutoGraphMode::bitSpeed, 1, "", 125, "1 Kb/s"},
      {AutoGraphMode::bitSpeed, 2, "", 62.5, "1 Kb/s"},
      {AutoGraphMode::bitSpeed, 1, "", 125e9, "1 Tb/s"},
  };
  for (const Case& c : cases) {
    GraphView g;
    g.setAutoGraphMode(c.mode);
    g.setAutoGraphModeTextScale(c.scale);
    g.setUnit(c.unit);
    EXPECT_EQ(g.valueLabelText(c.value), c.text) << c.value;
  }
}

TEST_F(GraphViewTest, InTheSpeedModesTheMaximumKeepsItsValueAndSetsTheUnit) {
  GraphView g;
  g.setScaleMode(ScaleMode::kilobytes);
  g.setAutoGraphMode(AutoGraphMode::byteSpeed);
  g.setMaxValue(2048);
  // The kilobytes scale alone would have rounded this up to a step of 1048576; the speed mode
  // leaves it as given.
  EXPECT_EQ(g.maxValue(), 2048);
  EXPECT_EQ(g.unit(), "KB/s");
  g.redraw();
  EXPECT_EQ(labelTexts(g).back(), "2 KB/s");

  // A range of 1.5 MiB: every label in its own unit, never "768 MB/s".
  g.setMaxValue(1572864);
  g.redraw();
  // Half of 1572864 is 786432, or 768 KB/s; the maximum itself is 1.5 MB/s, which rounds to 2.
  EXPECT_THAT(labelTexts(g), ElementsAre("0 B/s", "768 KB/s", "2 MB/s"));

  // The unit follows the scaled maximum, as its label does.
  g.setAutoGraphModeTextScale(0.5);
  g.setMaxValue(4096);
  // 4096 * 0.5 is 2048, which is 2 KB/s.
  EXPECT_EQ(g.unit(), "KB/s");
  g.setAutoGraphMode(AutoGraphMode::bitSpeed);
  g.setMaxValue(100);  // 50 bytes a second are 400 bits
  EXPECT_EQ(g.unit(), "b/s");

  // Without a scale mode the speed mode leaves the unit alone, so the caller's "x" survives a new
  // maximum.
  GraphView plain;
  plain.setScaleMode(ScaleMode::none);
  plain.setAutoGraphMode(AutoGraphMode::byteSpeed);
  plain.setUnit("x");
  plain.setMaxValue(2048);
  EXPECT_EQ(plain.unit(), "x");
  EXPECT_EQ(plain.maxValue(), 2048);
}

TEST_F(GraphViewTest, TheMaximumComesFromTheLargestPresentValueOfAllPlotters) {
  GraphView g;
  auto a = std::make_shared<RecordingPlotter>();
  auto b = std::make_shared<RecordingPlotter>();
  g.addPlotter(a);
  g.addPlotter(b);
  g.calculateMax();  // no data: one step
  // With nothing to compare, the search ends at DBL_MIN, which is nearest to 0 steps and so gives
  // one step. A plain 0 would have given the default of 100 instead.
  EXPECT_EQ(g.maxValue(), 10);
  a->values = {1, std::nullopt, NAN};
  b->values = {std::nullopt, 57, 3};
  g.calculateMax();
  // Gaps and NAN are passed over; 57 is nearest to 6 tens, and one more makes 70.
  EXPECT_EQ(g.maxValue(), 70);
  a->values.clear();
  b->values = {std::nullopt};
  g.setScaleMode(ScaleMode::none);
  g.calculateMax();
  EXPECT_EQ(g.maxValue(), DBL_MIN);
  g.setScaleMode(ScaleMode::kilobytes);
  g.setAutoGraphMode(AutoGraphMode::byteSpeed);
  // A marker text, so that the check below proves the unit was written even without data.
  g.setUnit("?");
  g.calculateMax();
  EXPECT_EQ(g.maxValue(), DBL_MIN);
  EXPECT_EQ(g.unit(), "B/s");
}

TEST_F(GraphViewTest, PlottersAreDrawnAtOnceWithoutDataAndLaterWithIt) {
  GraphView g(Rect::make(0, 0, 200, 100));
  auto empty = std::make_shared<RecordingPlotter>();
  g.addPlotter(empty);
  EXPECT_EQ(empty->delegate(), g.plotterDelegate());
  ASSERT_EQ(empty->draws.size(), 1u);
  EXPECT_EQ(empty->draws[0].layer, g.layer().get());
  EXPECT_EQ(empty->draws[0].maxValue, 100);

  auto filled = std::make_shared<RecordingPlotter>();
  filled->values = {5, 25};
  g.setAutoCalculateMax(true);
  g.addPlotter(filled);
  // 25 is two and a half tens, which goes up to 3, and one more makes 40.
  EXPECT_EQ(g.maxValue(), 40);  // computed at once
  EXPECT_TRUE(filled->draws.empty());
  g.setMaxValue(60);  // the queued draw takes the range current when it runs
  time_.loop().runPending();
  ASSERT_EQ(filled->draws.size(), 1u);
  // The setter rounded 60 up to 70. A draw that had captured the range when it was queued would
  // show 40.
  EXPECT_EQ(filled->draws[0].maxValue, 70);

  EXPECT_EQ(g.firstPlotter(), empty);
  EXPECT_EQ(g.secondPlotter(), filled);
  EXPECT_EQ(g.thirdPlotter(), nullptr);
  GraphView one;
  one.addPlotter(std::make_shared<RecordingPlotter>());
  EXPECT_EQ(one.secondPlotter(), nullptr);
}

TEST_F(GraphViewTest, NewDataRecomputesTheRangeAndQueuesOneDraw) {
  GraphView g(Rect::make(0, 0, 200, 100));
  g.setAutoCalculateMax(true);
  auto p = std::make_shared<RecordingPlotter>();
  g.addPlotter(p);
  // Adding an empty plotter draws it at once; that draw is dropped so that only later ones are
  // counted.
  p->draws.clear();
  p->setData({12, 44});
  // 44 is nearest to 4 tens, and one more makes 50. The range changes at once, while the draw
  // waits for the loop.
  EXPECT_EQ(g.maxValue(), 50);
  EXPECT_TRUE(p->draws.empty());
  time_.loop().runPending();
  EXPECT_EQ(p->draws.size(), 1u);
  g.redrawPlotter(*p);  // a new look: drawn again, range unchanged
  time_.loop().runPending();
  EXPECT_EQ(p->draws.size(), 2u);
  EXPECT_EQ(g.maxValue(), 50);
}

TEST_F(GraphViewTest, AQueuedDrawDoesNothingOnceThePlotterOrTheViewIsGone) {
  auto g = std::make_unique<GraphView>(Rect::make(0, 0, 200, 100));
  auto p = std::make_shared<RecordingPlotter>();
  g->addPlotter(p);
  p->draws.clear();
  p->setData({1, 2});
  // The draw is still queued at this point, so the callback has to find out for itself that its
  // plotter has gone.
  g->removeAllPlotters();
  EXPECT_EQ(p->removes, 1);
  EXPECT_EQ(p->delegate(), nullptr);
  time_.loop().runPending();
  EXPECT_TRUE(p->draws.empty());

  auto q = std::make_shared<RecordingPlotter>();
  g->addPlotter(q);
  q->draws.clear();
  // This copy of the shared pointer keeps the delegate alive after the view is destroyed, whatever
  // becomes of the plotter's own pointer.
  auto link = q->delegate();
  q->setData({3});
  g.reset();
  time_.loop().runPending();
  EXPECT_TRUE(q->draws.empty());
  link->dataChanged(*q);  // a plotter that outlives its view reaches nobody
  time_.loop().runPending();
  EXPECT_TRUE(q->draws.empty());
}

TEST_F(GraphViewTest, DataFromAnotherThreadIsHandedToTheMainThreadWhole) {
  GraphView g(Rect::make(0, 0, 200, 100));
  g.setAutoCalculateMax(true);
  auto p = std::make_shared<RecordingPlotter>();
  g.addPlotter(p);
  p->draws.clear();
  std::thread worker([&] { p->setData({250}); });
  // Joining before any check means the plotter's values are no longer being written when the main
  // thread reads them.
  worker.join();
  EXPECT_EQ(g.maxValue(), 100);  // nothing touched off the main thread
  time_.loop().runPending();
  EXPECT_EQ(g.maxValue(), 260);
  EXPECT_EQ(p->draws.size(), 1u);
}

TEST_F(GraphViewTest, LeavingTheSuperviewRemovesPlottersAndAxis) {
  platform::View parent(Rect::make(0, 0, 300, 200));
  // Held by plain pointer because it is inspected after leaving its parent; the test deletes it at
  // the end.
  auto* g = new GraphView(Rect::make(0, 0, 200, 100));
  parent.addSubview(g);
  auto p = std::make_shared<RecordingPlotter>();
  g->addPlotter(p);
  auto axis = std::make_shared<RecordingAxis>(24);
  g->setAxisX(axis);
  EXPECT_EQ(g->bottomOffset(), 24);
  g->removeFromSuperview();
  EXPECT_EQ(g->plotterCount(), 0);
  EXPECT_EQ(p->removes, 1);
  EXPECT_EQ(g->axisX(), nullptr);
  EXPECT_EQ(axis->removes, 2);  // once by the leaving view, once by the axis change
  EXPECT_FALSE(contains(*g, axis->marker.get()));
  delete g;
}

TEST_F(GraphViewTest, AnAxisGivesTheBottomOffsetAndIsDrawnAfterThePlotters) {
  GraphView g(Rect::make(0, 0, 200, 100));
  auto p = std::make_shared<RecordingPlotter>();
  g.addPlotter(p);
  auto axis = std::make_shared<RecordingAxis>(24);
  g.gridOptions().gridLineWidth = 1;
  g.setAxisX(axis);
  EXPECT_THAT(axis->draws, ElementsAre(1, 1));  // the change itself, then the redraw
  EXPECT_EQ(p->draws.back().bottomOffset, 24);
  const auto& layers = g.layer()->sublayers();
  // The recording axis re-adds its marker on each draw, so a marker at the end means the axis was
  // drawn after the plotter. Labels may follow it, hence the second condition.
  EXPECT_EQ(layers.back().get() == axis->marker.get() || layers.back()->zPosition() == 512, true);
  auto replacement = std::make_shared<RecordingAxis>(36);
  g.setAxisX(replacement);
  EXPECT_EQ(axis->removes, 1);
  EXPECT_EQ(g.bottomOffset(), 36);
  g.setAxisX(nullptr);
  EXPECT_EQ(g.bottomOffset(), 0);
  g.tickOptions().showTickMarks = true;
  g.tickOptions().numberOfTicks = 3;
  // With no axis, the tick marks reserve the band: 4 points, the diameter of a large dot of radius
  // 2. The offset follows the options without a redraw.
  EXPECT_EQ(g.bottomOffset(), 4);
}

TEST_F(GraphViewTest, AfterARedrawTheLayersLieBottomLineGridPlottersAxis) {
  GraphView g(Rect::make(0, 0, 200, 100));
  auto axis = std::make_shared<RecordingAxis>(10);
  g.setAxisX(axis);
  auto plotterLayer = platform::Layer::make();
  // Takes its layer out and appends it again on every draw, so its place among the sublayers shows
  // when it was last drawn.
  struct LayerPlotter : RecordingPlotter {
    platform::LayerRef mine;
    void draw(const platform::LayerRef& layer, double a, double b, double c) override {
      RecordingPlotter::draw(layer, a, b, c);
      mine->removeFromSuperlayer();
      layer->addSublayer(mine);
    }
  };
  auto p = std::make_shared<LayerPlotter>();
  // Must be set before addPlotter, which draws a plotter without data at once and would use a null
  // layer.
  p->mine = plotterLayer;
  g.addPlotter(p);
  g.redraw();
  std::vector<platform::Layer*> order;
  for (const auto& l : g.layer()->sublayers()) {
    // Labels are left out; only the order of the remaining layers is compared.
    if (l->zPosition() != 512) order.push_back(l.get());
  }
  EXPECT_THAT(order,
              ElementsAre(g.bottomLineLayer().get(), g.gridLayer().get(), plotterLayer.get(), axis->marker.get()));
}

TEST_F(GraphViewTest, GridLinesSpreadOverThePlotAreaAboveTheBottomBand) {
  // Rows divide the height above the bottom band: 100 / 4 is 25, and each inner line sits half a
  // line width higher, at 24.5, 49.5 and 74.5. The top line is moved inwards to 0.5. With a band
  // of 20, 80 / 2 gives 39.5. Columns draw only inner lines, so one column draws none.
  struct Case {
    int rows;
    int columns;
    double bottomOffset;
    // Compared in order: horizontal lines from the top down, then vertical ones from left to
    // right.
    std::vector<Segment> grid;
  };
  // A 200 x 100 view with 1-point lines.
  const Case cases[] = {
      {4,
       4,
       0,
       {{{0, 0.5}, {200, 0.5}},
        {{0, 24.5}, {200, 24.5}},
        {{0, 49.5}, {200, 49.5}},
        {{0, 74.5}, {200, 74.5}},
        {{50, 0}, {50, 100}},
        {{100, 0}, {100, 100}},
        {{150, 0}, {150, 100}}}},
      {2, 1, 20, {{{0, 0.5}, {200, 0.5}}, {{0, 39.5}, {200, 39.5}}}},
      {1, 0, 0, {{{0, 0.5}, {200, 0.5}}}},
  };
  for (const Case& c : cases) {
    GraphView g(Rect::make(0, 0, 200, 100));
    g.gridOptions().gridLineWidth = 1;
    g.gridOptions().horizontalSegments = c.rows;
    g.gridOptions().verticalSegments = c.columns;
    g.gridOptions().lineDashPattern = std::vector<double>{3, 3};
    g.gridOptions().lineDashPhase = 3;
    if (c.bottomOffset > 0) g.setAxisX(std::make_shared<RecordingAxis>(c.bottomOffset));
    g.redraw();
    EXPECT_EQ(graph_testing::segments(g.gridLayer()->path()), c.grid) << c.rows << " x " << c.columns;
    EXPECT_THAT(graph_testing::segments(g.bottomLineLayer()->path()),
                ElementsAre(Segment{{0, 99.5 - c.bottomOffset}, {200, 99.5 - c.bottomOffset}}));
    EXPECT_THAT(g.gridLayer()->lineDashPattern(), ElementsAre(3, 3));
    EXPECT_EQ(g.gridLayer()->lineDashPhase(), 3);
    EXPECT_TRUE(g.bottomLineLayer()->lineDashPattern().empty());  // always solid
    EXPECT_EQ(g.gridLayer()->fillColor(), std::nullopt);
    EXPECT_EQ(g.gridLayer()->strokeColor(), platform::Color::system("separatorColor"));
  }
}

TEST_F(GraphViewTest, WithEveryGridOptionOffNeitherGridLayerIsShown) {
  GraphView g(Rect::make(0, 0, 200, 100));
  // A reference into the view, so the later change to it takes effect at the next redraw.
  auto& o = g.gridOptions();
  o.drawTopLine = false;
  o.drawBottomLine = false;
  o.horizontalSegments = 0;
  o.verticalSegments = 0;
  g.redraw();
  EXPECT_FALSE(contains(g, g.gridLayer().get()));
  EXPECT_FALSE(contains(g, g.bottomLineLayer().get()));
  o.drawBottomLine = true;  // only the bottom line: both layers, the grid empty
  g.redraw();
  EXPECT_TRUE(contains(g, g.bottomLineLayer().get()));
  EXPECT_TRUE(contains(g, g.gridLayer().get()));
  EXPECT_TRUE(g.gridLayer()->path().isEmpty());
}

TEST_F(GraphViewTest, TickMarksSitOnTheBottomOfThePlotArea) {
  // Large dots run from one radius inside the left edge to one inside the right: 2 to 198, with a
  // third at 100. Two large dots have a small one midway at 100, and another at -100, outside the
  // view.
  struct Case {
    int ticks;
    bool small;
    std::vector<Point> large;
    std::vector<Point> smallCentres;
  };
  // A 200 x 100 view, radii 2 and 1, the 4-point band below the plot.
  const Case cases[] = {
      {1, true, {{2, 96}}, {}},
      {2, true, {{2, 96}, {198, 96}}, {{-100, 96}, {100, 96}}},
      {3, false, {{2, 96}, {100, 96}, {198, 96}}, {}},
  };
  for (const Case& c : cases) {
    GraphView g(Rect::make(0, 0, 200, 100));
    g.tickOptions().showTickMarks = true;
    g.tickOptions().numberOfTicks = c.ticks;
    g.tickOptions().enableSmallTicks = c.small;
    g.drawTickMarks();
    ASSERT_TRUE(g.largeTickLayer());
    EXPECT_EQ(graph_testing::moveTargets(*g.largeTickLayer()->path()), c.large) << c.ticks;
    // A single tick has no gap to divide by, so this guards against a spacing that is not finite.
    for (const Point& p : graph_testing::endPoints(*g.largeTickLayer()->path())) {
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
    if (c.small) {
      ASSERT_TRUE(g.smallTickLayer());
      EXPECT_EQ(graph_testing::moveTargets(*g.smallTickLayer()->path()), c.smallCentres) << c.ticks;
      // The small dots lie below the large ones.
      const auto& layers = g.layer()->sublayers();
      // Index of a layer among the sublayers; a smaller index is painted earlier and so lies
      // underneath.
      auto at = [&](const platform::Layer* l) {
        return std::find_if(layers.begin(), layers.end(), [&](auto& x) { return x.get() == l; }) - layers.begin();
      };
      EXPECT_LT(at(g.smallTickLayer()->gradientLayer().get()), at(g.largeTickLayer()->gradientLayer().get()));
    }
  }
  GraphView none(Rect::make(0, 0, 200, 100));
  none.tickOptions().showTickMarks = true;
  none.tickOptions().numberOfTicks = -1;
  none.drawTickMarks();
  // A negative count creates no layer at all.
  EXPECT_FALSE(none.largeTickLayer());
}

TEST_F(GraphViewTest, LabelsFollowTheirSwitches) {
  GraphView g(Rect::make(0, 0, 300, 100));
  g.setLabelsEnabled(false);
  EXPECT_TRUE(g.textLayers().empty());
  // This switch rebuilds the labels at once; changes made through fontOptions below are followed
  // by a redraw.
  g.setLabelsEnabled(true);
  EXPECT_EQ(g.textLayers().size(), 3u);
  g.fontOptions().showMinValue = false;
  g.fontOptions().showHalfValue = false;
  g.fontOptions().font = platform::Font::system(10);
  g.redraw();
  ASSERT_EQ(g.textLayers().size(), 1u);
  EXPECT_EQ(g.textLayers()[0]->frame(), Rect::make(168, 4, 128, 10));
  g.fontOptions().showMaxValue = false;
  g.redraw();
  EXPECT_TRUE(g.textLayers().empty());
  GraphView narrow(Rect::make(0, 0, 100, 50));
  // The label keeps its width of 128 in a view of 100, so its left edge is 100 - 132.
  EXPECT_EQ(narrow.textLayers()[0]->frame().origin.x, -32);  // clipped by the view
}

TEST_F(GraphViewTest, AnimateReachesOnlyAnimatablePlotters) {
  GraphView g(Rect::make(0, 0, 200, 100));
  auto plain = std::make_shared<RecordingPlotter>();
  auto animated = std::make_shared<graph_testing::AnimatedPlotter>();
  g.addPlotter(plain);
  g.addPlotter(animated);
  g.animate();
  ASSERT_EQ(animated->animations.size(), 1u);
  EXPECT_EQ(animated->animations[0].maxValue, 100);
  // Turning this off must change the view and its layer together, as both start out flipped.
  g.setReverseCoordinates(false);
  EXPECT_FALSE(g.isFlipped());
  EXPECT_FALSE(g.layer()->geometryFlipped());
}

}  // namespace
