/*
 * Checks the menu bar's measures and colours, single status items, the controller that keeps a
 * list of them, and the view that hosts content in a menu. The bar's measures, its first margin
 * and its reference item are static and the status bar is shared, so tests put back what they
 * change there. A controller with a main item makes that item the reference, from which MenuBar
 * reads whether the bar is dark. Recording delegates and views log their calls into lists, which
 * the tests compare with the expected sequence or count.
 */
#include "tests/support/ui/Printers.h"

#include <gmock/gmock.h>

#include "Hostara/MenuBar/MenuBar.h"
#include "Hostara/MenuBar/MenuBarHostView.h"
#include "Hostara/MenuBar/MenuBarItem.h"
#include "Hostara/MenuBar/MenuBarItemController.h"
#include "platform/ui/Appearance.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Hostara;
namespace AppearanceName = platform::AppearanceName;
using platform::Color;
using platform::View;

// Each test starts in the light appearance and with the Qt application made, which the views and
// status items need.
class MenuBarTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::qtApplication(); }
  testing_support::ScopedAppearance appearance_{AppearanceName::light};
};

// Serves both an item and a controller and keeps the calls of both interfaces in one list, in the
// order they came.
class RecordingDelegate : public MenuBarItemDelegate, public MenuBarDelegate {
 public:
  std::vector<std::string> calls;
  void visibilityDidChange(MenuBarItem&, std::optional<bool> visible) override {
    // An absent value is recorded as "hidden", the same as false.
    calls.push_back(visible.value_or(false) ? "visible" : "hidden");
  }
  void itemsDidChange() override { calls.push_back("items"); }
  void appearanceDidChange(bool isDark) override { calls.push_back(isDark ? "dark" : "light"); }
};

// Records when the status-item controller lays it out again.
class LayoutView : public View {
 public:
  // The log belongs to the test and must outlive the view, so a test declares it before the
  // controller that holds the view.
  LayoutView(std::vector<std::string>* log) : View(platform::Rect::make(0, 0, 10, 22)), log_(log) {}
  void layout() override {
    View::layout();
    log_->push_back("layout");
  }

 private:
  std::vector<std::string>* log_;
};

TEST_F(MenuBarTest, MetricsFollowTheThicknessAndMargins) {
  double t = MenuBar::thickness();
  EXPECT_EQ(t, 22);
  EXPECT_EQ(MenuBar::height(), t);
  EXPECT_EQ(MenuBar::halfThickness(), 11);
  EXPECT_EQ(MenuBar::top(), t);
  EXPECT_EQ(MenuBar::bottom(), 0);
  EXPECT_EQ(MenuBar::verticalExtent(), std::make_pair(0.0, 11.0));
  // The 5 is made up of the first margin, 2, and another 3. With the first margin at 0 the height
  // falls from 27 to 25.
  EXPECT_EQ(MenuBar::heightWithMargins(), t + 5);
  MenuBar::setFirstMargin(0);
  EXPECT_EQ(MenuBar::heightWithMargins(), t + 3);
  // The margin is static, so its value of 2 is put back. Otherwise later tests would measure 25
  // where they expect 27.
  MenuBar::setFirstMargin(2);
}

TEST_F(MenuBarTest, ThemesReadOnlyTheirExactRawValues) {
  EXPECT_EQ(menuBarThemeFromRawValue("light"), MenuBarTheme::light);
  EXPECT_EQ(menuBarThemeFromRawValue("dark"), MenuBarTheme::dark);
  // Case and trailing spaces count. A text that differs in either gives no theme, and there is no
  // fallback to light.
  for (const char* bad : {"", "Light", "Dark", "dark "}) EXPECT_FALSE(menuBarThemeFromRawValue(bad)) << bad;
  EXPECT_EQ(rawValue(MenuBarTheme::dark), "dark");
}

TEST_F(MenuBarTest, WithoutAReferenceItemTheBarIsLightWithBlackText) {
  MenuBar::setReferenceItem(nullptr);
  // A dark application appearance makes no difference here, since the bar's darkness is read from
  // the reference item.
  platform::setApplicationAppearance(AppearanceName::dark);
  EXPECT_FALSE(MenuBar::isDark());
  EXPECT_EQ(MenuBar::textColor(), Color::rgba(0, 0, 0, 1));
}

