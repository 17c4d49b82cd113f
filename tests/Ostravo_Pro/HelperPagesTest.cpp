// The pages that show the helper program's figures, on a controller with a
// helper bridge off the bus (its answers folded by the test) and listed
// processes: the processes page (join, rates, sorting, notice), the
// overview's top-application tiles, the helper settings page with a
// recording helper, and the main window's update check against a loopback
// version file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Auxilo/Agent/SentrelAgent.h"
#include "Auxilo/Shared/Records.h"
#include "Baselith/Foundation/DiskUtilities.h"
#include "Baselith/Foundation/Notifications.h"
#include "Hostara/Alerts/Alert.h"
#include "Ostravo_Pro/Windows/MainWindow.h"
#include "Ostravo_Pro/Windows/MainWindowPages.h"
#include "Ostravo_Pro/Windows/OverviewViewController.h"
#include "Ostravo_Pro/Windows/ProcessesViewController.h"
#include "Ostravo_Pro/Windows/ServerSettingsViewController.h"
#include "platform/core/UserDefaults.h"
#include "platform/qt/DistributedNotificationCenter.h"
#include "platform/ui/Appearance.h"
#include "tests/Ostravo_Pro/AppFixture.h"
#include "tests/Ostravo_Pro/ListedProcesses.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

namespace fs = std::filesystem;
using Auxilo::ProcessTrafficInfo;
using Baselith::DiskUtilities;
using Ostravo::ProcessesViewController;
using Ostravo::ProcessTableModel;

class HelperPagesTest : public testing_support::AppFixture {
 protected:
  HelperPagesTest() {
    testing_support::qtApplication();
    auto parts = controllerDependencies();
    parts.processor = listed_;
    controller_ = Ostravo::Controller::make(std::move(parts));
  }
  Ostravo::HelperBridge& bridge() { return dynamic_cast<Ostravo::HelperBridge&>(controller_->helper()); }
  // Two answers: the first the baseline, the second the counters.
  void answers(const std::vector<ProcessTrafficInfo>& first, const std::vector<ProcessTrafficInfo>& second) {
    bridge().fold(first);
    bridge().fold(second);
  }
  // The page's rows as "name sent received traffic".
  static std::vector<std::string> rows(const ProcessesViewController& page) {
    std::vector<std::string> out;
    for (const auto& p : page.model().processes())
      out.push_back(p->name + " " + std::to_string(p->sent) + " " + std::to_string(p->received) + " " +
                    std::to_string(p->traffic));
    return out;
  }
  static std::vector<std::string> names(const ProcessesViewController& page) {
    std::vector<std::string> out;
    for (const auto& p : page.model().processes()) out.push_back(p->name);
    return out;
  }

  std::shared_ptr<testing_support::ListedProcesses> listed_ = std::make_shared<testing_support::ListedProcesses>();
};

}  // namespace

TEST_F(HelperPagesTest, WithoutTheHelperTheProcessesPageShowsItsNoticeAndFromTheNextTickOnTheTable) {
  listed_->add(10, "curl");
  EXPECT_EQ(listed_->requests.held(), 0u);
  auto page = appear<ProcessesViewController>();
  // Processes are sampled for the page while it is shown.
  EXPECT_EQ(listed_->requests.held(), 1u);
  run(1, 0, 0);
  EXPECT_FALSE(page->helperRunning());
  EXPECT_FALSE(page->infoView->isHidden());
  EXPECT_TRUE(page->mainView->isHidden());
  EXPECT_EQ(page->model().rowCount(), 0);

  record_->helperRunning = true;
  run(1, 0, 0);
  EXPECT_TRUE(page->helperRunning());
  EXPECT_TRUE(page->infoView->isHidden());
  EXPECT_FALSE(page->mainView->isHidden());
  EXPECT_EQ(page->model().rowCount(), 1);

  // The notice's button asks for the settings window.
  int asked = 0;
  Baselith::Notifications::addObserver(
      &asked, [&](const auto&) { ++asked; }, Ostravo::MainWindowNotifications::didClickPreferences);
  page->settingsClicked();
  Baselith::Notifications::removeObserver(&asked, Ostravo::MainWindowNotifications::didClickPreferences);
  EXPECT_EQ(asked, 1);
  page->viewWillDisappear();
  page->viewDidDisappear();
  EXPECT_EQ(listed_->requests.held(), 0u);
  EXPECT_FALSE(page->isObserving());
}

