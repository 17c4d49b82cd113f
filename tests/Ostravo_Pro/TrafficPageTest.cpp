// The period traffic page on a real controller with a scripted interface
// ("eth0", virtual time in Berlin): columns, labels and texts from the
// traffic history; a still pointer keeps its column across ticks; deletion
// zeroes the day (or month) the user clicked, also when the date moves on
// before the answer, and seeds the counters again at once.

#include <gtest/gtest.h>

#include <QRect>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Baselith/Foundation/DiskUtilities.h"
#include "Ostravo_Pro/Core/Identifiers.h"
#include "Ostravo_Pro/Windows/TrafficPeriods.h"
#include "Ostravo_Pro/Windows/TrafficViewController.h"
#include "platform/core/Resources.h"
#include "tests/Ostravo_Pro/AppFixture.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using Baselith::DiskUtilities;
using Ostravo::TrafficDataMode;
using Ostravo::TrafficViewController;
using testing_support::PinnedDateEnvironment;

platform::MouseEvent at(double x, double y) {
  platform::MouseEvent e;
  e.location = {x, y};
  return e;
}

// Each test drives a live page the same way: show() builds it for one period, hover() selects a
// column, and clickDelete() presses its symbol. The question is answered inside that press, so
// when clickDelete() returns the history, the counters and the graph can be checked without
// another tick.
class TrafficPageTest : public testing_support::AppFixture {
 protected:
  TrafficPageTest() {
    // The Qt application has to exist before the first widget is created, and show() creates
    // widgets. controller() is called only for its effect, because the helpers below read
    // controller_ directly.
    testing_support::qtApplication();
    controller();
  }
  ~TrafficPageTest() override {
    // This body runs before the base fixture is torn down, so the page goes while the controller
    // it was given still exists. A test that never called show() has no page to close.
    if (page_) page_->viewDidDisappear();
    page_.reset();
  }

  // Mode, controller and confirm are set before view() and viewDidAppear(), so the page loads with
  // all of them in place. page_ owns the only page: a reference returned by an earlier call is
  // dead after the next one.
  TrafficViewController& show(TrafficDataMode mode) {
    controller();
    page_ = std::make_unique<TrafficViewController>();
    page_->dataMode = mode;
    page_->setController(controller_);
    page_->confirm = [this](const std::string&, const std::string& information) {
      ++questions_;
      information_ = information;
      // Runs while the question is still open, before the page gets its answer, so a test can move
      // the clock between the click and the confirmation.
      if (duringQuestion_) duringQuestion_();
      return answer_;
    };
    page_->view();
    // A fixed frame gives the columns a real size, so hover() has a rectangle to aim at.
    page_->doubleGraph->setFrame(platform::Rect::make(0, 0, 600, 216));
    page_->viewDidAppear();
    return *page_;
  }
  // Puts the pointer over the delete symbol of a column.
  void hover(int column) {
    auto& g = *page_->doubleGraph;
    const platform::Rect r = g.deleteRectFor(column);
    g.mouseMoved(at(r.midX(), r.midY()));
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
    // statement.
    ASSERT_EQ(g.index(), column);
    ASSERT_TRUE(g.mouseInDeletionRect());
  }
  void clickDelete() {
    auto& g = *page_->doubleGraph;
    // Needs a hover() first, because the press is aimed at the rectangle the graph reports for the
    // hovered column.
    g.mouseDown(at(g.deleteRect()->midX(), g.deleteRect()->midY()));
  }
  Ostravo::DatabaseCache& cache() { return controller_->database().cache(); }
  // Reads the running counter in the store, while cache() gives the history behind it; a deletion
  // has to change both.
  std::uint64_t counter(const char* key) { return controller_->store().valueAs<std::uint64_t>(key); }

  std::unique_ptr<TrafficViewController> page_;
  bool answer_ = true;
  int questions_ = 0;
  std::string information_;
  std::function<void()> duringQuestion_;
};

