// The settings model end to end inside the application: a write stores the
// value, posts the preference's named notifications in their order, and
// whoever shows the preference (the widget row, the overlay, the
// controller) follows it from the next tick on.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Baselith/Foundation/Notifications.h"
#include "Ostravo_Pro/MenuBar/TextWidgets.h"
#include "Ostravo_Pro/Windows/OverlayViewController.h"
#include "tests/Ostravo_Pro/AppFixture.h"
#include "tests/support/ui/QtTestApp.h"

using namespace Ostravo;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Every named notification of the application posted while it lives, in order.
class PostRecorder {
 public:
  PostRecorder() {
    for (const char* name :
         {NotificationNames::refresh, NotificationNames::intervalChanged, NotificationNames::modeChanged,
          NotificationNames::menuBarLayoutChange, NotificationNames::didChangeProcessSettings}) {
      Baselith::Notifications::addObserver(
          this, [this, name](const auto&) { posts.push_back(name); }, name);
      names_.push_back(name);
    }
  }
  ~PostRecorder() {
    for (const char* name : names_) Baselith::Notifications::removeObserver(this, name);
  }
  std::vector<std::string> posts;

 private:
  std::vector<const char*> names_;
};

class SettingsChanges : public testing_support::AppFixture {
 protected:
  void SetUp() override { testing_support::qtApplication(); }
  void TearDown() override {
    overlay_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  AppDelegate& launched() {
    app().applicationDidFinishLaunching();
    return app();
  }
  DoubleLineView& row() { return dynamic_cast<DoubleLineView&>(*app().menuBar().widgets().front()); }
  OverlayViewController& overlay() {
    if (!overlay_) overlay_ = std::make_unique<OverlayWindow>();
    overlay_->bringToFront(app().controller());
    return *overlay_->viewController();
  }
  std::vector<std::string> shown() {
    return {row().upper().text->string(), row().lower().text->string(), overlay().upload->stringValue(),
            overlay().download->stringValue()};
  }

  std::unique_ptr<OverlayWindow> overlay_;
};

TEST(SettingWrites, StoreFirstThenPostTheNamedNotificationsInTheirOrder) {
  testing_support::TempFolder folder;
  platform::ScopedDefaultsRoot root(folder.path());
  Settings::resetCache();
  struct Case {
    std::function<void()> write;
    const SettingBase& setting;
    std::vector<std::string> posts;
  };
  const Case cases[] = {
      {[] { Settings::interval.set(0.5); }, Settings::interval, {"IntervalChanged"}},
      {[] { Settings::textAlignment.set(2); }, Settings::textAlignment, {"Refresh", "MenuBarLayoutChange"}},
      {[] { Settings::bitMode.set(true); }, Settings::bitMode, {"Refresh", "MenuBarLayoutChange"}},
      {[] { Settings::boldFont.set(true); }, Settings::boldFont, {"Refresh"}},
      {[] { Settings::iconOnly.set(true); }, Settings::iconOnly, {"ModeChanged"}},
      {[] { Settings::disableProcesses.set(true); }, Settings::disableProcesses, {"DidChangeProcessSettings"}},
      {[] { Settings::showIp.set(true); }, Settings::showIp, {}},
      {[] { Settings::autoStartServer.set(true); }, Settings::autoStartServer, {}},
      {[] { Settings::resolveHost.set(true); }, Settings::resolveHost, {}},
      {[] { Settings::customAdapter.set("eth0"); }, Settings::customAdapter, {}},
      {[] { Settings::menuBarString.set("0,N_TD_DL"); }, Settings::menuBarString, {}},
      {[] { Settings::overlayOnStart.set(true); }, Settings::overlayOnStart, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting.key);
    PostRecorder recorder;
    // Both the suite and the kept value are written when the first
    // notification arrives.
    bool storedAtFirstPost = true;
    Baselith::Notifications::addObserver(
        &recorder,
        [&](const auto&) {
          storedAtFirstPost = storedAtFirstPost && platform::UserDefaults::standard()->object(c.setting.key);
        },
        c.posts.empty() ? "none" : c.posts.front());
    c.write();
    EXPECT_THAT(recorder.posts, ElementsAreArray(c.posts));
    EXPECT_TRUE(platform::UserDefaults::standard()->object(c.setting.key).has_value());
    EXPECT_TRUE(storedAtFirstPost);
    Baselith::Notifications::removeObserver(&recorder, c.posts.empty() ? "none" : c.posts.front());
  }
  EXPECT_EQ(Settings::interval(), 0.5);
  EXPECT_EQ(Settings::textAlignment(), 2);
  EXPECT_TRUE(Settings::bitMode());
  Settings::resetCache();
}

TEST_F(SettingsChanges, BitModeReachesTheRowTheOverlayAndTheNetworkController) {
  launched();
  overlay();
  run(3, 4096, 2048);
  EXPECT_THAT(shown(), ElementsAre("2 KB/s", "4 KB/s", "2 KB/s", "4 KB/s"));
  auto& store = app().controller()->store();
  EXPECT_EQ(store.stringValue("N_S_DL"), "4 KB/s");

  PostRecorder recorder;
  Settings::bitMode.set(true);
  EXPECT_THAT(recorder.posts, ElementsAre("Refresh", "MenuBarLayoutChange"));
  // "Refresh" redrew the row and the overlay in the new unit at once; the
  // network controller takes it for its own texts.
  EXPECT_THAT(shown(), ElementsAre("16 Kb/s", "32 Kb/s", "16 Kb/s", "32 Kb/s"));
  EXPECT_TRUE(app().controller()->network().useBits());
  run(1, 8192, 1024);
  EXPECT_THAT(shown(), ElementsAre("8 Kb/s", "65 Kb/s", "8 Kb/s", "65 Kb/s"));
  EXPECT_EQ(store.stringValue("N_S_DL"), "65 Kb/s");

  Settings::bitMode.set(false);
  run(1, 8192, 1024);
  EXPECT_THAT(shown(), ElementsAre("1 KB/s", "8 KB/s", "1 KB/s", "8 KB/s"));
  EXPECT_FALSE(app().controller()->network().useBits());
}

TEST_F(SettingsChanges, TheIntervalReachesTheContainerForTheNextTick) {
  launched();
  int ticks = 0;
  struct Counter : Baselith::Observer {
    int* ticks;
    void update() override { ++*ticks; }
  } counter;
  counter.ticks = &ticks;
  app().controller()->addObserver(&counter);
  run(4, 1000, 100);
  EXPECT_EQ(ticks, 4);
  Settings::interval.set(2.0);
  EXPECT_EQ(app().controller()->container().interval(), 2.0);
  run(4, 1000, 100);
  EXPECT_EQ(ticks, 6);
  Settings::interval.set(0.5);
  run(2, 1000, 100);
  EXPECT_EQ(ticks, 10);
  app().controller()->removeObserver(&counter);
}

TEST_F(SettingsChanges, ProcessSamplingFollowsTheSettingFromTheNextTick) {
  launched();
  auto& processor = dynamic_cast<testing_support::FakeProcessorController&>(app().controller()->processor());
  run(1, 0, 0);
  EXPECT_THAT(processor.collectingAtUpdate, testing::Each(true));
  Settings::disableProcesses.set(true);
  run(2, 0, 0);
  EXPECT_THAT(processor.collectingAtUpdate, testing::ElementsAre(true, true, false, false));
  Settings::disableProcesses.set(false);
  run(1, 0, 0);
  EXPECT_EQ(processor.collectingAtUpdate.back(), true);
}

TEST_F(SettingsChanges, AGoneOverlayOrControllerNoLongerObservesTheSettings) {
  auto& center = platform::NotificationCenter::defaultCenter();
  const std::size_t before = center.observerCount();
  launched();
  const std::size_t withApplication = center.observerCount();
  EXPECT_GT(withApplication, before);
  overlay();
  EXPECT_GT(center.observerCount(), withApplication) << "the overlay observes the settings";
  overlay_.reset();
  EXPECT_EQ(center.observerCount(), withApplication) << "the gone overlay still observes";
  Settings::bitMode.set(true);  // nothing calls into the overlay that is gone
  app_.reset();
  EXPECT_EQ(center.observerCount(), before) << "the gone application still observes";
  Settings::bitMode.set(false);
  Settings::disableProcesses.set(true);  // nor into the controller that is gone
}

}  // namespace