TEST_F(HelperPagesTest, EachItemGivesItsFiguresToTheProcessOfItsPidAndName) {
  record_->helperRunning = true;
  listed_->add(10, "app");   // followed by the item "app"
  listed_->add(11, "app");   // the other process of the name
  listed_->add(12, "new");   // pid 12 was "old" when the helper saw it
  listed_->add(13, "idle");  // no traffic
  answers(
      {{10, "app", 0, 0}, {11, "app", 0, 0}, {12, "old", 0, 0}, {std::uint64_t(1) << 40, "huge", 0, 0}},
      {{10, "app", 4096, 1024}, {11, "app", 10, 10}, {12, "old", 500, 500}, {std::uint64_t(1) << 40, "huge", 9, 9}});
  auto page = appear<ProcessesViewController>();
  Ostravo::Settings::interval.set(2.0);
  page->reloadProcesses();
  // Sorted by sent, largest first; rows without a match show nothing.
  EXPECT_EQ(rows(*page), (std::vector<std::string>{"app 4106 1034 5140", "app 0 0 0", "new 0 0 0", "idle 0 0 0"}));

  // Rates per second over the interval, always in bytes; totals as sizes.
  const auto& model = page->model();
  const auto& top = *model.processes()[0];
  EXPECT_EQ(model.text(top, ProcessTableModel::upload), DiskUtilities::speedString(2053, false));
  EXPECT_EQ(model.text(top, ProcessTableModel::download), DiskUtilities::speedString(517, false));
  EXPECT_EQ(model.text(top, ProcessTableModel::traffic), DiskUtilities::sizeString(5140));
  const auto& idle = *model.processes()[3];
  EXPECT_EQ(model.text(idle, ProcessTableModel::upload), DiskUtilities::speedString(0, false));
  EXPECT_EQ(model.text(idle, ProcessTableModel::traffic), DiskUtilities::sizeString(0));
  EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString().toStdString(), "app");
  // No row can be selected.
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);
  EXPECT_EQ(page->tableView->selectionMode(), QAbstractItemView::NoSelection);
}

TEST_F(HelperPagesTest, HeaderClicksSortByTheColumnAscendingThenDescendingAndShowTheDirection) {
  record_->helperRunning = true;
  listed_->add(1, "beta");
  listed_->add(2, "Zulu");
  listed_->add(3, "alpha");
  listed_->add(4, "gamma");
  answers({{1, "beta", 0, 0}, {2, "Zulu", 0, 0}, {3, "alpha", 0, 0}, {4, "gamma", 0, 0}},
          {{1, "beta", 300, 5}, {2, "Zulu", 100, 50}, {3, "alpha", 300, 1}, {4, "gamma", 0, 0}});
  auto page = appear<ProcessesViewController>();
  page->reloadProcesses();
  QHeaderView* header = page->tableView->horizontalHeader();
  EXPECT_FALSE(header->isSortIndicatorShown()) << "no indicator before the first click";
  // Equal keys keep the listed order (beta before alpha).
  EXPECT_EQ(names(*page), (std::vector<std::string>{"beta", "alpha", "Zulu", "gamma"}));

  struct Click {
    int column;
    bool ascending;
    std::vector<std::string> order;
  };
  const std::vector<Click> clicks = {
      // Code-point order: upper case first.
      {ProcessesViewController::sortIndexName, true, {"Zulu", "alpha", "beta", "gamma"}},
      {ProcessesViewController::sortIndexName, false, {"gamma", "beta", "alpha", "Zulu"}},
      {ProcessesViewController::sortIndexDownload, true, {"gamma", "alpha", "beta", "Zulu"}},
      {ProcessesViewController::sortIndexDownload, false, {"Zulu", "beta", "alpha", "gamma"}},
      // The current column reverses; a new one starts ascending.
      {ProcessesViewController::sortIndexUpload, true, {"gamma", "Zulu", "beta", "alpha"}},
      {ProcessesViewController::sortIndexTraffic, true, {"gamma", "Zulu", "alpha", "beta"}},
      {ProcessesViewController::sortIndexTraffic, false, {"beta", "alpha", "Zulu", "gamma"}},
  };
  for (const auto& c : clicks) {
    emit header->sectionClicked(c.column);
    EXPECT_EQ(page->currentSortIndex(), c.column);
    EXPECT_EQ(page->currentlyAscending(), c.ascending);
    EXPECT_EQ(names(*page), c.order) << "column " << c.column;
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), c.column);
    EXPECT_EQ(header->sortIndicatorOrder(), c.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
  // The order stays through the next tick.
  page->reloadProcesses();
  EXPECT_EQ(names(*page), clicks.back().order);
}