TEST_F(TrafficPageTest, EachPeriodShowsItsColumnsLabelsAndTotals) {
  struct Case {
    TrafficDataMode mode;
    std::size_t columns;
  };
  // Thursday 7 March 2024 (the fixture's day).
  for (Case c : {Case{TrafficDataMode::currentWeek, 7}, Case{TrafficDataMode::previousWeek, 7},
                 Case{TrafficDataMode::currentMonth, 31}, Case{TrafficDataMode::previousMonth, 29},
                 Case{TrafficDataMode::lastYear, 12}}) {
    // From 7 March 2024 the previous month is February of a leap year, hence 29 columns. The
    // history is still empty here, so the value axis must match axisLabels({}) and the total is
    // zero.
    auto& page = show(c.mode);
    EXPECT_EQ(page.doubleGraph->data().size(), c.columns);
    EXPECT_EQ(page.doubleGraph->legendLabelsX().size(), c.columns);
    EXPECT_EQ(page.doubleGraph->legendLabelsY(), Ostravo::Helper::axisLabels({}));
    EXPECT_EQ(page.total->stringValue(), DiskUtilities::sizeString(0));
    page.viewDidDisappear();
  }
  cache().set("eth0", 5, 3, 2024, 3000, 1000);  // Tuesday
  cache().set("eth0", 12, 2, 2024, 5, 5);       // last month
  auto& week = show(TrafficDataMode::currentWeek);
  // The week starts on Monday 4 March, so Tuesday the 5th is column 1. The February entry lies
  // outside it and must not reach the sums: 3000 + 1000 = 4000.
  EXPECT_EQ(week.doubleGraph->data()[1], std::make_pair(std::uint64_t{3000}, std::uint64_t{1000}));
  EXPECT_EQ(week.doubleGraph->legendLabelsX().front(), "Monday");
  EXPECT_EQ(week.download->stringValue(), DiskUtilities::sizeString(3000));
  EXPECT_EQ(week.total->stringValue(), DiskUtilities::sizeString(4000));
  EXPECT_EQ(week.info->stringValue(), platform::mainBundle().localizedString("TOTAL_SELECTED_PERIOD"));
  // Hovering switches the three texts from the whole period to the one column.
  hover(1);
  EXPECT_EQ(week.info->stringValue(), platform::mainBundle().localizedString("SELECTED_TRAFFIC_PERIOD"));
  EXPECT_EQ(week.upload->stringValue(), DiskUtilities::sizeString(1000));
  auto& year = show(TrafficDataMode::lastYear);
  // The twelve months run from April 2023 to March 2024, which puts February at index 10. The
  // entry of the 12th stands for the whole month there.
  EXPECT_EQ(year.doubleGraph->data()[10], std::make_pair(std::uint64_t{5}, std::uint64_t{5}));  // February
  EXPECT_EQ(year.doubleGraph->legendLabelsX().back(), "March");
  // A hovered month is a month, not a day.
  hover(10);
  EXPECT_EQ(year.info->stringValue(), platform::mainBundle().localizedString("SELECTED_TRAFFIC_MONTH"));
}

// From the narrowest page to a wide one the three texts stand side by side
// in the page, each with room for a large size, and the graph keeps room
// for its bars below them.
TEST_F(TrafficPageTest, TheThreeTextsShareTheWidthAndStayWholeDownToTheMinimumSize) {
  auto& page = show(TrafficDataMode::currentMonth);
  QWidget* root = page.view();
  EXPECT_EQ(root->minimumSize(),
            QSize(int(TrafficViewController::minimumSize.width), int(TrafficViewController::minimumSize.height)));
  // About 1023.98 x 1024^3, just short of the next power of 1024. The first product starts as a
  // 64-bit number because it would overflow an int; 999 x 1024 x 1024 = 1,047,527,424 still fits
  // one.
  const std::string widest = DiskUtilities::sizeString(std::uint64_t{1023} * 1024 * 1024 * 1024 + 999 * 1024 * 1024);
  for (QSize size : {root->minimumSize(), QSize(690, 600), QSize(1400, 900)}) {
    SCOPED_TRACE(size.width());
    page.view()->setFrame(platform::Rect::make(0, 0, size.width(), size.height()));
    // Forces the layout now, so the positions below belong to this size and not to the previous
    // pass.
    page.view()->layoutSubtreeIfNeeded();
    const QRect inside(QPoint(0, 0), size);
    int right = 0;
    for (platform::TextField* value : {page.download.data(), page.upload.data(), page.total.data()}) {
      value->setStringValue(widest);
      const QRect at(value->mapTo(root, QPoint(0, 0)), value->size());
      EXPECT_TRUE(inside.contains(at)) << value->stringValue();
      EXPECT_GE(at.left(), right) << "the texts overlap";
      right = at.right();
      // A text can lie wholly inside the page and still be cut, so the width it needs is compared
      // with the width it got.
      EXPECT_LE(value->fittingSize().width, at.width()) << "a large size is cut";
    }
    const QRect graph(page.doubleGraph->mapTo(root, QPoint(0, 0)), page.doubleGraph->size());
    EXPECT_TRUE(inside.contains(graph));
    EXPECT_GE(graph.height(), 200);
    EXPECT_GT(graph.top(), page.total->mapTo(root, QPoint(0, page.total->height())).y());
  }
}

