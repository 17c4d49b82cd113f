// The status item's texts: the row's text widgets in layout order, each
// after its direction's sign, as the label panels show beside the icon; a
// guide that only the layout changes; nothing in icon-only mode. The same
// values as numbers for the square icon, in the row's unit; the placeholder
// "-" while there is no interface.

#include <gmock/gmock.h>

#include "Baselith/Foundation/Notifications.h"
#include "Ostravo_Pro/MenuBar/MenuBarController.h"
#include "Ostravo_Pro/MenuBar/RowTexts.h"
#include "Ostravo_Pro/MenuBar/TextWidgets.h"
#include "tests/Ostravo_Pro/AppFixture.h"

using namespace Ostravo;
using testing::ElementsAre;

namespace {

class StatusItemTextsTest : public testing_support::AppFixture {
 protected:
  platform::StatusItem& statusItem() { return *app().menuBarController().mainItem()->item(); }
};

TEST_F(StatusItemTextsTest, TheLabelIsTheRowsTextsAndFollowsEachRefresh) {
  app().applicationDidFinishLaunching();
  run(3, 5 * 1024, 2 * 1024);
  EXPECT_THAT(statusItem().texts(), ElementsAre("↑ 2 KB/s", "↓ 5 KB/s"));
  EXPECT_EQ(statusItem().label(), "↑ 2 KB/s ↓ 5 KB/s");
  const std::string guide = statusItem().labelGuide();
  EXPECT_EQ(guide, "↑ 888.88 MB/s ↓ 888.88 MB/s");
  run(2, 1100 * 1024, 2 * 1024);
  EXPECT_EQ(statusItem().label(), "↑ 2 KB/s ↓ 1.07 MB/s");
  EXPECT_EQ(statusItem().labelGuide(), guide);
}

TEST_F(StatusItemTextsTest, LayoutChangesAndIconOnlyModeReachTheLabelAtOnce) {
  Settings::menuBarString.set("1,N_G_UL,N_S_DL;0,N_S_UL");
  app().applicationDidFinishLaunching();
  run(2, 3 * 1024, 1024);
  // A graph line shows no text.
  EXPECT_EQ(statusItem().label(), "↓ 3 KB/s ↑ 1 KB/s");
  auto& row = app().menuBar();
  row.swapWidgets(0, 1);
  Baselith::Notifications::post(NotificationNames::menuBarLayoutChange);
  EXPECT_EQ(statusItem().label(), "↑ 1 KB/s ↓ 3 KB/s");
  row.removeWidget(1);
  Baselith::Notifications::post(NotificationNames::menuBarLayoutChange);
  EXPECT_EQ(statusItem().label(), "↑ 1 KB/s");
  EXPECT_EQ(statusItem().labelGuide(), "↑ 888.88 MB/s");

  Settings::iconOnly.set(true);
  EXPECT_EQ(statusItem().label(), "");
  EXPECT_THAT(statusItem().texts(), testing::IsEmpty());
  Settings::iconOnly.set(false);
  EXPECT_EQ(statusItem().label(), "↑ 1 KB/s");
}

TEST_F(StatusItemTextsTest, TheIconGetsTheRowsNumbersInTheRowsUnit) {
  using Direction = platform::IconReading::Direction;
  app().applicationDidFinishLaunching();
  run(2, 1100 * 1024, 2 * 1024);
  auto readings = statusItem().readings();
  ASSERT_EQ(readings.size(), 2u);
  EXPECT_EQ(readings[0].direction, Direction::Up);
  EXPECT_EQ(readings[0].value, 2.0);
  EXPECT_EQ(readings[0].unit, "KB/s");
  EXPECT_EQ(readings[1].direction, Direction::Down);
  ASSERT_TRUE(readings[1].value);
  EXPECT_NEAR(*readings[1].value, 1100.0 / 1024, 1e-9);
  EXPECT_EQ(readings[1].decimals, 2);
  EXPECT_EQ(readings[1].unit, "MB/s");
  EXPECT_EQ(platform::legibleIconLines(readings, 22), (std::vector<std::string>{"2K", "1.1M"}));

  // In bits the units keep their "b", in the label and in the icon.
  Settings::bitMode.set(true);
  run(1, 1100 * 1024, 2 * 1024);
  EXPECT_EQ(statusItem().label(), "↑ 16 Kb/s ↓ 9.01 Mb/s");
  readings = statusItem().readings();
  ASSERT_EQ(readings.size(), 2u);
  EXPECT_EQ(readings[0].unit, "Kb/s");
  EXPECT_EQ(readings[1].unit, "Mb/s");
  for (const std::string& line : platform::legibleIconLines(readings, 22)) EXPECT_THAT(line, testing::EndsWith("b"));
}

TEST_F(StatusItemTextsTest, WithoutAnInterfaceTheRowTheLabelAndTheIconShowThePlaceholder) {
  source_->snapshot = {};
  app().applicationDidFinishLaunching();
  time_.advance(2.0);
  auto* pair = dynamic_cast<DoubleLineView*>(app().menuBar().widgets().at(0));
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->upper().text->string(), "-");
  EXPECT_EQ(pair->lower().text->string(), "-");
  EXPECT_THAT(statusItem().texts(), ElementsAre("↑ -", "↓ -"));
  const auto& readings = statusItem().readings();
  ASSERT_EQ(readings.size(), 2u);
  EXPECT_FALSE(readings[0].value);
  EXPECT_EQ(platform::legibleIconLines(readings, 22), (std::vector<std::string>{"↑-", "↓-"}));
}

TEST(RowTexts, SignsFollowTheKeysDirection) {
  EXPECT_EQ(directionSign("N_S_UL"), "↑");
  EXPECT_EQ(directionSign("N_TD_DL"), "↓");
  EXPECT_EQ(directionSign("TASKS"), "");
  EXPECT_EQ(directionSign(""), "");
}

}  // namespace
