// The LED history view: its cells, lit counts, grid rebuilds and lock.

#include "Vistel/Graphs/HistoryView.h"

#include <QImage>

#include "Vistel/Look/Gradients.h"
#include "platform/ui/Appearance.h"
#include "tests/Vistel/GraphTestSupport.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Vistel;
using platform::Color;
using platform::Path;
using platform::Rect;

class HistoryViewTest : public testing::Test {
 protected:
  QApplication& app_ = testing_support::qtApplication();
  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};

  // The cells of a path, as rectangles.
  static std::vector<Rect> cells(const Path& path) {
    std::vector<Rect> out;
    Path one;
    for (const auto& e : path.elements()) {
      if (e.type == Path::ElementType::MoveTo && !one.isEmpty()) {
        out.push_back(one.bounds());
        one = Path();
      }
      if (e.type == Path::ElementType::MoveTo) one.moveTo(e.points[0]);
      if (e.type == Path::ElementType::LineTo) one.lineTo(e.points[0]);
    }
    if (!one.isEmpty()) out.push_back(one.bounds());
    return out;
  }
  static const Path& litPath(const HistoryView& view) {
    return std::static_pointer_cast<platform::ShapeLayer>(view.gradientLayer()->mask())->path();
  }
};

TEST_F(HistoryViewTest, ColumnsOfTenCellsLightInProportionToTheirValues) {
  HistoryView view(Rect::make(0, 0, 300, 48));
  EXPECT_EQ(view.requiredHeight(), 48);
  view.setData(std::vector<double>(60, 0));
  EXPECT_EQ(view.requiredWidth(), 300);
  // The cell of column 2, row 3 runs from (10, 15) to (13, 18); 600 cells in all.
  const auto grid = cells(view.backgroundLayer()->path());
  ASSERT_EQ(grid.size(), 600u);
  EXPECT_EQ(grid[2 * 10 + 3], Rect::make(10, 15, 3, 3));
  EXPECT_EQ(*view.backgroundLayer()->fillColor(), Color::system("tertiaryLabelColor"));

  struct Case {
    double value;
    double max;
    long lit;
  };
  const Case cases[] = {
      {0, 100, 0},
      {5, 100, 0},
      {10, 100, 1},
      {55, 100, 5},
      {99, 100, 9},
      {100, 100, 10},
      {150, 100, 15},
      {-20, 100, 0},
      {NAN, 100, 0},
      {0, 0, 0},
      // No sound count: as many as the view could ever show, held to a billion.
      {INFINITY, 100, 1000000000},
      {5, 0, 1000000000},
      {1e308, 1e-308, 1000000000},
  };
  for (const Case& c : cases) EXPECT_EQ(HistoryView::litCells(c.value, c.max), c.lit) << c.value << " of " << c.max;
  view.setData({0, 5, 10, 55, 99, 100});
  std::vector<int> perColumn(6, 0);
  for (const Rect& cell : cells(litPath(view))) ++perColumn[std::size_t(cell.minX() / 5)];
  EXPECT_EQ(perColumn, (std::vector<int>{0, 0, 1, 5, 9, 10}));
  // The gradient spans the view, its first colour at the top.
  EXPECT_EQ(view.gradientLayer()->frame(), view.bounds());
  EXPECT_EQ(view.gradientLayer()->colors(), Gradients::pinkRedOrange().mColors);
  EXPECT_EQ(view.gradientLayer()->startPoint(), (platform::Point{0.5, 1.0}));
}

