// The application delegate: the order of launch and quit, the status item's
// content in both modes, the redraw after each refresh, and the status menu.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Baselith/Foundation/Notifications.h"
#include "Ostravo_Pro/Core/Identifiers.h"
#include "Ostravo_Pro/MenuBar/MenuBarController.h"
#include "Ostravo_Pro/MenuBar/TextWidgets.h"
#include "platform/ui/Pasteboard.h"
#include "tests/Ostravo_Pro/AppFixture.h"
#include "tests/support/ui/Printers.h"

using namespace Ostravo;
using platform::MenuItem;
using testing::ElementsAre;

namespace {

// The helpers look the delegate's objects up on each call, so they follow a delegate that was
// rebuilt in mid-test. The delegate is built on the first app() call; settings a test writes
// before launched() are therefore in place when it starts.
class AppDelegateTest : public testing_support::AppFixture {
 protected:
  // A second launch in one test needs app_.reset() first, because app() keeps returning the
  // delegate it has already built.
  AppDelegate& launched() {
    app().applicationDidFinishLaunching();
    return app();
  }
  Hostara::MenuBarItem& item() { return *app().menuBarController().mainItem(); }
  // Works only while the first widget of the row is a double-line one, as in the layouts that
  // begin with "1,". For another kind the reference cast throws std::bad_cast, and front() must
  // not meet an empty row.
  DoubleLineView& defaultWidget() { return dynamic_cast<DoubleLineView&>(*app().menuBar().widgets().front()); }