TEST_F(HelperPagesTest, TheOverviewShowsTheTopApplicationsWhileTheHelperRuns) {
  auto page = appear<Ostravo::OverviewViewController>();
  EXPECT_TRUE(page->tileUpload->isHiddenView());
  EXPECT_TRUE(page->tileDownload->isHiddenView());

  record_->helperRunning = true;
  run(1, 0, 0);
  // No items: names emptied, the rest kept.
  EXPECT_FALSE(page->tileUpload->isHiddenView());
  EXPECT_EQ(page->topUploadName->stringValue(), "");
  const std::string rateBefore = page->topUpload->stringValue();

  answers({{10, "uploader", 0, 0}, {11, "downloader", 0, 0}},
          {{10, "uploader", 8192, 10}, {11, "downloader", 20, 4096}});
  Ostravo::Settings::interval.set(2.0);
  page->updateTopApps();
  EXPECT_EQ(page->topUploadName->stringValue(), "uploader");
  EXPECT_EQ(page->topUpload->stringValue(), DiskUtilities::speedString(4096, false));
  EXPECT_EQ(page->topDownloadName->stringValue(), "downloader");
  EXPECT_EQ(page->topDownload->stringValue(), DiskUtilities::speedString(2048, false));
  EXPECT_NE(page->topUpload->stringValue(), rateBefore);

  // Per-process traffic switched off: hidden, still refreshed.
  Ostravo::Settings::disableProcesses.set(true);
  EXPECT_TRUE(page->tileUpload->isHiddenView());
  EXPECT_EQ(page->topUploadName->stringValue(), "uploader");
  Ostravo::Settings::disableProcesses.set(false);
  EXPECT_FALSE(page->tileDownload->isHiddenView());

  // The presence is asked again once an interval (2 s) has passed.
  record_->helperRunning = false;
  run(1, 0, 0);
  EXPECT_FALSE(page->tileUpload->isHiddenView());
  run(1, 0, 0);
  EXPECT_TRUE(page->tileUpload->isHiddenView());
  EXPECT_EQ(page->topUploadName->stringValue(), "uploader") << "texts are left as they are";
  page->viewDidDisappear();
}

namespace {

// A helper that records what the settings page asks of it.
struct RecordedHelper {
  bool installed = true;
  bool running = false;
  std::vector<std::string> calls;
  Ostravo::ServerSettingsViewController::HelperControl control() {
    return {[this] { return installed; },
            [this] { return running; },
            [this] { calls.push_back("launch"); },
            [this] { calls.push_back("terminate"); },
            [this] { calls.push_back("download page"); },
            [] {
              return std::vector<std::filesystem::path>{"/opt/o/share/applications", "/usr/share/applications"};
            }};
  }
};

}  // namespace

