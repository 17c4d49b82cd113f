// The status item's texts: the row's text widgets in layout order, each
// after its direction's sign, as the label panels show beside the icon; a
// guide that only the layout changes; nothing in icon-only mode.

#include <gmock/gmock.h>

#include "Baselith/Foundation/Notifications.h"
#include "Ostravo_Pro/MenuBar/MenuBarController.h"
#include "Ostravo_Pro/MenuBar/RowTexts.h"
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

TEST(RowTexts, SignsFollowTheKeysDirection) {
  EXPECT_EQ(directionSign("N_S_UL"), "↑");
  EXPECT_EQ(directionSign("N_TD_DL"), "↓");
  EXPECT_EQ(directionSign("TASKS"), "");
  EXPECT_EQ(directionSign(""), "");
}

}  // namespace