  // The menu as it opens: one line per entry ("-" for separators, "[x]" for
  // a check mark, "(off)" for an entry without action).
  std::vector<std::string> openMenu() {
    // Opening is what fills the menu, so a test has to come through here again before it can see a
    // changed setting or state.
    app().menuWillOpen();
    return describe(*app().menu());
  }
  static std::vector<std::string> describe(const platform::Menu& menu) {
    std::vector<std::string> lines;
    for (const auto& entry : menu.items()) {
      if (entry->isSeparator()) {
        lines.push_back("-");
        continue;
      }
      std::string line = entry->state() == MenuItem::State::On ? "[x] " : "";
      line += entry->title();
      // An entry that only opens a submenu has no action of its own but can still be used, so it
      // is not marked as off.
      if (!entry->hasAction() && !entry->submenu()) line += " (off)";
      if (!entry->keyEquivalent().empty()) line += " " + entry->keyEquivalent();
      lines.push_back(line);
    }
    return lines;
  }
  // Searches the menu as last filled, so openMenu() must run first. The title is compared without
  // check mark or shortcut: "Quit Ostravo", not "Quit Ostravo Ctrl+Q".
  platform::MenuItemRef entry(const std::string& title) {
    for (const auto& e : app().menu()->items()) {
      if (e->title() == title) return e;
    }
    ADD_FAILURE() << "no menu entry " << title;
    // The failure is already noted; an empty entry lets callers go on to perform() or state()
    // without following a null pointer.
    return std::make_shared<MenuItem>();
  }
};

TEST_F(AppDelegateTest, TheFirstLaunchShowsTheFirstStartDialogOnceAfterTheOverlay) {
  Settings::overlayOnStart.set(true);
  launched();
  EXPECT_THAT(record_->calls, ElementsAre("overlay", "first start (flag set)"));
  // Only the delegate goes. The defaults folder stays, and with it the flag the first launch set,
  // so the second launch counts as a later one.
  app_.reset();
  record_->calls.clear();
  launched();
  EXPECT_THAT(record_->calls, ElementsAre("overlay"));
}

TEST_F(AppDelegateTest, TheLaunchBuildsTheRowFromTheWidgetListIntoTheStatusItem) {
  launched();
  MenuBarExtraView* host = app().view();
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(item().isVisible());
  // The default row is a single double-line widget with the upload rate above the download rate,
  // 74 wide, so the item is exactly as long as that widget.
  EXPECT_EQ(item().length(), 74);
  EXPECT_EQ(item().image(), nullptr);
  ASSERT_EQ(item().views()->size(), 1u);
  EXPECT_EQ(item().views()->front(), host);
  EXPECT_EQ(host->frame(), platform::Rect::make(0, 0, 74, 22));
  EXPECT_EQ(host->subviews(), app().menuBar().views());
  // The launch refreshed once before the row was built: the rates show.
  EXPECT_EQ(defaultWidget().lower().text->string(), "0 B/s");
  EXPECT_EQ(app().menuBarController().mainItem()->menu(), app().menu());
}

TEST_F(AppDelegateTest, WidgetsSitSideBySideInTheirListOrder) {
  // Semicolons part the widgets and commas part a widget's kind from the identifiers it shows.
  // Each widget starts where the one before it ends: 0, 20, 20 + 8 = 28, 28 + 74 = 102, 118 and
  // 182, which with the last width of 32 gives the length of 214.
  Settings::menuBarString.set("6;5;1,N_S_UL,N_S_DL;4;2,N_S_DL;3,N_S_DL");
  launched();
  std::vector<platform::Rect> frames;
  for (auto* view : app().view()->subviews()) frames.push_back(view->frame());
  using platform::Rect;
  EXPECT_THAT(frames, ElementsAre(Rect::make(0, 0, 20, 22), Rect::make(20, 0, 8, 22), Rect::make(28, 0, 74, 22),
                                  Rect::make(102, 0, 16, 22), Rect::make(118, 0, 64, 22), Rect::make(182, 0, 32, 22)));
  EXPECT_EQ(item().length(), 214);
  for (auto* widget : app().menuBar().widgets()) EXPECT_EQ(widget->store(), storeOf(app().controller()));
}

TEST_F(AppDelegateTest, EveryRefreshRedrawsTheRow) {
  launched();
  // 5 * 1024 bytes a second read as "5 KB/s", so a unit is 1024 here. Different rates for the two
  // directions would show up swapped lines.
  run(3, 5 * 1024, 2 * 1024);
  EXPECT_EQ(defaultWidget().upper().text->string(), "2 KB/s");
  EXPECT_EQ(defaultWidget().lower().text->string(), "5 KB/s");
  // The picture of the status item shows the row.
  auto& statusItem = *item().item();
  statusItem.renderNow();
  EXPECT_EQ(statusItem.renderedImage().width(), 74);
  EXPECT_EQ(statusItem.renderedImage().height(), 22);
}

TEST_F(AppDelegateTest, IconOnlyShowsTheNetworkSymbolAndDrawsNoRow) {
  launched();
  auto* before = app().view();
  EXPECT_NE(before, nullptr);
  Settings::iconOnly.set(true);  // posts "ModeChanged"
  EXPECT_EQ(app().view(), nullptr);
  EXPECT_EQ(item().length(), AppDelegate::iconOnlyLength);
  ASSERT_NE(item().image(), nullptr);
  EXPECT_EQ(item().image()->name(), "network");
  EXPECT_THAT(*item().views(), testing::IsEmpty());

  // Neither a tick nor "Refresh" draws the (hidden) widgets.
  const std::string shown = defaultWidget().lower().text->string();
  run(2, 4096, 0);
  Baselith::Notifications::post(NotificationNames::refresh);
  EXPECT_EQ(defaultWidget().lower().text->string(), shown);

  // Back to the row: a new host with the same widgets, drawn at once.
  Settings::iconOnly.set(false);
  ASSERT_NE(app().view(), nullptr);
  EXPECT_EQ(item().image(), nullptr);
  EXPECT_EQ(item().length(), 74);
  EXPECT_EQ(app().view()->subviews(), app().menuBar().views());
  EXPECT_EQ(defaultWidget().lower().text->string(), "4 KB/s");
}

TEST_F(AppDelegateTest, ALayoutEditRePlacesTheWidgetsAndResizesTheItem) {
  launched();
  auto& row = app().menuBar();
  // The second argument is the position: "6" goes before the default widget, then "4" goes behind
  // both. The widths are then 20, 74 and 16, which puts the third widget at x = 94; without the
  // first one 74 + 16 = 90 remain.
  row.insertWidget("6", 0);
  row.insertWidget("4", 2);
  Baselith::Notifications::post(NotificationNames::menuBarLayoutChange);
  EXPECT_EQ(item().length(), 20 + 74 + 16);
  EXPECT_EQ(app().view()->subviews(), row.views());
  EXPECT_EQ(row.views()[2]->frame(), platform::Rect::make(94, 0, 16, 22));
  row.removeWidget(0);
  Baselith::Notifications::post(NotificationNames::menuBarLayoutChange);
  EXPECT_EQ(item().length(), 90);
  EXPECT_EQ(app().view()->subviews(), row.views());
  // The edits are also written back to the setting, in the same text form a launch reads.
  EXPECT_EQ(Settings::menuBarString(), "1,N_S_UL,N_S_DL;4");
}

TEST_F(AppDelegateTest, ARowShowingTheTaskCountAsksForItAfterTheFirstRefresh) {
  Settings::menuBarString.set("1,N_S_UL,TASKS");
  launched();
  auto& processor = dynamic_cast<testing_support::FakeProcessorController&>(app().controller()->processor());
  EXPECT_TRUE(app().menuBar().holdsTaskRequest());
  // Taken once the launch's refresh is done: its count is the first.
  EXPECT_THAT(processor.updatesAtFirstTaskRequest, ElementsAre(1));
  // With the task count gone from the lower line no widget needs it, and the request has to be
  // given back at once, without waiting for a tick.
  defaultWidget().setLowerIdentifier("N_S_DL");
  EXPECT_EQ(processor.taskRequests.held(), 0u);

  // The default row asks for nothing.
  app_.reset();
  Settings::menuBarString.set("1,N_S_UL,N_S_DL");
  launched();
  EXPECT_FALSE(app().menuBar().holdsTaskRequest());
}

TEST_F(AppDelegateTest, ARowShowingTheConnectionCountShowsItAndCountsOnlyWhileItDoes) {
  // The leading digit picks the widget class, single-line for "0" and double-line for "1". Both
  // must ask for the count by themselves, and the last layout is the control that must not.
  struct Case {
    const char* layout;
    bool shows;
  } cases[] = {{"0,CONNECTIONS", true}, {"1,N_S_UL,CONNECTIONS", true}, {"1,N_S_UL,N_S_DL", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    app_.reset();
    controller_.reset();
    Settings::menuBarString.set(c.layout);
    launched();
    auto& tables = dynamic_cast<testing_support::FakeConnectionsController&>(app().controller()->connections());
    // The three rows are there before the first of the two ticks below, so the widget has to show
    // "3".
    tables.rows.resize(3);
    run(2, 1000, 100);
    EXPECT_EQ(app().menuBar().holdsConnectionRequest(), c.shows);
    auto& store = app().controller()->container().store();
    if (!c.shows) {
      EXPECT_EQ(tables.calls, 0);  // nobody shows it: no tick reads the socket tables
      // Without a request the identifier is not even registered, so the store has nothing under
      // that name.
      EXPECT_FALSE(store.identifier("CONNECTIONS"));
      continue;
    }
    EXPECT_EQ(store.valueAs<std::int64_t>("CONNECTIONS"), 3);
    auto* widget = app().menuBar().widgets().front();
    const std::string shown = c.layout[0] == '0' ? dynamic_cast<SingleLineView&>(*widget).textLayer()->string()
                                                 : dynamic_cast<DoubleLineView&>(*widget).lower().text->string();
    EXPECT_EQ(shown, "3");
    // Once the row no longer shows it, the ticks stop reading the tables.
    if (c.layout[0] == '0') {
      dynamic_cast<SingleLineView&>(*widget).setId("N_S_UL");
    } else {
      dynamic_cast<DoubleLineView&>(*widget).setLowerIdentifier("N_S_DL");
    }
    EXPECT_FALSE(app().menuBar().holdsConnectionRequest());
    // Taken after the request was dropped, so the reads made up to then do not matter and the
    // three further ticks must add none.
    const int calls = tables.calls;
    run(3, 1000, 100);
    EXPECT_EQ(tables.calls, calls);
  }
}

// The setting changes after the launch, so the new value has to reach a container that is already
// running.
TEST_F(AppDelegateTest, AChangedIntervalReachesTheContainer) {
  launched();
  Settings::interval.set(2);  // posts "IntervalChanged"
  EXPECT_EQ(app().controller()->container().interval(), 2.0);
}

TEST_F(AppDelegateTest, QuitThroughTheMenuSavesTheHistoryAfterTellingTheHelper) {
  Settings::autoQuitServer.set(true);
  // Must be set before launched(), as the fixture copies it while building the delegate. It marks
  // a post made after the database was closed as "post TerminateHelper after close", so the exact
  // text expected below only matches when the helper was told first.
  distributedNote_ = [this] { return database_->status() == Database::Status::closed ? " after close" : ""; };
  launched();
  run(5, 1000, 100);
  // No tick follows these bytes, so only the quit itself can count them: 5 * 1000 + 700 = 5700
  // down and 5 * 100 + 70 = 570 up.
  source_->transfer("eth0", 700, 70);  // in the part of a second before the quit
  openMenu();
  // In the fixture this only records "terminate", which is why the test calls
  // applicationWillTerminate() itself.
  entry("Quit Ostravo")->perform();
  EXPECT_THAT(record_->calls, testing::Contains("terminate"));
  app().applicationWillTerminate();
  app().applicationWillTerminate();  // once only
  EXPECT_THAT(record_->calls, testing::Contains("post TerminateHelper"));
  EXPECT_EQ(database_->status(), Database::Status::closed);
  // A second database object on the same file sees what was really written, not the cache of the
  // first.
  Database reader(databaseFile());
  EXPECT_EQ(reader.cache().dayTotal("eth0", 7, 3, 2024).download, 5700u);
  EXPECT_EQ(reader.cache().dayTotal("eth0", 7, 3, 2024).upload, 570u);
  // The row no longer follows the settings.
  Settings::iconOnly.set(true);  // posts "ModeChanged"
  // A row that still listened would have dropped its view on switching to icon only.
  EXPECT_NE(app().view(), nullptr);
}

TEST_F(AppDelegateTest, TheMenuListsItsEntriesInOrder) {
  launched();
  EXPECT_THAT(openMenu(), ElementsAre("Open Ostravo", "Show Overlay Ctrl+O", "-", "Network Interface", "-",
                                      "Get the Sensor Helper…", "-", "Start at Login", "Show Overlay at Start", "-",
                                      "Send Feedback…", "About Ostravo", "-", "Quit Ostravo Ctrl+Q"));
  // Filled anew at every opening.
  EXPECT_EQ(openMenu().size(), 14u);
  entry("Open Ostravo")->perform();
  entry("Show Overlay")->perform();
  entry("About Ostravo")->perform();
  entry("Get the Sensor Helper…")->perform();
  // The list starts with the dialog the launch showed, since the record was not cleared before the
  // entries were performed.
  EXPECT_THAT(record_->calls, ElementsAre("first start (flag set)", "main window", "overlay",
                                          "about with facts and privacy", "helper download page"));
}

TEST_F(AppDelegateTest, ThePublicAddressEntryShowsWhatTheLookupFound) {
  Settings::showIp.set(true);
  launched();
  auto lines = openMenu();
  // The address adds an entry and a separator to the usual 14, which moves the entries after the
  // interface menu down by two.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[4], "-");
  EXPECT_EQ(lines[5], "No Public Address Yet (off)");
  Settings::setExternalAddress("-", "-");
  EXPECT_EQ(openMenu()[5], "- (off)");
  // An address without a country still counts as unknown: the entry stays "-" and has no action.
  Settings::setExternalAddress("198.51.100.4", "-");
  EXPECT_EQ(openMenu()[5], "- (off)");
  Settings::setExternalAddress("198.51.100.4", "NL");
  // The country code becomes a flag, each letter turned into its regional indicator symbol: N is
  // U+1F1F3 and L is U+1F1F1.
  EXPECT_EQ(openMenu()[5], "\U0001F1F3\U0001F1F1 198.51.100.4");
  // Performing the entry copies the bare address, without the flag in front of it.
  app().menu()->itemAt(5)->perform();
  EXPECT_EQ(platform::pasteboardString(), "198.51.100.4");
}

TEST_F(AppDelegateTest, TheInterfaceMenuFollowsDetectionAndTheChoice) {
  source_->add("wlan0", platform::kernel::InterfaceKind::Wireless);
  source_->add("veth0", platform::kernel::InterfaceKind::Virtual);
  source_->add("tun0", platform::kernel::InterfaceKind::Tunnel);
  source_->add("enp3s0", platform::kernel::InterfaceKind::Ethernet);
  launched();
  run(1, 0, 0);
  // Opens the menu again on each call, so the check marks are those of the current choice.
  auto submenu = [&] {
    openMenu();
    return describe(*entry("Network Interface")->submenu());
  };
  // The order is by title, not by when an interface was added. Both wired ones would be called
  // "Ethernet", so their names are shown too. "VPN" comes before "Virtual Ethernet" because a
  // capital P sorts before a small i.
  EXPECT_THAT(submenu(), ElementsAre("[x] Detect Automatically", "-", "Ethernet (enp3s0)", "Ethernet (eth0)", "VPN",
                                     "Virtual Ethernet", "Wi-Fi"));

  auto adapters = entry("Network Interface")->submenu();
  // Entry 0 is detection, entry 1 the separator, and the interfaces take 2 to 6, so 6 is "Wi-Fi".
  // The choice must take effect at once: no tick runs before the checks.
  adapters->itemAt(6)->perform();
  EXPECT_EQ(Settings::customAdapter(), "wlan0");
  EXPECT_EQ(app().controller()->adapter()->identifier(), "wlan0");
  EXPECT_THAT(submenu(), ElementsAre("Detect Automatically", "-", "Ethernet (enp3s0)", "Ethernet (eth0)", "VPN",
                                     "Virtual Ethernet", "[x] Wi-Fi"));

  // Clearing the choice removes the setting; the change back to eth0, which carries the default
  // route, is checked after the next tick.
  entry("Network Interface")->submenu()->itemAt(0)->perform();
  EXPECT_EQ(Settings::customAdapter(), std::nullopt);
  run(1, 0, 0);
  EXPECT_EQ(app().controller()->adapter()->identifier(), "eth0");
  EXPECT_THAT(submenu(), ElementsAre("[x] Detect Automatically", "-", "Ethernet (enp3s0)", "Ethernet (eth0)", "VPN",
                                     "Virtual Ethernet", "Wi-Fi"));
}

TEST_F(AppDelegateTest, TogglesSwitchTheOppositeOfWhatTheyShow) {
  launched();
  openMenu();
  EXPECT_EQ(entry("Start at Login")->state(), MenuItem::State::Off);
  entry("Start at Login")->perform();
  // The state is filled in when the menu opens, so it has to open again before the entry shows
  // "on" and its action means "off".
  openMenu();
  EXPECT_EQ(entry("Start at Login")->state(), MenuItem::State::On);
  entry("Start at Login")->perform();
  EXPECT_THAT(record_->calls, testing::IsSupersetOf({"login on", "login off"}));

  entry("Show Overlay at Start")->perform();
  EXPECT_TRUE(Settings::overlayOnStart());
  openMenu();
  EXPECT_EQ(entry("Show Overlay at Start")->state(), MenuItem::State::On);
  entry("Show Overlay at Start")->perform();
  EXPECT_FALSE(Settings::overlayOnStart());
}

TEST_F(AppDelegateTest, TheHelperEntryFollowsTheHelperApplication) {
  // Installed but not running, with automatic start on: this is the case in which the launch
  // starts the helper.
  record_->helperInstalled = true;
  Settings::autoStartServer.set(true);
  launched();
  EXPECT_THAT(record_->calls, testing::Contains("launch helper"));
  EXPECT_EQ(openMenu()[5], "Start the Sensor Helper");
  // The helper's state is asked for at each opening, so changing the record is enough to turn the
  // entry from "Start" into "Quit".
  record_->helperRunning = true;
  EXPECT_EQ(openMenu()[5], "Quit the Sensor Helper");
  entry("Quit the Sensor Helper")->perform();
  EXPECT_EQ(record_->calls.back(), "post TerminateHelper");
}

}  // namespace