TEST_F(HelperPagesTest, TheHelperPageShowsTheHelperAndTheSettingsAndItsSwitchStartsAndStopsIt) {
  RecordedHelper helper;
  struct Case {
    bool installed, running;
  };
  for (Case c : {Case{true, false}, Case{true, true}, Case{false, false}}) {
    helper.installed = c.installed;
    helper.running = c.running;
    Ostravo::ServerSettingsViewController page(helper.control());
    page.view();
    page.viewDidAppear();
    EXPECT_EQ(page.statusSwitch->isEnabled(), c.installed);
    EXPECT_EQ(page.statusSwitch->isChecked(), c.running);
    // Not found: the page says where it was looked for.
    EXPECT_EQ(page.notFound->isHidden(), c.installed);
    if (!c.installed) {
      EXPECT_EQ(page.notFound->text().toStdString(),
                "The sensor helper was not found, so it cannot be started. Ostravo looked for its entry "
                "com.kelvane.helper.desktop in: /opt/o/share/applications, /usr/share/applications.");
    }
  }

  helper.installed = true;
  helper.running = false;
  Ostravo::ServerSettingsViewController page(helper.control());
  page.view();
  page.viewDidAppear();
  page.statusSwitch->click();
  EXPECT_EQ(helper.calls, (std::vector<std::string>{"launch"}));
  // Not awaited: the switch shows the state of the moment.
  EXPECT_FALSE(page.statusSwitch->isChecked());
  helper.running = true;
  page.refresh();  // as "HelperStarted" does
  EXPECT_TRUE(page.statusSwitch->isChecked());
  page.statusSwitch->click();
  helper.running = false;
  page.stateSwitchChange(false);  // off, whether or not it runs
  EXPECT_EQ(helper.calls, (std::vector<std::string>{"launch", "terminate", "terminate"}));
}

TEST_F(HelperPagesTest, TheHelperPagesCheckBoxesStoreTheirOwnState) {
  RecordedHelper helper;
  Ostravo::ServerSettingsViewController page(helper.control());
  page.view();
  page.viewDidAppear();
  EXPECT_FALSE(page.autoStart->isChecked());
  page.autoStart->click();
  EXPECT_TRUE(Ostravo::Settings::autoStartServer());
  page.autoStart->click();
  EXPECT_FALSE(Ostravo::Settings::autoStartServer()) << "two clicks leave it as it was";

  // Changed elsewhere while the page shows the old value: a click stores
  // what the box now shows, so box and setting agree.
  Ostravo::Settings::autoQuitServer.set(true);
  EXPECT_FALSE(page.autoQuit->isChecked());
  page.autoQuit->click();
  EXPECT_TRUE(page.autoQuit->isChecked());
  EXPECT_TRUE(Ostravo::Settings::autoQuitServer());
  Ostravo::Settings::resetCache();
  EXPECT_TRUE(Ostravo::Settings::autoQuitServer()) << "stored, not only kept";
}

// The help alert explains the helper; it offers the download page (its
// default button) only while the helper is missing, and an installed
// helper's alert only closes. It is dark in a dark appearance, as the
// windows are.
TEST_F(HelperPagesTest, TheHelpAlertOffersTheDownloadOnlyWhileTheHelperIsMissing) {
  struct Case {
    bool installed;
    const char* button;  // the one the test clicks
    std::vector<std::string> titles;
    bool opensPage;
  } cases[] = {
      {true, "alertButton0", {"Close"}, false},
      {false, "alertButton1", {"Download", "Close"}, false},
      {false, "alertButton0", {"Download", "Close"}, true},
  };
  platform::setApplicationAppearance(platform::AppearanceName::dark);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.installed ? "installed, " : "missing, ") + c.button);
    RecordedHelper helper;
    helper.installed = c.installed;
    Ostravo::ServerSettingsViewController page(helper.control());
    page.view();
    std::vector<std::string> titles;
    std::string defaultButton;
    bool dark = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_TRUE(box);
      EXPECT_EQ(box->text().toStdString(), "The sensor helper");
      for (int n = 0; auto* b = Hostara::Alert::currentButton(n); ++n) titles.push_back(b->text().toStdString());
      if (box->defaultButton()) defaultButton = box->defaultButton()->text().toStdString();
      dark = box->palette().color(QPalette::Window).lightness() < 128;
      box->findChild<QAbstractButton*>(c.button)->click();
    });
    page.helpClicked();
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(defaultButton, c.titles.front());
    EXPECT_TRUE(dark) << "the alert is light in a dark appearance";
    EXPECT_EQ(helper.calls, c.opensPage ? std::vector<std::string>{"download page"} : std::vector<std::string>{});
  }
  platform::setApplicationAppearance("");
}