TEST_F(MenuBarTest, ItemContentTakesOneFormAtATime) {
  MenuBarItem item;
  EXPECT_EQ(item.length(), -1);
  // The test keeps ownership of both views and deletes them at the end, after setImage() has taken
  // them off the item.
  auto* a = new View(platform::Rect::make(0, 0, 10, 22));
  auto* b = new View(platform::Rect::make(10, 0, 10, 22));
  item.setViews(std::vector<View*>{a, b});
  EXPECT_THAT(*item.views(), testing::ElementsAre(a, b));
  item.setImage(nullptr);  // also takes the views off
  EXPECT_TRUE(item.views()->empty());
  EXPECT_FALSE(item.image());
  EXPECT_EQ(item.button()->imagePosition(), platform::StatusBarButton::ImagePosition::ImageLeft);
  // Absent views read back as an empty list, and below an absent title reads back as an empty
  // text.
  item.setViews(std::nullopt);
  EXPECT_TRUE(item.views()->empty());
  item.setTitle(std::nullopt);
  EXPECT_EQ(item.title(), std::optional<std::string>(""));
  delete a;
  delete b;
  // The status bar is shared by the whole process, so the item is taken out again and later tests
  // do not meet it.
  platform::StatusBar::system().removeStatusItem(item.item());
}

TEST_F(MenuBarTest, SizeConstraintsAreMadeOnceAndSurviveClear) {
  MenuBarItem item;
  item.setSize(40, 22);
  // The second call changes the constants of the two existing constraints. Making new ones would
  // give four, with 40 and 60 both asked for as the width.
  item.setSize(60, 20);
  const auto& constraints = item.button()->constraints();
  ASSERT_EQ(constraints.size(), 2u);
  EXPECT_EQ(item.widthConstraint()->constant, 60);
  EXPECT_EQ(item.heightConstraint()->constant, 20);
  // Gives clear() a subview to take off besides the two size constraints.
  item.addPinnedView(new View());
  item.clear();
  EXPECT_TRUE(item.button()->constraints().empty());
  EXPECT_TRUE(item.button()->subviews().empty());
  item.setSize(80, 22);  // changes the removed constraints, makes none
  EXPECT_TRUE(item.button()->constraints().empty());
  EXPECT_EQ(item.widthConstraint()->constant, 80);
  // The item keeps its constraint objects after clear(), so the constant can change to 80 while
  // the constraint stays inactive and off the button.
  EXPECT_FALSE(item.widthConstraint()->active);
  platform::StatusBar::system().removeStatusItem(item.item());
}

TEST_F(MenuBarTest, VisibilityGoesToTheDelegateWhileItLives) {
  MenuBarItem item;
  auto delegate = std::make_shared<RecordingDelegate>();
  item.delegate = delegate;
  item.setVisible(false);
  item.setVisible(true);
  EXPECT_THAT(delegate->calls, testing::ElementsAre("hidden", "visible"));
  // The item does not keep its delegate alive. This drops the last owner, and the item has to
  // notice that before its next call.
  delegate.reset();
  item.setVisible(false);  // the delegate is gone: nothing happens
  int clicks = 0;
  item.setTargetAction(
      std::string("target"), [&] { ++clicks; }, 5);
  EXPECT_EQ(item.button()->tag(), 5);
  item.item()->click({0, 0});
  EXPECT_EQ(clicks, 1);
  item.removeTargetAction();
  EXPECT_FALSE(item.action());
  // Removing the action also puts the tag back from 5 to 0.
  EXPECT_EQ(item.button()->tag(), 0);
  platform::StatusBar::system().removeStatusItem(item.item());
}

TEST_F(MenuBarTest, ControllerMakesTheMainItemTheReference) {
  {
    // The inner block ends the controller's life before the checks that follow it.
    MenuBarItemController controller;
    EXPECT_EQ(controller.count(), 1);
    EXPECT_EQ(MenuBar::referenceItem(), controller.mainItem()->item());
    EXPECT_FALSE(MenuBar::isDark());
    // The vibrant dark appearance counts as dark too, and the bar follows the change without any
    // call to the controller.
    platform::setApplicationAppearance(AppearanceName::vibrantDark);
    EXPECT_TRUE(MenuBar::isDark());
    EXPECT_TRUE(controller.isDark());
    EXPECT_EQ(MenuBar::textColor(), Color::rgba(1, 1, 1, 1));
    // Makes an item without adding it to the list, so the count stays at 1.
    controller.makeItemWithImage(nullptr);
    EXPECT_EQ(controller.count(), 1);
    controller.removeAllButMain();
  }
  EXPECT_FALSE(MenuBar::referenceItem());  // cleared when the controller goes
  // With false the controller makes no main item and sets no reference.
  MenuBarItemController none(false);
  EXPECT_EQ(none.count(), 0);
  EXPECT_FALSE(MenuBar::referenceItem());
  none.removeMainItem();  // nothing to remove
}

