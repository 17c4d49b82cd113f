// The application with the real helper program on a private session bus
// (the program runs inside dbus-run-session), installed in a temporary XDG
// tree with its own runtime folder. The controller runs on the Qt loop at a
// half-second interval with the real processor controller and helper
// bridge. Child processes move known numbers of TCP bytes over loopback
// when told to, after the bridge has seen them (their first answer is their
// baseline), and the bridge's item and the processes page must show them.
// Each test runs in a network namespace of its own (as root).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QHeaderView>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Auxilo/Agent/SentrelAgent.h"
#include "Auxilo/Shared/HelperNotifications.h"
#include "Baselith/Foundation/DiskUtilities.h"
#include "Hostara/Apps/Apps.h"
#include "Ostravo_Pro/App/AppDelegate.h"
#include "Ostravo_Pro/Core/Resources.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/Windows/ProcessesViewController.h"
#include "Ostravo_Pro/Windows/ServerSettingsViewController.h"
#include "Sondex/System/ProcessorController.h"
#include "platform/core/Locale.h"
#include "platform/core/Resources.h"
#include "platform/qt/DistributedNotificationCenter.h"
#include "platform/qt/QtRunLoop.h"
#include "tests/Ostravo_Pro/AppFixture.h"
#include "tests/support/DBusTestApplication.h"
#include "tests/support/Eventually.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Subprocess.h"
#include "tests/support/ui/QtTestApp.h"

namespace fs = std::filesystem;
using Auxilo::SentrelAgent;
using testing_support::pumpUntil;
using testing_support::Subprocess;

