/*
 * Checks the geometry, scaling, pointer handling and repaint requests of three bar graph views. A
 * test gives a graph a fixed frame and data, may call its mouse handlers directly, then reads
 * either its getters or the commands that drawing() records. Expected positions are worked out by
 * hand in view coordinates with y growing upwards, so a change to a margin, a gap or the rounding
 * shows up as a wrong number. Drawing order matters too, because many checks pick a command by its
 * index among those of one kind. The fixture fixes appearance and text widths, and a counting
 * subclass records repaints, which tests clear with forget() where the set-up would be counted.
 */
#include <limits>

#include "Baselith/Foundation/Images.h"
#include "Vistel/Graphs/BarGraph.h"
#include "Vistel/Graphs/DoubleBarGraph.h"
#include "Vistel/Graphs/SeparatedBarGraph.h"
#include "platform/ui/Appearance.h"
#include "tests/Vistel/GraphTestSupport.h"
#include "tests/support/ui/FakeTextMeasurer.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Vistel;
using graph_testing::Segment;
using graph_testing::segments;
using platform::Color;
using platform::MouseEvent;
using platform::Point;
using platform::Rect;
using testing::ElementsAre;
using Kind = DrawCommand::Kind;

constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

// Only the location is filled in; the other fields of the event keep their defaults.
MouseEvent at(double x, double y) {
  MouseEvent e;
  e.location = {x, y};
  return e;
}

// Copies of the commands of one kind, each behind a pointer-like handle.
std::vector<std::shared_ptr<const DrawCommand>> ofKind(const DrawList& list, Kind kind) {
  std::vector<std::shared_ptr<const DrawCommand>> out;
  for (const auto& c : list.commands()) {
    // Copying, rather than pointing into the list, lets callers pass a temporary such as
    // g.drawing() and keep the result after the list is gone.
    if (c.kind == kind) out.push_back(std::make_shared<const DrawCommand>(c));
  }
  return out;
}

// Counts the repaints a graph asks for.
template <typename Graph>
class Watched : public Graph {
 public:
  using Graph::Graph;
  // Requests for the whole view and for single rectangles are kept apart, so a test can tell a
  // cheap repaint of the delete button from a full one.
  int whole = 0;
  std::vector<Rect> parts;
  // Both overrides record the request and then pass it on, so the graph under test still goes
  // through its own repaint handling.
  void setNeedsDisplay() override {
    ++whole;
    Graph::setNeedsDisplay();
  }
  void setNeedsDisplayInRect(const Rect& r) override {
    parts.push_back(r);
    Graph::setNeedsDisplayInRect(r);
  }
  // Call this after the set-up and before the step to be measured; setters such as setData()
  // request repaints of their own.
  void forget() {
    whole = 0;
    parts.clear();
  }
};

// The scoped members are constructed before SetUp() and destroyed after the test body, so the
// light appearance and the fake measurer hold for the whole test. With that measurer 9-point text
// is 4.5 points wide per character, which the label tests rely on.
class BarGraphsTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::qtApplication(); }
  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};
  testing_support::ScopedFakeTextMeasurer measurer_;
};

// --- double bar graph

TEST_F(BarGraphsTest, TheScaleMaximumIsALeadingDigitUpInPowersOfTenAnd1024) {
  // The leading digit goes up by one and the zeros behind it stay, but each full factor of 1000
  // becomes 1024. So 57 gives 6 x 10 = 60, 999 gives 10 x 100 = 1000, and 1000 gives 2 x 1024 =
  // 2048. For 523000000 the result is 6 x 100 x 1024 x 1024. No data, or nothing but zeros, gives
  // 41943040, which is 40 x 1024 x 1024.
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, 41943040},
      {7, 8},
      {57, 60},
      {999, 1000},
      {1000, 2048},
      {1200000, 2 * 1024 * 1024},
      {523000000, 600ull * 1024 * 1024},
      {9990000000000000000ull, 10ull << 60},
      {10000000000000000000ull, kMax64},  // no longer fits: the largest number
      {kMax64, kMax64},
  };
  for (auto [largest, scale] : cases) {
    DoubleBarGraph g;
    // The largest value sits in the first half of a pair, with a smaller one beside it and a pair
    // of zeros after it, so neither of these may lower the scale.
    g.setData({{largest, largest / 2}, {0, 0}});
    EXPECT_EQ(g.calculateMax(), scale) << largest;
    EXPECT_GE(g.calculateMax(), largest);
  }
  DoubleBarGraph empty;
  EXPECT_EQ(empty.calculateMax(), 41943040u);
}

