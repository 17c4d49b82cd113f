// The main window on the offscreen platform with a real controller on
// scripted parts: the sidebar's entries, page switching and the page cache,
// appearance calls at every swap (pages observe only while shown), the
// processes entry following its setting, and the window's release after it
// closed.

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/Windows/MainWindow.h"
#include "platform/core/Resources.h"
#include "tests/Ostravo_Pro/AppFixture.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using Ostravo::MainWindow;
using Ostravo::PageTitles;
using Ostravo::SplitViewController;

// Looks the title up in the main bundle, so the expected entries follow its strings and not fixed
// text.
std::string localized(const char* key) { return platform::mainBundle().localizedString(key); }

class MainWindowTest : public testing_support::AppFixture {
 protected:
  // The member initialiser has already made window_ when this body runs. The Qt application and
  // the controller are ready before open() shows the window.
  MainWindowTest() {
    testing_support::qtApplication();
    controller();
  }
  // The window goes first, then the loop runs whatever its release left pending. This has to
  // happen here, while the fixture's loop and controller still exist.
  ~MainWindowTest() override {
    window_.reset();
    time_.loop().runPending();
  }

  // The returned reference belongs to the current window controller. After a close or a new
  // window_, call open() again and use the new reference.
  SplitViewController& open() {
    window_->open(controller_);
    return *window_->windowController()->splitViewController();
  }
  std::string windowTitle() const { return window_->windowController()->window()->title(); }

  std::unique_ptr<MainWindow> window_ = std::make_unique<MainWindow>();
};

TEST_F(MainWindowTest, TheSidebarListsTwoGroupsAndShowsTheOverviewFirst) {
  struct Case {
    bool disableProcesses;
    std::vector<std::string> entries;
  };
  const std::vector<std::string> traffic = {PageTitles::trafficOverview(), localized("CURRENT_WEEK"),
                                            localized("PREVIOUS_WEEK"),    localized("CURRENT_MONTH"),
                                            localized("PREVIOUS_MONTH"),   localized("LAST_YEAR")};
  // The list is taken by value, so each case appends the traffic entries to its own copy: 3 + 6 =
  // 9 titles with processes, 2 + 6 = 8 without.
  auto with = [&](std::vector<std::string> first) {
    first.insert(first.end(), traffic.begin(), traffic.end());
    return first;
  };
  for (const Case& c : {Case{false, with({PageTitles::overview(), PageTitles::processes(), PageTitles::connections()})},
                        Case{true, with({PageTitles::overview(), PageTitles::connections()})}}) {
    Ostravo::Settings::disableProcesses.set(c.disableProcesses);
    // The setting is stored before the window is built, so the sidebar starts from it. The new
    // window exists before the assignment destroys the one of the round before.
    window_ = std::make_unique<MainWindow>();
    SplitViewController& split = open();
    EXPECT_EQ(split.sideBar().entryTitles(), c.entries);
    ASSERT_TRUE(split.contentPane().currentViewController());
    EXPECT_EQ(split.sideBar().markedTitle(), PageTitles::overview());
    EXPECT_EQ(windowTitle(), PageTitles::overview());
    EXPECT_EQ(window_->windowController()->window()->frameAutosaveName(), "MainWindow");
    // Group rows cannot be chosen.
    QTreeWidget* outline = split.sideBar().outlineView;
    EXPECT_FALSE(outline->topLevelItem(0)->flags() & Qt::ItemIsSelectable);
    // The entries sit below their groups, so the top level holds 2 items whether 8 or 9 entries
    // are listed.
    EXPECT_EQ(outline->topLevelItemCount(), 2);
  }
}

TEST_F(MainWindowTest, EveryEntryShowsItsPageKeptPagesAreReusedAndPeriodPagesAreNew) {
  SplitViewController& split = open();
  for (const std::string& title : split.sideBar().entryTitles()) {
    ASSERT_TRUE(split.sideBar().select(title)) << title;
    EXPECT_EQ(windowTitle(), title);
    EXPECT_EQ(split.sideBar().markedTitle(), title);
    ASSERT_TRUE(split.contentPane().currentViewController()) << title;
    EXPECT_EQ(split.contentPane().currentViewController()->title, title);
  }
  // Nine entries were chosen, but the five period pages are not kept: 9 - 5 = 4. The count needs
  // the processes entry, so disableProcesses must be false here.
  EXPECT_EQ(split.viewControllers().size(), 4u);  // overview, processes, connections, traffic overview

  split.sideBar().select(PageTitles::overview());
  auto overview = split.contentPane().currentViewController();
  split.sideBar().select(PageTitles::connections());
  split.sideBar().select(PageTitles::overview());
  EXPECT_EQ(split.contentPane().currentViewController(), overview);

  split.sideBar().select(localized("CURRENT_WEEK"));
  // A weak pointer, since a shared one would itself keep the replaced page alive and expired()
  // below could not become true.
  std::weak_ptr<platform::ViewController> firstWeek = split.contentPane().currentViewController();
  split.sideBar().select(localized("CURRENT_WEEK"));
  EXPECT_NE(split.contentPane().currentViewController(), firstWeek.lock());
  EXPECT_TRUE(firstWeek.expired());  // a replaced period page goes

  // This calls the split view directly, past the sidebar. A title without a page must leave the
  // shown page's title in place, and the sidebar reports the same mistake by returning false.
  split.didSelect("no such page");
  EXPECT_EQ(windowTitle(), localized("CURRENT_WEEK"));
  EXPECT_FALSE(split.sideBar().select("no such page"));
}

