/*
 * Builds the program lazily from parts the fixture owns: controller() makes a bare controller,
 * while app() makes a delegate from the same kind of parts. Settings, interfaces and record flags
 * written before the first of these calls are therefore what the program starts with. The
 * recorders share one DesktopRecord, so a test can check the order of calls across windows and
 * services in a single list. Time stands still until run() or time_ moves it, and run() sends its
 * traffic ahead of each second so that the tick can count it.
 */
#pragma once
// The application on scripted parts, for the tests of the widget row and the
// application delegate: defaults and traffic history in a temporary folder,
// virtual time (12:00 on 7 March 2024 in Berlin), an interface "eth0"
// carrying the default route, processes and connections that read nothing,
// a helper bridge off the bus, no public-address service (lookups are kept for the test to answer), and
// windows and services that record what was asked of them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Ostravo_Pro/App/AppDelegate.h"
#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/MenuBar/TextWidgets.h"
#include "platform/core/Calendar.h"
#include "platform/core/Locale.h"
#include "platform/core/UserDefaults.h"
#include "tests/Ostravo_Pro/FakeMonitors.h"
#include "tests/support/DateTestSupport.h"
#include "tests/support/ScriptedNetworkSource.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/FakeTextMeasurer.h"

namespace testing_support {

// Windows, services and login at start that write every call into one list.
struct DesktopRecord {
  // In the order the calls were made, whichever recorder they came through. The fixture owns the
  // record too, so it outlasts a delegate that is reset between two launches.
  std::vector<std::string> calls;
  // The helper flags are set by the tests and read anew on each question, so a change shows
  // without a relaunch.
  bool helperInstalled = false;
  bool helperRunning = false;
  bool loginEnabled = false;
  // Counted apart from the calls, so requests by the helper bridge do not disturb tests that
  // compare the whole list.
  int trafficRequests = 0;
};

class RecordingMainWindow final : public Ostravo::IMainWindow {
 public:
  explicit RecordingMainWindow(std::shared_ptr<DesktopRecord> r) : r_(std::move(r)) {}
  void open(const std::shared_ptr<Ostravo::IController>&) override { r_->calls.push_back("main window"); }

 private:
  std::shared_ptr<DesktopRecord> r_;
};

class RecordingOverlay final : public Ostravo::IOverlayWindow {
 public:
  explicit RecordingOverlay(std::shared_ptr<DesktopRecord> r) : r_(std::move(r)) {}
  void bringToFront(const std::shared_ptr<Ostravo::IDataSource>&) override { r_->calls.push_back("overlay"); }

 private:
  std::shared_ptr<DesktopRecord> r_;
};

class RecordingFirstStart final : public Ostravo::IFirstStartDialog {
 public:
  explicit RecordingFirstStart(std::shared_ptr<DesktopRecord> r) : r_(std::move(r)) {}
  void show(const std::shared_ptr<Ostravo::IDataSource>&) override {
    // Reads the flag at the moment of the call, which lets a test tell whether it was set before
    // the dialog was shown or only afterwards.
    r_->calls.push_back(Ostravo::Settings::wasStarted() ? "first start (flag set)" : "first start (flag unset)");
  }

 private:
  std::shared_ptr<DesktopRecord> r_;
};

class RecordingAbout final : public Ostravo::IAboutWindow {
 public:
  explicit RecordingAbout(std::shared_ptr<DesktopRecord> r) : r_(std::move(r)) {}
  void show(const Baselith::InfoDictionary* info, const std::string& privacy) override {
    // The text depends on what was handed over: a non-null dictionary adds " with facts" and a
    // non-empty privacy text adds " and privacy".
    r_->calls.push_back(std::string("about") + (info ? " with facts" : "") + (privacy.empty() ? "" : " and privacy"));
  }

 private:
  std::shared_ptr<DesktopRecord> r_;
};

class RecordingHelper final : public Ostravo::IHelperApplication {
 public:
  explicit RecordingHelper(std::shared_ptr<DesktopRecord> r) : r_(std::move(r)) {}
  bool isInstalled() const override { return r_->helperInstalled; }
  bool isRunning() const override { return r_->helperRunning; }
  void launch() override { r_->calls.push_back("launch helper"); }
  void openDownloadPage() override { r_->calls.push_back("helper download page"); }

 private:
  std::shared_ptr<DesktopRecord> r_;
};

class RecordingDistributed final : public Ostravo::IDistributedNotifications {
 public:
  RecordingDistributed(std::shared_ptr<DesktopRecord> r, std::function<std::string()> note)
      : r_(std::move(r)), note_(std::move(note)) {}
  void post(const std::string& name, const std::optional<std::string>& object) override {
    // The note is evaluated during the post, so it can describe the state of other parts at that
    // instant. An unset function is skipped, because calling it would throw
    // std::bad_function_call.
    r_->calls.push_back("post " + name + (object ? " " + *object : "") + (note_ ? note_() : ""));
  }

 private:
  std::shared_ptr<DesktopRecord> r_;
  std::function<std::string()> note_;
};

class RecordingAutoStart final : public Ostravo::IAutoStartController {
 public:
  explicit RecordingAutoStart(std::shared_ptr<DesktopRecord> r) : r_(std::move(r)) {}
  bool isEnabled() const override { return r_->loginEnabled; }
  // enable() and disable() come through here too, so each way of switching leaves the same record
  // and updates the state isEnabled() reports.
  void setEnabled(bool on) override {
    r_->loginEnabled = on;
    r_->calls.push_back(on ? "login on" : "login off");
  }
  void enable() override { setEnabled(true); }
  void disable() override { setEnabled(false); }
  void handleApplicationLaunch() override {}