TEST_F(BarGraphsTest, SevenPairsInSixHundredPointsStandWhereTheyShould) {
  DoubleBarGraph g(Rect::make(0, 0, 600, 216));
  g.setData(std::vector<DoubleBarGraph::Item>(7, {1000, 500}));
  EXPECT_EQ(g.gap(), 20.5);
  // This is 28.14 points a bar, so a pair is 56.29 wide; the delete button check below uses that
  // width.
  EXPECT_DOUBLE_EQ(g.barWidth(), 394.0 / 14);
  const auto c = g.barColumn(0);
  // The edges are snapped: the left bar would end at 64 + 28.14 = 92.14 but is expected at 92.5,
  // and the right bar starts exactly one point further on.
  EXPECT_EQ(c.leftBarLeft, 64.5);
  EXPECT_EQ(c.leftBarRight, 92.5);
  EXPECT_EQ(c.rightBarLeft, 93.5);
  EXPECT_EQ(c.rightBarBottomLeft, 93.5);
  EXPECT_EQ(c.rightBarTopRight, 121.5);
  EXPECT_EQ(c.rightBarBottomRight, 121.5);
  // Scale 2048 over a chart 184 high standing on y = 16.
  EXPECT_EQ(c.leftBarTop, std::trunc(16 + 1000.0 / 2048 * 184) - 0.5);
  // The two tops are rounded differently. The left one is 16 + 89.84 = 105.84, cut to 105 and
  // lowered to 104.5; the right one is 16 + 44.92 = 60.92, cut to 60 with no half point taken off.
  EXPECT_EQ(c.rightBarTop, std::trunc(16 + 500.0 / 2048 * 184));
  // The button is centred on the pair: half of 56.29 past x = 64, less 8 points, gives 84.14. It
  // sits on the upper edge of the chart, 16 + 184 = 200.
  EXPECT_NEAR(g.deleteRectFor(0).origin.x, 64 + 56.2857142857 / 2 - 8, 1e-9);
  EXPECT_EQ(g.deleteRectFor(0).origin.y, 200);

  const DrawList list = g.drawing();
  const auto strokes = ofKind(list, Kind::stroke);
  ASSERT_EQ(strokes.size(), 2u + 14u);  // frame, grid, two bars a pair
  EXPECT_THAT(graph_testing::endPoints(strokes[2]->path),
              ElementsAre(Point{64.5, 16}, Point{64.5, c.leftBarTop}, Point{92.5, c.leftBarTop}, Point{92.5, 16}));
  // Within a pair the left bar is stroked before the right one, so even indices from 2 on are
  // green and odd ones red.
  EXPECT_EQ(strokes[2]->color, Color::system("greenColor"));
  EXPECT_EQ(strokes[3]->color, Color::system("redColor"));
  const auto fills = ofKind(list, Kind::fill);
  ASSERT_EQ(fills.size(), 14u);
  EXPECT_EQ(fills[0]->color, Color::system("greenColor").withAlpha(0.5));
  EXPECT_EQ(fills[0]->path, strokes[2]->path);  // stroked, then filled: no bottom edge
}