TEST_F(MenuBarTest, ControllerListChangesReachTheDelegate) {
  MenuBarItemController controller;
  auto delegate = std::make_shared<RecordingDelegate>();
  controller.setDelegate(delegate);
  auto extra = controller.makeItemWithView(new View());
  // The main item plus two entries for the same item give a count of 3.
  controller.add(extra);
  controller.add(extra);  // twice: two entries
  EXPECT_EQ(controller.count(), 3);
  controller.remove(extra);  // both entries go, one call
  EXPECT_EQ(controller.count(), 1);
  // One call for each of the two add() calls and one for remove(), although that took two entries
  // out.
  EXPECT_THAT(delegate->calls, testing::ElementsAre("items", "items", "items"));
  delegate->calls.clear();
  // With just the main item in the list there is nothing to remove and the delegate is not called.
  controller.removeAllButMain();
  EXPECT_TRUE(delegate->calls.empty());
  controller.add(controller.makeItemWithImage(nullptr));
  controller.add(controller.makeItemWithImage(nullptr));
  delegate->calls.clear();
  controller.removeAllButMain();
  EXPECT_EQ(controller.count(), 1);
  EXPECT_EQ(delegate->calls.size(), 3u);  // two removals and the closing call
}

TEST_F(MenuBarTest, RemovingTheMainItemPromotesTheNextWithoutObservingIt) {
  MenuBarItemController controller;
  auto second = controller.makeItemWithImage(nullptr);
  controller.add(second);
  controller.removeMainItem();
  EXPECT_EQ(controller.count(), 1);
  EXPECT_EQ(controller.mainItem(), second);
  EXPECT_FALSE(MenuBar::referenceItem());
  // The promoted item did not become the reference, so the bar stays light even when the
  // application turns dark.
  platform::setApplicationAppearance(AppearanceName::dark);
  EXPECT_FALSE(MenuBar::isDark());  // no reference item any more
  controller.remove(second);
}

TEST_F(MenuBarTest, AppearanceChangesLayOutEveryHostedViewBeforeTheDelegateHears) {
  std::vector<std::string> log;
  MenuBarItemController controller(new LayoutView(&log));
  EXPECT_THAT(log, testing::ElementsAre("layout"));  // the observation's first call
  auto delegate = std::make_shared<RecordingDelegate>();
  controller.setDelegate(delegate);
  auto other = controller.makeItemWithView(new LayoutView(&log));
  controller.add(other);
  // Making and adding the second item may already have laid out views or called the delegate. Both
  // lists are emptied so that they hold what the appearance change alone causes.
  log.clear();
  delegate->calls.clear();
  platform::setApplicationAppearance(AppearanceName::dark);
  // One layout for the main item's view and one for the added item's, against a single call to the
  // delegate.
  EXPECT_THAT(log, testing::ElementsAre("layout", "layout"));
  EXPECT_THAT(delegate->calls, testing::ElementsAre("dark"));
  controller.remove(other);
}

TEST(MenuBarDeathTest, TheMainItemOfAnEmptyControllerIsAProgrammingError) {
  // In this style GoogleTest starts the test program afresh for the child process instead of
  // continuing from a fork, which matters where threads may already run.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        testing_support::qtApplication();
        MenuBarItemController none(false);
        none.mainItem();
      },
      "no main item");
}

TEST_F(MenuBarTest, HostViewShowsItsHighlightOnlyInAHighlightedMenuItem) {
  auto* host = new MenuBarHostView(platform::Rect::make(0, 0, 100, 22));
  auto* content = new View(platform::Rect::make(0, 0, 50, 22));
  host->addSubview(content);
  ASSERT_TRUE(host->effectView());
  EXPECT_EQ(host->subviews().front(), host->effectView());  // below later subviews
  EXPECT_EQ(host->effectView()->layer()->cornerRadius(), 3.0);
  // The two defaults differ, 3 for the effect view's layer and 4 for the host. Setting a radius on
  // the host passes it on to the layer.
  EXPECT_EQ(host->cornerRadius(), 4.0);
  host->setCornerRadius(6);
  EXPECT_EQ(host->effectView()->layer()->cornerRadius(), 6.0);
  // The effect view stays emphasized whatever the host is told.
  host->setEmphasized(false);
  EXPECT_TRUE(host->effectView()->isEmphasized());
  EXPECT_FALSE(host->allowsVibrancy());

  host->renderToImage();  // drawn outside a menu
  EXPECT_TRUE(host->effectView()->isHiddenView());
  platform::Menu menu;
  auto item = std::make_shared<platform::MenuItem>("host");
  item->setView(host);
  menu.addItem(item);
  item->setHighlighted(true);
  // The highlight view is shown or hidden while the host is drawn, so each change of the item's
  // highlight needs a new rendering before it can be checked.
  host->renderToImage();
  EXPECT_FALSE(host->effectView()->isHiddenView());
  item->setHighlighted(false);
  host->renderToImage();
  EXPECT_TRUE(host->effectView()->isHiddenView());
}

}  // namespace