 private:
  std::shared_ptr<DesktopRecord> r_;
};

class AppFixture : public testing::Test {
 protected:
  // The initializers point the defaults at the temporary folder before the body clears the
  // settings cache, so no value read from elsewhere or left by an earlier test survives.
  AppFixture() : defaultsRoot_(folder_.path() / "config"), zone_("Europe/Berlin"), locale_("en_US") {
    Ostravo::Settings::resetCache();
    Ostravo::resetDefaultTextWidgetWidth();
    time_.clock().setWall(PinnedDateEnvironment::at(2024, 3, 7, 12, 0, 0));
    source_->add("eth0");
    source_->route("eth0");
  }
  ~AppFixture() override {
    // The delegate and the controller go before the cache is cleared, so settings they read while
    // shutting down cannot stay behind for the next test.
    app_.reset();
    controller_.reset();
    Ostravo::Settings::resetCache();
    Ostravo::resetDefaultTextWidgetWidth();
  }

  std::filesystem::path databaseFile() const { return folder_.path() / "data" / "Persistence.sqlite"; }

  Ostravo::Controller::Dependencies controllerDependencies() {
    Ostravo::Controller::Dependencies parts;
    parts.network = std::make_shared<Sondex::NetworkController>(source_);
    parts.processor = std::make_shared<FakeProcessorController>();
    parts.connections = std::make_shared<FakeConnectionsController>();
    // Made once and then shared: a second delegate in the same test carries on with the same
    // history, while the network, processor and connection parts are new on each call.
    if (!database_) database_ = std::make_shared<Ostravo::Database>(databaseFile());
    parts.database = database_;
    parts.autoStart = std::make_shared<RecordingAutoStart>(record_);
    // The helper bridge off the bus: the helper runs as the record says,
    // and requests go nowhere.
    Ostravo::HelperBridge::Dependencies bridge;
    // Holds its own reference to the record, so the bridge can ask even when it outlives the
    // test's own use of it.
    bridge.isRunning = [r = record_] { return r->helperRunning; };
    bridge.busOwner = [] { return std::nullopt; };
    bridge.post = [r = record_](const std::string&) { ++r->trafficRequests; };
    bridge.observeBus = false;
    parts.helper = std::make_shared<Ostravo::HelperBridge>(std::move(bridge));
    // Captures the fixture, which therefore has to outlive the controller. No lookup is answered
    // until a test calls the stored completion.
    parts.addressLookup = [this](Sondex::Ip::Completion completion) { lookups_.push_back(std::move(completion)); };
    return parts;
  }

  // A controller without application delegate (widget tests).
  Ostravo::Controller& controller() {
    // Not the controller the delegate uses: that one is reached through app().controller().
    if (!controller_) controller_ = Ostravo::Controller::make(controllerDependencies());
    return *controller_;
  }

  Ostravo::AppDelegate& app() {
    if (!app_) {
      Ostravo::AppDelegate::Dependencies parts;
      parts.controller = controllerDependencies();
      parts.services.mainWindow = std::make_shared<RecordingMainWindow>(record_);
      parts.services.overlay = std::make_shared<RecordingOverlay>(record_);
      parts.services.firstStart = std::make_shared<RecordingFirstStart>(record_);
      parts.services.about = std::make_shared<RecordingAbout>(record_);
      parts.services.helperApplication = std::make_shared<RecordingHelper>(record_);
      // The note is copied here, on the first app() call; one assigned later is not seen by this
      // delegate.
      parts.services.distributedNotifications = std::make_shared<RecordingDistributed>(record_, distributedNote_);
      // Only noted, so the test goes on and has to call applicationWillTerminate() itself.
      parts.terminate = [this] { record_->calls.push_back("terminate"); };
      app_ = std::make_unique<Ostravo::AppDelegate>(std::move(parts));
    }
    return *app_;
  }

  // A new page of the controller, loaded and shown.
  template <class Page>
  std::unique_ptr<Page> appear() {
    auto page = std::make_unique<Page>();
    // controller_ is null until controller() has run, so call that first. The page gets its
    // controller before its view is loaded and shown.
    page->setController(controller_);
    page->view();
    page->viewWillAppear();
    page->viewDidAppear();
    return page;
  }

  // Sends bytes through eth0 before each second of virtual time.
  void run(double seconds, std::uint64_t downloadPerSecond, std::uint64_t uploadPerSecond) {
    // A started second counts as a whole one: run(2.5, ...) makes three rounds. run(3, 5120, 2048)
    // sends 5120 bytes down three times, not once.
    for (double t = 0; t < seconds; t += 1.0) {
      source_->transfer("eth0", downloadPerSecond, uploadPerSecond);
      time_.advance(1.0);
    }
  }

  // Declared first because the defaults folder is derived from it, and so destroyed last, after
  // the members that keep files in it.
  TempFolder folder_;
  platform::ScopedDefaultsRoot defaultsRoot_;
  platform::ScopedTimeZone zone_;
  platform::ScopedLocale locale_;
  ScopedFakeTextMeasurer measurer_;
  VirtualTimeEnvironment time_;
  std::shared_ptr<ScriptedNetworkSource> source_ = std::make_shared<ScriptedNetworkSource>();
  std::shared_ptr<Ostravo::Database> database_;
  std::shared_ptr<DesktopRecord> record_ = std::make_shared<DesktopRecord>();
  std::function<std::string()> distributedNote_;
  std::vector<Sondex::Ip::Completion> lookups_;
  std::shared_ptr<Ostravo::Controller> controller_;
  std::unique_ptr<Ostravo::AppDelegate> app_;
};

}  // namespace testing_support