TEST_F(HistoryViewTest, LitCellsStopWhereTheViewEnds) {
  HistoryView view(Rect::make(0, 0, 100, 73));  // room for 15 rows
  view.setData({150, 1e300, 5});
  view.setMax(100);
  std::vector<int> perColumn(3, 0);
  for (const Rect& cell : cells(litPath(view))) ++perColumn[std::size_t(cell.minX() / 5)];
  EXPECT_EQ(perColumn, (std::vector<int>{15, 15, 0}));
  // A maximum of 0 lights no more than fits either; the grid keeps ten rows.
  view.setMax(0);
  EXPECT_EQ(cells(litPath(view)).size(), 45u);
  EXPECT_EQ(cells(view.backgroundLayer()->path()).size(), 30u);
  // Columns past the right edge get no cells at all.
  view.setData(std::vector<double>(100000, 100));
  EXPECT_EQ(cells(view.backgroundLayer()->path()).size(), 20u * 10);
  EXPECT_EQ(cells(litPath(view)).size(), 20u * 15);
  // Cells without a size draw nothing.
  for (double length : {0.0, -3.0, double(NAN), double(INFINITY)}) {
    view.setLength(length);
    EXPECT_TRUE(view.backgroundLayer()->path().isEmpty()) << length;
    EXPECT_TRUE(litPath(view).isEmpty()) << length;
  }
}

TEST_F(HistoryViewTest, TheGridFollowsCountLengthOffsetAndSizeAndTheLockHoldsRedraws) {
  HistoryView view(Rect::make(0, 0, 300, 48));
  view.setData({50, 50});
  const Path first = view.backgroundLayer()->path();
  view.setData({60, 70});  // same count: the grid stays, the lit cells follow
  EXPECT_EQ(view.backgroundLayer()->path(), first);
  EXPECT_EQ(cells(litPath(view)).size(), 13u);
  view.setOffset(1);
  EXPECT_EQ(cells(view.backgroundLayer()->path())[1], Rect::make(0, 4, 3, 3));
  view.setLength(4);
  EXPECT_EQ(cells(view.backgroundLayer()->path())[1], Rect::make(0, 5, 4, 4));
  view.setFrame(Rect::make(0, 0, 5, 48));  // narrower: one column left
  view.layout();
  EXPECT_EQ(cells(view.backgroundLayer()->path()).size(), 10u);
  // The grid's colour follows at once.
  view.setBackColor(Color::rgba(0, 1, 0));
  EXPECT_EQ(*view.backgroundLayer()->fillColor(), Color::rgba(0, 1, 0));

  view.setFrame(Rect::make(0, 0, 300, 48));
  view.lock();
  const Path held = litPath(view);
  view.setLength(3);
  view.setOffset(2);
  view.setData({100, 100, 100});
  view.layout();
  EXPECT_EQ(litPath(view), held);
  // Colours change at once, locked or not.
  view.setColors({Color::rgba(1, 0, 0), Color::rgba(0, 0, 1)});
  EXPECT_EQ(view.gradientLayer()->colors().front(), Color::rgba(1, 0, 0));
  view.unlock();
  EXPECT_EQ(cells(litPath(view)).size(), 30u);
  EXPECT_EQ(cells(view.backgroundLayer()->path()).size(), 30u);
}

TEST_F(HistoryViewTest, LitCellsShowTheGradientOverTheGrid) {
  HistoryView view(Rect::make(0, 0, 50, 48));
  view.setData({100, 0});
  QImage img = view.renderToImage(1);
  ASSERT_EQ(img.size(), QSize(50, 48));
  auto at = [&](double x, double y) { return img.pixelColor(int(x), int(48 - y - 1)); };  // y up
  // Column 0 lit: orange at the bottom, pink at the top; column 1 the grey grid.
  const QColor bottom = at(1, 1), top = at(1, 46);
  EXPECT_EQ(bottom.alpha(), 255);
  EXPECT_GT(bottom.green(), top.green());
  EXPECT_GT(top.blue(), bottom.blue());
  const QColor unlit = at(6, 1);
  EXPECT_LT(unlit.alpha(), 100);
  EXPECT_GT(unlit.alpha(), 30);
  EXPECT_EQ(at(4, 1).alpha(), 0);  // the gap between columns
  EXPECT_EQ(at(1, 4).alpha(), 0);  // the gap between rows
}

}  // namespace