TEST_F(HelperPagesTest, TheHelperPageStopsListeningToTheBusWhenItGoes) {
  auto& center = platform::DistributedNotificationCenter::defaultCenter();
  const std::size_t before = center.observerCount();
  {
    RecordedHelper helper;
    Ostravo::ServerSettingsViewController page(helper.control());
    page.view();
    EXPECT_EQ(center.observerCount(), before + 2);
  }
  EXPECT_EQ(center.observerCount(), before);
}

TEST_F(HelperPagesTest, TheHelperPageIsTheSettingsWindowsHelperSettingsScene) {
  platform::Storyboard::clear();
  Ostravo::MainWindowPages::registerScenes();
  auto made = platform::Storyboard::instantiateInitialController("HelperSettings");
  EXPECT_TRUE(dynamic_cast<Ostravo::ServerSettingsViewController*>(made.get()));
  auto processes = platform::Storyboard::instantiateInitialController("Processes");
  EXPECT_TRUE(dynamic_cast<ProcessesViewController*>(processes.get()));
  // Other tests register their own scenes under these names.
  platform::Storyboard::clear();
}

namespace {

class HelperUpdateCheck : public HelperPagesTest {
 protected:
  void install(const std::string& version) {
    fs::path program = xdg_.root() / "bin" / "SentrelAgent";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    std::ofstream(xdg_.applications() / "com.kelvane.helper.desktop")
        << "[Desktop Entry]\nType=Application\nName=Sentrel Agent\nExec=\"" << program.string()
        << "\"\nX-Kelvane-Version=" << version << "\n";
  }
  // A window made now; what its check showed once the answer was in.
  std::optional<std::string> sheetAfterCheck(const testing_support::LoopbackHttpServer& server) {
    platform::UserDefaults::standard()->set(Auxilo::SentrelAgent::versionFileKey, server.url("/files/helper.json"));
    Ostravo::WindowController window;
    time_.advance(Ostravo::WindowController::helperCheckDelay);
    // The answer comes on the web worker's thread, then on the loop.
    if (server.waitForRequests(1, 5)) {
      for (int i = 0; i < 200 && !Hostara::Alert::current(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        time_.loop().runPending();
      }
    }
    QMessageBox* sheet = Hostara::Alert::current();
    if (!sheet) return std::nullopt;
    std::string text = sheet->text().toStdString() + " | " + sheet->informativeText().toStdString();
    sheet->done(0);
    return text;
  }

  testing_support::ScopedXdgFolders xdg_;
};

testing_support::HttpReply json(const std::string& body, int status = 200) {
  return testing_support::HttpReply{status, {{"Content-Type", "application/json"}}, body};
}

}  // namespace

TEST_F(HelperUpdateCheck, ANewerPublishedVersionPutsASheetOnTheWindowAndAFailedCheckNothing) {
  install("1.0");
  {
    testing_support::LoopbackHttpServer server([](const auto&) { return json(R"({"version": "1.2"})"); });
    auto sheet = sheetAfterCheck(server);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(*sheet,
              "An update of the sensor helper is available | Version 1.2 of the sensor helper has been "
              "published. Open its download page?");
  }
  for (auto reply : {json(R"({"version": "9.0"})", 404), json(R"({"version": "1.0"})")}) {
    testing_support::LoopbackHttpServer server([reply](const auto&) { return reply; });
    EXPECT_FALSE(sheetAfterCheck(server)) << reply.status;
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

TEST_F(HelperUpdateCheck, WithoutTheHelperInstalledNoCheckIsMade) {
  testing_support::LoopbackHttpServer server([](const auto&) { return json(R"({"version": "9.0"})"); });
  EXPECT_FALSE(sheetAfterCheck(server));
  EXPECT_TRUE(server.requests().empty());
}