TEST_F(BarGraphsTest, FrameGridAndValueLabelsAreDrawnAlsoWithoutData) {
  DoubleBarGraph g(Rect::make(0, 0, 400, 116));
  g.setLegendLabelsY({"0", "1", "2", "3", "4"});
  const DrawList list = g.drawing();
  const auto strokes = ofKind(list, Kind::stroke);
  // Without data there are no bar strokes, which leaves the frame at index 0 and the grid at index
  // 1.
  ASSERT_EQ(strokes.size(), 2u);
  // Chart height 84 from y = 16; 0.5-point lines.
  EXPECT_THAT(segments(strokes[0]->path),
              ElementsAre(Segment{{64, 15.75}, {384, 15.75}}, Segment{{64.25, 100}, {64.25, 16}},
                          Segment{{383.75, 100}, {383.75, 16}}, Segment{{64, 99.75}, {384, 99.75}}));
  // The grid divides the height of 84 into quarters of 21. Each line is moved up by half its
  // width: 16 + 21 + 0.25 = 37.25, then 58.25 and 79.25.
  EXPECT_THAT(segments(strokes[1]->path),
              ElementsAre(Segment{{64, 37.25}, {384, 37.25}}, Segment{{64, 58.25}, {384, 58.25}},
                          Segment{{64, 79.25}, {384, 79.25}}));
  EXPECT_EQ(strokes[0]->color, Color::system("tertiaryLabelColor"));
  const auto texts = ofKind(list, Kind::text);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0]->rect, Rect::make(4, 11, 56, 11));
  EXPECT_EQ(texts[1]->rect, Rect::make(4, 33, 56, 11));
  EXPECT_EQ(texts[4]->rect, Rect::make(4, 96, 56, 11));
  EXPECT_EQ(texts[4]->attributes.font.pointSize, 9);
  // Five labels gave five texts, but two give none at all rather than the first two.
  g.setLegendLabelsY({"0", "1"});
  EXPECT_TRUE(ofKind(g.drawing(), Kind::text).empty());
}

TEST_F(BarGraphsTest, PairLabelsAreCentredUnderTheirPairInBoxesAsWideAsTheirText) {
  DoubleBarGraph g(Rect::make(0, 0, 600, 216));
  g.setData({{1, 2}, {3, 4}});
  g.setLegendLabelsX({"Mo", "A label far wider than both bars"});
  const auto texts = ofKind(g.drawing(), Kind::text);
  ASSERT_EQ(texts.size(), 2u);
  const auto c0 = g.barColumn(0);
  EXPECT_DOUBLE_EQ(texts[0]->rect.origin.x, c0.pairCentre - 5);  // 9-point text, 2 characters, one point spare
  EXPECT_EQ(texts[0]->rect.origin.y, 1);
  EXPECT_DOUBLE_EQ(texts[0]->rect.size.width, 10);
  EXPECT_DOUBLE_EQ(texts[1]->rect.midX(), g.barColumn(1).pairCentre);
  // The text needs 32 x 4.5 = 144 points, so its box must be allowed to grow past the pair it is
  // centred under.
  EXPECT_GE(texts[1]->rect.size.width, 32 * 4.5) << "the box cuts the text";
  // One label for two pairs does not match, so no label is drawn, not even the first.
  g.setLegendLabelsX({"only one"});
  EXPECT_TRUE(ofKind(g.drawing(), Kind::text).empty());
}