namespace {

// Named after this test process: the helper sees every process of the user,
// also the movers of tests that run beside this one.
const std::string kMoverName = "om" + std::to_string(::getpid());
// The connection's SYN and FIN each count as one byte.
constexpr std::uint64_t kHandshake = 2;

class Environment : public testing::Environment {
 public:
  void SetUp() override {
    platform::setMainBundle(Ostravo::bundle());
    platform::setCurrentLocale("en_US");
    testing_support::qtApplication();
    platform::installQtMainRunLoop();
    QDBusConnection::sessionBus();
    QCoreApplication::processEvents();
  }
};
[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new Environment);

void place(const fs::path& program, const fs::path& at) {
  std::error_code ec;
  fs::create_hard_link(program, at, ec);
  if (ec) fs::copy_file(program, at);
}

bool within(std::uint64_t value, std::uint64_t expected, std::uint64_t slack = kHandshake) {
  return value >= expected && value <= expected + slack;
}

// A mover: connected, waiting to be told to move; the test holds the other end.
struct Mover {
  std::unique_ptr<Subprocess> process;
  int connection = -1;
  std::uint64_t pid() const { return static_cast<std::uint64_t>(process->pid()); }
  ~Mover() {
    if (connection >= 0) ::close(connection);
  }
};

class HelperInTheApp : public testing::Test {
 protected:
  void SetUp() override {
    // The helper reads every socket of its network namespace and hears of
    // every socket's end there: its own namespace holds only the movers'.
    if (!network_.enter()) GTEST_SKIP() << "no network namespace for this test: " << network_.whyNot();
    bin_ = xdg_.root() / "bin";
    fs::create_directories(bin_);
    fs::path runtime = xdg_.root() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    env_.set("XDG_RUNTIME_DIR", runtime.string());
    place(HELPER_PROGRAM, bin_ / "SentrelAgent");
    place(PACED_MOVER, bin_ / kMoverName);
    std::ofstream(xdg_.applications() / "com.kelvane.helper.desktop")
        << "[Desktop Entry]\nType=Application\nName=Sentrel Agent\nExec=\"" << (bin_ / "SentrelAgent").string()
        << "\"\nX-Kelvane-Version=1.0\n";
    Ostravo::Settings::resetCache();
    Ostravo::Settings::interval.set(0.5);
    Ostravo::Settings::wasStarted.set(true);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener_, 8), 0);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  void TearDown() override {
    page_.reset();
    if (app_) app_->applicationWillTerminate();
    app_.reset();
    testing_support::eventually([] { return !Hostara::Apps::terminate(SentrelAgent::bundleIdentifier); },
                                std::chrono::seconds(10),
                                [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    if (listener_ >= 0) ::close(listener_);
    Ostravo::Settings::resetCache();
  }

  // The application with the program's own helper services.
  Ostravo::AppDelegate& app() {
    if (app_) return *app_;
    Ostravo::AppDelegate::Dependencies parts;
    parts.controller.network =
        std::make_shared<Sondex::NetworkController>(std::make_shared<testing_support::ScriptedNetworkSource>());
    parts.controller.processor = std::make_shared<Sondex::ProcessorController>();
    parts.controller.connections = std::make_shared<testing_support::FakeConnectionsController>();
    parts.controller.database = std::make_shared<Ostravo::Database>(xdg_.root() / "Persistence.sqlite");
    parts.controller.autoStart = std::make_shared<testing_support::RecordingAutoStart>(record_);
    parts.controller.addressLookup = [](Sondex::Ip::Completion) {};
    parts.services.mainWindow = std::make_shared<testing_support::RecordingMainWindow>(record_);
    parts.services.overlay = std::make_shared<testing_support::RecordingOverlay>(record_);
    parts.services.firstStart = std::make_shared<testing_support::RecordingFirstStart>(record_);
    parts.services.about = std::make_shared<testing_support::RecordingAbout>(record_);
    parts.terminate = [] {};
    app_ = std::make_unique<Ostravo::AppDelegate>(std::move(parts));
    app_->applicationDidFinishLaunching();
    return *app_;
  }
  Ostravo::IHelperBridge& bridge() { return app().controller()->helper(); }

  // The processes page, shown.
  Ostravo::ProcessesViewController& page() {
    if (!page_) {
      page_ = std::make_unique<Ostravo::ProcessesViewController>();
      page_->setController(app().controller());
      page_->view();
      page_->viewWillAppear();
      page_->viewDidAppear();
    }
    return *page_;
  }

  // The status menu's helper entry.
  std::string helperEntry() {
    app().menuWillOpen();
    for (const auto& e : app().menu()->items()) {
      if (e->title().find("Sensor Helper") != std::string::npos) return e->title();
    }
    return "";
  }
  void performHelperEntry() {
    app().menuWillOpen();
    for (const auto& e : app().menu()->items()) {
      if (e->title().find("Sensor Helper") != std::string::npos) return e->perform();
    }
  }

  const Ostravo::NetworkTrafficItem* item() {
    auto found = bridge().trafficItems().find(kMoverName);
    return found == bridge().trafficItems().end() ? nullptr : found->second.get();
  }
  // The page's row of the process, if listed.
  Sondex::SDProcessRef row(std::uint64_t pid) {
    for (const auto& p : page().model().processes()) {
      if (static_cast<std::uint64_t>(p->pid) == pid) return p;
    }
    return nullptr;
  }

  // A connected mover that the bridge has seen (its baseline is set).
  std::unique_ptr<Mover> connectedMover(std::size_t sent, std::size_t received) {
    auto mover = std::make_unique<Mover>();
    mover->process = std::make_unique<Subprocess>(
        (bin_ / kMoverName).string(),
        std::vector<std::string>{std::to_string(port_), std::to_string(sent), std::to_string(received)});
    mover->connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    EXPECT_GE(mover->connection, 0);
    EXPECT_EQ(mover->process->readLine(), "connected");
    const std::uint64_t pid = mover->pid();
    EXPECT_TRUE(pumpUntil([&] { return item() && item()->baselines.count(pid); }))
        << "the bridge never saw the mover " << pid;
    return mover;
  }
  // Tells the mover to move and plays the other end.
  static void move(Mover& mover, std::size_t sent, std::size_t received) {
    ASSERT_TRUE(mover.process->writeLine("go"));
    std::string buffer(65536, 'r');
    for (std::size_t left = sent; left > 0;) {
      ssize_t n = ::read(mover.connection, buffer.data(), std::min(left, buffer.size()));
      ASSERT_GT(n, 0);
      left -= static_cast<std::size_t>(n);
    }
    for (std::size_t left = received; left > 0;) {
      ssize_t n = ::write(mover.connection, buffer.data(), std::min(left, buffer.size()));
      ASSERT_GT(n, 0);
      left -= static_cast<std::size_t>(n);
    }
    EXPECT_EQ(mover.process->readLine(), "moved");
  }
  static void end(Mover& mover) {
    mover.process->closeInput();
    mover.process->wait();
  }

  testing_support::OwnNetwork network_;
  testing_support::ScopedXdgFolders xdg_;
  testing_support::ScopedEnvironment env_;
  fs::path bin_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::shared_ptr<testing_support::DesktopRecord> record_ = std::make_shared<testing_support::DesktopRecord>();
  std::unique_ptr<Ostravo::AppDelegate> app_;
  std::unique_ptr<Ostravo::ProcessesViewController> page_;
};

}  // namespace

TEST_F(HelperInTheApp, AutoStartedHelperShowsAChildsBytesInTheBridgeAndThePageUntilTerminateHelper) {
  Ostravo::Settings::autoStartServer.set(true);
  app();
  ASSERT_TRUE(pumpUntil([&] { return bridge().isHelperRunning(); })) << "AutoStartServer did not start the helper";
  EXPECT_EQ(helperEntry(), "Quit the Sensor Helper");

  page();
  auto mover = connectedMover(200'000, 3'000);
  move(*mover, 200'000, 3'000);
  ASSERT_TRUE(pumpUntil([&] { return item()->totalSent >= 200'000 && item()->totalReceived >= 3'000; }));
  EXPECT_TRUE(within(item()->totalSent, 200'000)) << item()->totalSent;
  EXPECT_TRUE(within(item()->totalReceived, 3'000)) << item()->totalReceived;
  EXPECT_EQ(item()->pid, mover->pid());

  // The page's row of the mover: the item's totals; the rates are the
  // bytes of one answer per second of the interval.
  const std::uint64_t pid = mover->pid();
  ASSERT_TRUE(pumpUntil([&] {
    auto r = row(pid);
    return r && r->traffic >= 203'000;
  })) << "the page never showed the mover's traffic";
  EXPECT_TRUE(within(row(pid)->traffic, 203'000, 2 * kHandshake)) << row(pid)->traffic;
  EXPECT_TRUE(page().helperRunning());
  EXPECT_TRUE(page().infoView->isHidden());
  EXPECT_FALSE(page().mainView->isHidden());
  EXPECT_EQ(page().model().text(*row(pid), Ostravo::ProcessTableModel::traffic),
            Baselith::DiskUtilities::sizeString(row(pid)->traffic));
  end(*mover);

  // The menu's quit entry posts "TerminateHelper": the helper ends, and the
  // menu and the page say so.
  performHelperEntry();
  ASSERT_TRUE(pumpUntil([] { return !SentrelAgent::isRunning(); }));
  EXPECT_TRUE(pumpUntil([&] { return !page().helperRunning(); }));
  EXPECT_FALSE(page().infoView->isHidden());
  EXPECT_TRUE(page().mainView->isHidden());
  EXPECT_EQ(page().model().rowCount(), 0);
  EXPECT_EQ(helperEntry(), "Start the Sensor Helper");
}

TEST_F(HelperInTheApp, TwoProcessesOfOneNameAndARestartedOneAreCountedOnce) {
  app();
  SentrelAgent::launch();
  ASSERT_TRUE(pumpUntil([&] { return bridge().isHelperRunning(); }));
  page();
  auto first = connectedMover(50'000, 1'000);
  auto second = connectedMover(120'000, 7'000);

  move(*first, 50'000, 1'000);
  ASSERT_TRUE(pumpUntil([&] { return item()->totalSent >= 50'000; }));
  EXPECT_EQ(item()->pid, first->pid());
  move(*second, 120'000, 7'000);
  ASSERT_TRUE(pumpUntil([&] { return item()->totalSent >= 170'000 && item()->totalReceived >= 8'000; }));
  // Summed, never diffed against each other.
  EXPECT_TRUE(within(item()->totalSent, 170'000, 2 * kHandshake)) << item()->totalSent;
  EXPECT_TRUE(within(item()->totalReceived, 8'000, 2 * kHandshake)) << item()->totalReceived;
  EXPECT_EQ(item()->pid, second->pid());
  // The page gives the name's figures to the followed process only.
  ASSERT_TRUE(pumpUntil([&] {
    auto r = row(second->pid());
    return r && r->traffic >= 178'000;
  }));
  ASSERT_TRUE(row(first->pid()));
  EXPECT_EQ(row(first->pid())->traffic, 0u);

  // The followed process ends; a new one of the name starts and moves.
  end(*second);
  const std::uint64_t before = item()->totalSent;
  auto restarted = connectedMover(9'000, 100);
  move(*restarted, 9'000, 100);
  ASSERT_TRUE(pumpUntil([&] { return item()->totalSent >= before + 9'000; }));
  EXPECT_TRUE(within(item()->totalSent, before + 9'000, 2 * kHandshake)) << item()->totalSent - before;
  EXPECT_EQ(item()->pid, restarted->pid());
  ASSERT_TRUE(pumpUntil([&] {
    auto r = row(restarted->pid());
    return r && r->traffic >= before + 9'000;
  })) << "the restarted process shows no traffic";
  end(*first);
  end(*restarted);
}

TEST_F(HelperInTheApp, TheHelperPagesSwitchStartsAndStopsTheHelperAndFollowsItsAnnouncements) {
  // The helper's announcements as this test hears them.
  int started = 0, stopped = 0;
  auto& center = platform::DistributedNotificationCenter::defaultCenter();
  center.addObserver(&started, Auxilo::HelperNotifications::helperStarted(), std::nullopt,
                     [&](const auto&) { ++started; });
  center.addObserver(&stopped, Auxilo::HelperNotifications::helperStopped(), std::nullopt,
                     [&](const auto&) { ++stopped; });
  Ostravo::ServerSettingsViewController settings;
  settings.view();
  settings.viewDidAppear();
  EXPECT_TRUE(settings.statusSwitch->isEnabled());
  EXPECT_FALSE(settings.statusSwitch->isChecked());

  settings.statusSwitch->click();
  ASSERT_TRUE(pumpUntil([&] { return started == 1; })) << "the switch did not start the helper";
  EXPECT_TRUE(settings.statusSwitch->isChecked());

  // The helper quits by itself: "HelperStopped" turns the switch off, even
  // while its process is still ending.
  ASSERT_TRUE(Hostara::Apps::terminate(SentrelAgent::bundleIdentifier));
  ASSERT_TRUE(pumpUntil([&] { return stopped == 1; }));
  EXPECT_FALSE(settings.statusSwitch->isChecked());

  // Once it has ended, the switch starts it again.
  ASSERT_TRUE(pumpUntil([] { return !SentrelAgent::isRunning(); }));
  settings.statusSwitch->click();
  ASSERT_TRUE(pumpUntil([&] { return started == 2; }));
  EXPECT_TRUE(settings.statusSwitch->isChecked());
  settings.statusSwitch->click();  // off: "TerminateHelper"
  ASSERT_TRUE(pumpUntil([&] { return stopped == 2; }));
  EXPECT_FALSE(settings.statusSwitch->isChecked());
  EXPECT_TRUE(pumpUntil([] { return !SentrelAgent::isRunning(); }));
  center.removeObserver(&started, std::nullopt);
  center.removeObserver(&stopped, std::nullopt);
}

TEST_F(HelperInTheApp, WithoutTheHelperInstalledTheSwitchIsDisabled) {
  fs::remove(xdg_.applications() / "com.kelvane.helper.desktop");
  Ostravo::ServerSettingsViewController settings;
  settings.view();
  settings.viewDidAppear();
  EXPECT_FALSE(settings.statusSwitch->isEnabled());
  EXPECT_FALSE(settings.statusSwitch->isChecked());
}