TEST_F(MainWindowTest, OnlyThePageShownObservesTheController) {
  SplitViewController& split = open();
  // A page that is no ObservingPage, or a null pointer, counts as not observing.
  auto observing = [&](const std::shared_ptr<platform::ViewController>& page) {
    auto* p = dynamic_cast<Ostravo::ObservingPage*>(page.get());
    return p && p->isObserving();
  };
  for (const std::string& title : split.sideBar().entryTitles()) {
    split.sideBar().select(title);
    auto shown = split.contentPane().currentViewController();
    // The expected count depends on the page's type. Together with the observer count, this also
    // catches a hidden page that is still registered.
    const bool observes = dynamic_cast<Ostravo::ObservingPage*>(shown.get()) != nullptr;
    EXPECT_EQ(controller_->observerCount(), observes ? 1u : 0u) << title;
    EXPECT_EQ(observing(shown), observes) << title;
    // Pages are compared by pointer, so the shown page is skipped wherever it stands in the cache.
    for (const auto& [name, page] : split.viewControllers())
      if (page != shown) {
        EXPECT_FALSE(observing(page)) << name << " while " << title;
      }
    run(1, 1000, 1000);  // a tick reaches the shown page only
  }
  // 100 period choices leave one period page and one observer.
  for (int i = 0; i < 100; ++i) split.sideBar().select(localized(i % 2 ? "CURRENT_MONTH" : "LAST_YEAR"));
  // The last choice has i = 99, which is odd, so the current month is shown and its page is the
  // one observer.
  EXPECT_EQ(controller_->observerCount(), 1u);
  // One owner means that neither the cache nor anything else shares the period page, so the next
  // choice can free it.
  EXPECT_EQ(split.contentPane().currentViewController().use_count(), 1);

  window_->windowController()->window()->close();  // the page shown disappears with the window
  EXPECT_EQ(controller_->observerCount(), 0u);
}

TEST_F(MainWindowTest, WhenTheShownPagesEntryGoesTheOverviewIsShown) {
  Ostravo::Settings::disableProcesses.set(false);
  SplitViewController& split = open();
  split.sideBar().select(PageTitles::processes());
  // Held so that the cache can be searched for this very object after the entry is gone.
  auto processes = split.contentPane().currentViewController();

  // The loop is not run before the checks, so the sidebar and the page have to change within this
  // call.
  Ostravo::Settings::disableProcesses.set(true);  // posts "DidChangeProcessSettings"
  EXPECT_EQ(split.sideBar().markedTitle(), PageTitles::overview());
  EXPECT_EQ(windowTitle(), PageTitles::overview());
  EXPECT_EQ(split.contentPane().currentViewController()->title, PageTitles::overview());
  // The processes page stays in the cache.
  bool cached = false;
  for (const auto& [name, page] : split.viewControllers()) cached = cached || page == processes;
  EXPECT_TRUE(cached);

  // Another page shown keeps its place and its mark across a rebuild.
  split.sideBar().select(PageTitles::connections());
  // The processes entry comes back above connections, which moves from the second place to the
  // third. The mark must follow the title, not the row number.
  Ostravo::Settings::disableProcesses.set(false);
  EXPECT_EQ(split.sideBar().markedTitle(), PageTitles::connections());
  EXPECT_EQ(windowTitle(), PageTitles::connections());
}

TEST_F(MainWindowTest, TheWindowIsReleasedAfterItsCloseAndOpensAnew) {
  open();
  // A plain pointer that owns nothing. It may be used up to the close below, but not after the
  // loop has run.
  auto* first = window_->windowController();
  window_->open(controller_);  // open again: the same window, in front
  EXPECT_EQ(window_->windowController(), first);

  first->window()->close();
  // The window gives up its controller at once, although the object itself lives until the loop
  // runs. Releasing it inside its own close event would destroy it while it is still in use.
  EXPECT_EQ(window_->windowController(), nullptr);
  time_.loop().runPending();  // released here, after the close event
  EXPECT_EQ(controller_->observerCount(), 0u);

  SplitViewController& again = open();
  EXPECT_EQ(again.sideBar().markedTitle(), PageTitles::overview());
}

}  // namespace