// Labels that do not fit their columns are shortened, else thinned; none
// is ever cut by its box.
TEST_F(BarGraphsTest, LabelsThatDoNotFitAreShortenedOrThinned) {
  const std::vector<std::string> months = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
  auto width = [](const std::string& text) {
    double letters = 0;
    for (unsigned char c : text) letters += (c & 0xC0) != 0x80;
    return 5 * letters;
  };
  std::vector<std::string> days;
  // The leading zero makes all the days two characters, 10 points wide.
  for (int d = 1; d <= 31; ++d) days.push_back((d < 10 ? "0" : "") + std::to_string(d));
  struct Case {
    const char* what;
    std::vector<std::string> labels;
    double step;
    std::vector<std::string> expected;
  };
  // Thinning blanks a label but keeps its place, so the list stays aligned with the columns. Every
  // fifth month leaves January, June and November.
  std::vector<std::string> everyFifth(12), everyOther(31);
  for (std::size_t i = 0; i < 12; i += 5) everyFifth[i] = months[i];
  for (std::size_t i = 0; i < 31; i += 2) everyOther[i] = days[i];
  const std::vector<Case> cases = {
      {"months that fit", months, 60, months},
      {"months shortened",
       months,
       30,
       {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
      {"months thinned", months, 12, everyFifth},
      {"letters, not bytes", {"M\u00e4rz", "Mai"}, 20, {"M\u00e4r", "Mai"}},
      {"days that fit", days, 14, days},
      {"days thinned", days, 8, everyOther},
      {"no labels", {}, 10, {}},
  };
  for (const Case& c : cases) {
    const auto fitted = DoubleBarGraph::fittedLabels(c.labels, c.step, width);
    EXPECT_EQ(fitted, c.expected) << c.what;
  }
}

TEST_F(BarGraphsTest, HitTestingFindsTheColumnThatIsDrawnUnderThePointer) {
  // The counts run from a single wide column to 60, where the gap is negative.
  for (std::size_t n : {1u, 7u, 12u, 31u, 60u}) {
    DoubleBarGraph g(Rect::make(0, 0, 700, 200));
    g.setData(std::vector<DoubleBarGraph::Item>(n, {5, 5}));
    for (std::size_t i = 0; i < n; ++i) {
      const auto c = g.barColumn(i);
      // Both bars and the highlighted band belong to their column (above 48
      // items the gap is negative and neighbouring pairs overlap).
      std::vector<double> xs{c.pairCentre};
      if (n <= 48) xs = {c.leftBarLeft - 0.5, c.pairCentre, c.rightBarBottomRight + 0.5};
      for (double x : xs) {
        EXPECT_EQ(g.columnAt({x, 50}), int(i)) << n << " items, column " << i << " at " << x;
      }
      const Rect del = g.deleteRectFor(int(i));
      EXPECT_EQ(g.columnAt({del.midX(), 190}), int(i));
    }
    EXPECT_EQ(g.columnAt({63.9, 50}), std::nullopt);
    if (n > 48) continue;
    // Columns are columnStep() apart from x = 64, so the last one ends n steps on. Hit testing
    // must stop there instead of clamping to the last index.
    const double end = 64 + double(n) * g.columnStep();
    EXPECT_EQ(g.columnAt({end - 0.1, 50}), int(n) - 1);
    EXPECT_EQ(g.columnAt({end + 0.1, 50}), std::nullopt) << n;  // right of the last column
  }
}

TEST_F(BarGraphsTest, MovingOverTheColumnsReportsEachNewColumnOnce) {
  Watched<DoubleBarGraph> g(Rect::make(0, 0, 600, 216));
  g.setData(std::vector<DoubleBarGraph::Item>(7, {1000, 500}));
  std::vector<std::optional<int>> reported;
  g.indexChanged = [&] { reported.push_back(g.index()); };
  const double step = g.columnStep();
  // setData() has already requested a repaint, which must not count towards the moves below.
  g.forget();
  g.mouseMoved(at(64 + 2 * step + 5, 50));
  g.mouseMoved(at(64 + 3 * step + 5, 50));
  EXPECT_THAT(reported, ElementsAre(2, 3));  // the new index is read inside the call
  // One full repaint for each change of column, since the highlight moves from one to the other.
  EXPECT_EQ(g.whole, 2);
  g.forget();
  g.mouseMoved(at(64 + 3 * step + 10, 60));  // inside column 3: nothing
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_EQ(g.whole, 0);
  EXPECT_TRUE(g.parts.empty());
  const Rect del = *g.deleteRect();
  EXPECT_EQ(del, g.deleteRectFor(3));
  g.mouseMoved(at(del.midX(), del.midY()));  // into the delete button: only its rectangle
  EXPECT_TRUE(g.mouseInDeletionRect());
  EXPECT_THAT(g.parts, ElementsAre(del));
  EXPECT_EQ(g.whole, 0);
  g.mouseMoved(at(del.midX(), del.minY() - 1));  // out again
  EXPECT_FALSE(g.mouseInDeletionRect());
  // Leaving the button repaints its rectangle again, just as entering did, while the pointer stays
  // in column 3 and no index is reported.
  EXPECT_EQ(g.parts.size(), 2u);
  EXPECT_EQ(reported.size(), 2u);
}

TEST_F(BarGraphsTest, TheHoverEndsLeftOfTheChartRightOfTheColumnsOnExitAndWithNewData) {
  DoubleBarGraph g(Rect::make(0, 0, 600, 216));
  g.setData(std::vector<DoubleBarGraph::Item>(31, {1, 1}));  // the columns end at 589.5
  int calls = 0;
  g.indexChanged = [&] { ++calls; };
  // Puts the pointer in column 0 and inside its delete button, then resets the counter so that
  // only the step under test is counted. A failing ASSERT here leaves the lambda, not the test
  // body.
  auto hover = [&] {
    g.mouseMoved(at(70, 205));
    ASSERT_EQ(g.index(), 0);
    ASSERT_TRUE(g.deleteRect());
    ASSERT_TRUE(g.mouseInDeletionRect());
    calls = 0;
  };
  // Index, button rectangle and button flag have to go together; a leftover rectangle would still
  // take clicks.
  auto cleared = [&] { return !g.index() && !g.deleteRect() && !g.mouseInDeletionRect(); };

  hover();
  g.mouseMoved(at(10, 50));
  EXPECT_TRUE(cleared());
  g.mouseMoved(at(11, 50));  // every move left of the chart is reported
  EXPECT_EQ(calls, 2);

  hover();
  g.mouseMoved(at(595, 50));  // right of the last column: nothing hovered, reported once
  g.mouseMoved(at(596, 50));
  EXPECT_TRUE(cleared());
  EXPECT_EQ(calls, 1);

  hover();
  g.mouseExited(at(700, 50));
  EXPECT_TRUE(cleared());
  EXPECT_EQ(calls, 1);

  hover();
  // Column 0 is hovered, so 5 cannot come from the graph. If it is still there after setData(),
  // the callback did not run.
  std::optional<int> seen = 5;
  g.indexChanged = [&] { seen = g.index(); };
  // New values in the same columns (a refresh tick): a still pointer keeps
  // its column and can still click the delete button.
  g.setData(std::vector<DoubleBarGraph::Item>(31, {2, 3}));
  EXPECT_EQ(g.index(), 0);
  EXPECT_TRUE(g.deleteRect());
  EXPECT_TRUE(g.mouseInDeletionRect());
  EXPECT_EQ(seen, 5);
  int clicks = 0;
  g.clickedInRect = [&] { ++clicks; };
  g.mouseDown(at(g.deleteRect()->midX(), g.deleteRect()->midY()));
  EXPECT_EQ(clicks, 1);
  g.setData({{1, 1}});  // other columns: the old one may be gone
  EXPECT_TRUE(cleared());
  EXPECT_EQ(seen, std::nullopt);

  DoubleBarGraph empty(Rect::make(0, 0, 600, 216));
  calls = 0;
  empty.indexChanged = [&] { ++calls; };
  empty.mouseMoved(at(200, 50));  // no data: nothing changes
  EXPECT_EQ(calls, 0);
  // Left of the chart the move is reported even when there is no data and nothing was hovered.
  empty.mouseMoved(at(20, 50));
  EXPECT_EQ(calls, 1);
}

TEST_F(BarGraphsTest, AClickCountsOnlyInTheDeleteButtonOfAHoveredColumn) {
  DoubleBarGraph g(Rect::make(0, 0, 600, 216));
  g.setData(std::vector<DoubleBarGraph::Item>(7, {1, 1}));
  int clicks = 0;
  g.clickedInRect = [&] { ++clicks; };
  g.mouseDown(at(84, 205));  // before any hover: no button
  g.mouseMoved(at(70, 100));
  const Rect del = *g.deleteRect();
  g.mouseDown(at(del.midX(), del.midY()));  // no image drawn, still a click
  EXPECT_EQ(clicks, 1);
  // The same x at y = 100 is still in the hovered column but below the button, so it does not
  // count.
  g.mouseDown(at(del.midX(), 100));
  EXPECT_EQ(clicks, 1);
  // The hover survives the resize: the button is there after layout() without another mouse move,
  // at the place worked out from the new width.
  g.setFrameSize({900, 216});  // the button moves with its column
  g.layout();
  EXPECT_EQ(*g.deleteRect(), g.deleteRectFor(0));
  EXPECT_NE(g.deleteRect()->origin.x, del.origin.x);
  g.mouseExited(at(1000, 0));
  g.mouseDown(at(g.deleteRectFor(0).midX(), 205));  // after leaving: the button is gone
  EXPECT_EQ(clicks, 1);
}

TEST_F(BarGraphsTest, TheHoveredColumnIsFilledBehindItsBarsUnderTheDeleteButton) {
  DoubleBarGraph g(Rect::make(0, 0, 600, 216));
  g.setData(std::vector<DoubleBarGraph::Item>(7, {1000, 500}));
  // Without an image no image command is recorded, and the search below would find nothing.
  g.setInteractionImage(Baselith::Images::symbol("minus.circle.fill"));
  g.mouseMoved(at(70, 100));
  DrawList list = g.drawing();
  const auto& cmds = list.commands();
  auto image = std::find_if(cmds.begin(), cmds.end(), [](auto& c) { return c.kind == Kind::image; });
  ASSERT_NE(image, cmds.end());
  EXPECT_EQ(image->rect, *g.deleteRect());
  EXPECT_TRUE(image->image->isTemplate());
  // The order is image, band, bars. The band ends at y = 200, where the button begins, so filling
  // it after the image does not cover the button.
  const auto& band = *(image + 1);
  ASSERT_EQ(band.kind, Kind::fill);
  // The band reaches one point past the outer bar edges at 64.5 and 121.5.
  EXPECT_EQ(band.path.bounds(), Rect::make(63.5, 16, 59, 184));  // 63.5 to 122.5, y 16 to 200
  EXPECT_EQ(band.color, Color::system("secondAlternatingContentBackgroundColor"));
  EXPECT_EQ((image + 2)->kind, Kind::stroke);  // then the column's bars
  g.mouseMoved(at(g.deleteRect()->midX(), g.deleteRect()->midY()));
  // Assigning to the list replaces its commands, so the old iterator and the reference to the band
  // must not be used any more; the image is looked up again.
  list = g.drawing();
  image = std::find_if(list.commands().begin(), list.commands().end(), [](auto& c) { return c.kind == Kind::image; });
  EXPECT_FALSE(image->image->isTemplate());  // tinted red
  EXPECT_EQ(image->image->tint(), Color::system("redColor"));
}

TEST_F(BarGraphsTest, SettersRedrawAndLayoutReplacesTheTrackingArea) {
  Watched<DoubleBarGraph> g(Rect::make(0, 0, 300, 100));
  ASSERT_EQ(g.trackingAreas().size(), 1u);
  EXPECT_EQ(g.trackingAreas()[0].options,
            platform::TrackMouseEnteredAndExited | platform::TrackMouseMoved | platform::TrackActiveAlways);
  g.setFrameSize({400, 120});
  g.layout();
  // Still one area after layout(): the old one is replaced, not joined by a second that would
  // deliver events twice.
  ASSERT_EQ(g.trackingAreas().size(), 1u);
  EXPECT_EQ(g.trackingAreas()[0].rect, Rect::make(0, 0, 400, 120));
  g.forget();
  g.setLeftOffset(10);
  g.setColorAlpha(0.3);
  g.setLegendLabelsX({});
  g.setLineWidth(2);
  // One full repaint per setter, the empty label list included. Assigning the callback below adds
  // none, as it does not change the picture.
  EXPECT_EQ(g.whole, 4);
  g.indexChanged = [] {};
  EXPECT_EQ(g.whole, 4);
}

// --- bar graph

TEST_F(BarGraphsTest, TheBarScaleIsTheNextHundredAboveTheLargestValue) {
  struct Case {
    std::vector<std::int32_t> data;
    std::int32_t max;
    std::vector<std::string> labels;
  };
  // The scale lies strictly above the largest value, so 99 gives 100 but 100 gives 200; nothing
  // positive gives 100. The largest 32-bit number has no hundred above it and is its own scale.
  // Labels are whole numbers: max / 4, max / 2 and three times max / 4. For 2147483647 the last is
  // 3 x 536870911 = 1610612733.
  const Case cases[] = {
      {{}, 100, {"0", "25", "50", "75", "100"}},
      {{-5, 0}, 100, {"0", "25", "50", "75", "100"}},
      {{250, 3}, 300, {"0", "75", "150", "225", "300"}},
      {{100}, 200, {"0", "50", "100", "150", "200"}},
      {{99}, 100, {"0", "25", "50", "75", "100"}},
      {{std::numeric_limits<std::int32_t>::max()},
       std::numeric_limits<std::int32_t>::max(),
       {"0", "536870911", "1073741823", "1610612733", "2147483647"}},
  };
  for (const Case& c : cases) {
    BarGraph g(Rect::make(0, 0, 400, 116));
    g.setData(c.data);
    EXPECT_EQ(g.calculateMax(), c.max);
    std::vector<std::string> texts;
    for (const auto& t : ofKind(g.drawing(), Kind::text)) texts.push_back(t->text);
    EXPECT_EQ(texts, c.labels);
  }
}

TEST_F(BarGraphsTest, FourBarsInFourHundredPointsAndANegativeOneHangingDown) {
  BarGraph g(Rect::make(0, 0, 400, 116));
  g.setData({100, 50, -50, 0});
  EXPECT_EQ(g.gap(), 22);
  EXPECT_EQ(g.barWidth(), 70.75);
  const auto strokes = ofKind(g.drawing(), Kind::stroke);
  // One stroke for frame and grid, then one for each bar, the value 0 included.
  ASSERT_EQ(strokes.size(), 5u);
  // Scale 200, chart 84 high on y = 16.
  EXPECT_THAT(graph_testing::endPoints(strokes[1]->path),
              ElementsAre(Point{48.5, 16}, Point{48.5, 57.5}, Point{118.5, 57.5}, Point{118.5, 16}));
  // Bars start 70.75 + 22 = 92.75 apart, so the second begins at 48 + 92.75 = 140.75, snapped to
  // 140.5, and ends at 211.5. Point 0 is the lower left corner and point 2 the upper right.
  EXPECT_EQ(graph_testing::endPoints(strokes[2]->path)[0].x, 140.5);
  EXPECT_EQ(graph_testing::endPoints(strokes[2]->path)[2].x, 211.5);
  EXPECT_LT(graph_testing::endPoints(strokes[3]->path)[1].y, 16);  // below the base line
  // Frame and grid: one path of seven lines.
  EXPECT_THAT(
      segments(strokes[0]->path),
      ElementsAre(Segment{{48, 15.75}, {400, 15.75}}, Segment{{48, 36.5}, {400, 36.5}},
                  Segment{{48, 58.5}, {400, 58.5}}, Segment{{48, 78.5}, {400, 78.5}}, Segment{{48, 99.5}, {400, 99.5}},
                  Segment{{48.5, 100}, {48.5, 16}}, Segment{{399.5, 100}, {399.5, 16}}));
  EXPECT_EQ(strokes[0]->lineWidth, 0.5);
  EXPECT_EQ(strokes[0]->color, Color::system("separatorColor"));
}

TEST_F(BarGraphsTest, OnlyLookAndDataRedrawTheBarGraph) {
  Watched<BarGraph> g(Rect::make(0, 0, 400, 116));
  g.setLeftOffset(10);
  g.setLabels({"a"});
  g.setTopOffset(4);
  // These three setters store their value without asking for a repaint; it takes effect at the
  // next drawing, as the label "a" does below.
  EXPECT_EQ(g.whole, 0);
  g.setData({1});
  g.setColor(Color::system("blueColor"));
  g.setAlpha(1);
  g.setLineWidth(2);
  EXPECT_EQ(g.whole, 4);
  const auto texts = ofKind(g.drawing(), Kind::text);
  // The five value labels come first, so the label of the single bar is at index 5.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[5]->text, "a");
  EXPECT_EQ(texts[5]->rect.origin.y, 3);
  EXPECT_EQ(texts[5]->attributes.font, platform::Font::boldSystem(8.25));
}

// --- separated bar graph

TEST_F(BarGraphsTest, SeparatedBarsUseTheWholeWidthUntilThePointerComes) {
  Watched<SeparatedBarGraph> g(Rect::make(0, 0, 300, 100));
  std::vector<double> top(10, 2048);
  top[1] = 1024;
  g.setDataTop(top);
  g.setDataBottom(std::vector<double>(10, 2048));
  g.setLegendLabelsY({"a", "b", "c", "d", "e"});

  // Bars are the only fills here: 0 to 9 are the upper ones, 10 to 19 the lower ones.
  auto bars = [&](const DrawList& list) { return ofKind(list, Kind::fill); };
  DrawList quiet = g.drawing();
  ASSERT_EQ(bars(quiet).size(), 20u);
  EXPECT_EQ(bars(quiet)[0]->path.bounds(), Rect::make(0, 50, 28.2, 50));  // a full upper bar
  // Nine gaps of 2 points leave (300 - 18) / 10 = 28.2 for a bar, so the second starts at 30.2.
  // Its value is half of 2048, hence half of the 50 points of height.
  EXPECT_DOUBLE_EQ(bars(quiet)[1]->path.bounds().origin.x, 30.2);
  EXPECT_DOUBLE_EQ(bars(quiet)[1]->path.bounds().height(), 25);
  EXPECT_DOUBLE_EQ(bars(quiet)[9]->path.bounds().maxX(), 300);
  EXPECT_EQ(bars(quiet)[10]->path.bounds(), Rect::make(0, 0, 28.2, 49.75));  // a full lower bar
  // The value labels are set but stay hidden until the pointer enters.
  EXPECT_TRUE(ofKind(quiet, Kind::text).empty());
  const auto line = ofKind(quiet, Kind::stroke).back();
  EXPECT_THAT(segments(line->path), ElementsAre(Segment{{0, 49.5}, {300, 49.5}}));

  g.forget();
  g.mouseEntered(at(10, 10));
  // The overload without an event is the query; the one with an event is the handler.
  EXPECT_TRUE(g.mouseEntered());
  EXPECT_EQ(g.whole, 1);
  DrawList hovered = g.drawing();
  // Hovering gives up the first 64 points to the labels. The bars share 300 - 64 = 236, which
  // makes each (236 - 18) / 10 = 21.8 wide and puts the second at 64 + 21.8 + 2 = 87.8.
  EXPECT_DOUBLE_EQ(bars(hovered)[0]->path.bounds().width(), 21.8);
  EXPECT_DOUBLE_EQ(bars(hovered)[1]->path.bounds().origin.x, 87.8);
  EXPECT_DOUBLE_EQ(bars(hovered)[9]->path.bounds().maxX(), 300);
  const auto strokes = ofKind(hovered, Kind::stroke);
  // The grid path is stroked after each of its four lines.
  ASSERT_GE(strokes.size(), 4u);
  EXPECT_THAT(segments(strokes[3]->path),
              ElementsAre(Segment{{64, 74.75}, {300, 74.75}}, Segment{{64, 99.75}, {300, 99.75}},
                          Segment{{64, 24.75}, {300, 24.75}}, Segment{{64, 0.25}, {300, 0.25}}));
  EXPECT_EQ(segments(strokes[0]->path).size(), 1u);
  EXPECT_THAT(segments(strokes.back()->path), ElementsAre(Segment{{64, 49.5}, {300, 49.5}}));
  std::vector<double> ys;
  for (const auto& t : ofKind(hovered, Kind::text)) ys.push_back(t->rect.origin.y);
  // The labels come in drawing order, not sorted by height: the lowest, at 1, is drawn before the
  // one at 21.
  EXPECT_THAT(ys, ElementsAre(91, 71, 46, 1, 21));
  EXPECT_EQ(ofKind(hovered, Kind::text)[0]->rect, Rect::make(3, 91, 61, 10));

  g.mouseExited(at(400, 10));
  EXPECT_FALSE(g.mouseEntered());
  // Leaving needs a full repaint as well, because the bars spread over the whole width again.
  EXPECT_EQ(g.whole, 2);
}

TEST_F(BarGraphsTest, SeparatedBarsSkipZerosAndScalesOfZero) {
  SeparatedBarGraph g(Rect::make(0, 0, 300, 100));
  g.setDataTop({0, 5, 0});
  // The two halves have different counts, so each divides the width by its own number of values.
  // NaN and infinity take up a slot but get no bar.
  g.setDataBottom({1, 1, NAN, INFINITY});
  auto fills = ofKind(g.drawing(), Kind::fill);
  ASSERT_EQ(fills.size(), 3u);  // one upper bar, two lower ones
  // Three upper slots give bars of (300 - 4) / 3 = 98.67, so the second starts at 98.67 + 2 =
  // 100.67.
  EXPECT_DOUBLE_EQ(fills[0]->path.bounds().origin.x, 100 + 2.0 / 3 * 2 / 2);
  EXPECT_DOUBLE_EQ(fills[1]->path.bounds().width(), (300 - 6) / 4.0);
  g.setMaxTop(0);
  g.setMaxBottom(INFINITY);
  // A scale of zero or infinity gives no bars, although the data still holds positive values.
  EXPECT_TRUE(ofKind(g.drawing(), Kind::fill).empty());
  const DrawList list = g.drawing();
  // The rest of the picture must also stay free of unpaintable coordinates under these scales.
  for (const auto& c : list.commands()) EXPECT_TRUE(graph_testing::paintable(c.path));
  ASSERT_TRUE(g.area());
  g.setFrameSize({320, 80});
  // Here the tracking area follows the new frame size without a call to layout().
  ASSERT_EQ(g.trackingAreas().size(), 1u);
  EXPECT_EQ(g.trackingAreas()[0].rect, Rect::make(0, 0, 320, 80));
}

}  // namespace