TEST_F(TrafficPageTest, AStillPointerKeepsItsColumnAcrossTicksAndReachesTheDeleteSymbol) {
  auto& page = show(TrafficDataMode::currentWeek);
  hover(3);            // today
  run(3, 2000, 1000);  // three ticks with traffic: today's column changes
  EXPECT_EQ(page.doubleGraph->index(), 3);
  EXPECT_TRUE(page.doubleGraph->mouseInDeletionRect());
  EXPECT_GT(page.doubleGraph->data()[3].first, 0u);
  answer_ = false;
  clickDelete();
  // Shows that the press really hit the symbol; a missed click would leave the history unchanged
  // too.
  EXPECT_EQ(questions_, 1);
  EXPECT_GT(cache().dayTotal("eth0", 7, 3, 2024).download, 0u);  // declined: nothing changes
}

TEST_F(TrafficPageTest, DeletingTodaySeedsTheCountersAgainAtOnce) {
  // 1 March belongs to this month but not to this week, and 1 January only to the overall total,
  // so each counter below has its own expected value.
  cache().set("eth0", 1, 3, 2024, 700, 70);
  cache().set("eth0", 1, 1, 2024, 9000, 900);
  auto& page = show(TrafficDataMode::currentWeek);
  run(2, 2000, 1000);
  // Without traffic counted first, the zeros after the deletion would prove nothing.
  ASSERT_GT(counter(Ostravo::Identifiers::todayDownloadKey), 0u);
  hover(3);
  clickDelete();
  EXPECT_EQ(cache().dayTotal("eth0", 7, 3, 2024), (Ostravo::TrafficTotals{0, 0}));
  EXPECT_EQ(counter(Ostravo::Identifiers::todayDownloadKey), 0u);
  EXPECT_EQ(counter(Ostravo::Identifiers::todayUploadKey), 0u);
  // With today gone the month keeps the 700 of 1 March, and the total is 700 + 9000 = 9700. No
  // tick runs between the click and these checks.
  EXPECT_EQ(counter(Ostravo::Identifiers::monthDownloadKey), 700u);
  EXPECT_EQ(counter(Ostravo::Identifiers::totalDownloadKey), 9700u);
  EXPECT_EQ(page.doubleGraph->data()[3], std::make_pair(std::uint64_t{0}, std::uint64_t{0}));
}

TEST_F(TrafficPageTest, TheDeletionKeepsTheDayClickedWhenTheDateMovesOnBeforeTheAnswer) {
  struct Case {
    const char* what;
    TrafficDataMode mode;
    int column;
    std::vector<std::array<int, 3>> zeroed;  // day, month, year
    std::vector<std::array<int, 3>> kept;
    std::vector<std::string> named;  // what the question names
  };
  // The question is open from Sunday 31 March 2024 23:59:59 (the day the
  // clocks went forward) until Monday 1 April: another week and month.
  const std::vector<Case> cases = {
      {"this week's Sunday",
       TrafficDataMode::currentWeek,
       6,
       {{31, 3, 2024}},
       {{7, 4, 2024}, {1, 4, 2024}},
       {"Sunday", "31", "March", "2024"}},
      {"last year's March",
       TrafficDataMode::lastYear,
       11,
       {{1, 3, 2024}, {31, 3, 2024}},
       {{29, 2, 2024}, {1, 4, 2024}},
       {"March 2024"}},
  };
  for (const Case& c : cases) {
    // The previous case left the clock in April, so each case sets it back before filling the
    // history and opening the page.
    time_.clock().setWall(PinnedDateEnvironment::at(2024, 3, 31, 23, 59, 59));
    for (auto d : c.zeroed) cache().set("eth0", d[0], d[1], d[2], 10, 10);
    for (auto d : c.kept) cache().set("eth0", d[0], d[1], d[2], 10, 10);
    show(c.mode);
    hover(c.column);
    duringQuestion_ = [this] { time_.clock().setWall(PinnedDateEnvironment::at(2024, 4, 1, 0, 0, 1)); };
    clickDelete();
    duringQuestion_ = nullptr;
    for (const auto& word : c.named)
      EXPECT_NE(information_.find(word), std::string::npos) << c.what << ": " << information_;
    for (auto d : c.zeroed) EXPECT_EQ(cache().dayTotal("eth0", d[0], d[1], d[2]).download, 0u) << c.what;
    // These days catch a column worked out again after the answer. By then column 6 of the week
    // would mean 7 April and column 11 of the year would mean April 2024; 29 February guards the
    // other side of the month.
    for (auto d : c.kept) EXPECT_EQ(cache().dayTotal("eth0", d[0], d[1], d[2]).download, 10u) << c.what;
  }
}

}  // namespace
