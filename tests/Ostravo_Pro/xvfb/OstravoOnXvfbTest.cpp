// The Ostravo program from start to quit, as a user runs it: on a virtual X
// server (Xvfb, no tray, so the row shows in the bar window), with its own
// settings, history and runtime folders, inside a network namespace whose
// default route runs over a veth pair. The test sends traffic both ways
// through the pair, reads the row's picture that the program writes
// (--screenshot), ends the program with SIGTERM and reads today's traffic
// from its SQLite history. The last picture stays in the build folder
// (ostravo-row.png).
//
// Needs Xvfb and root (for the namespaces); skips with the reason otherwise.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/Database/Database.h"
#include "platform/core/UserDefaults.h"
#include "tests/Ostravo_Pro/ChildProcess.h"
#include "tests/Ostravo_Pro/xvfb/VethPair.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::onPath;
using testing_support::VethPair;

// How many picture rows hold the colour (a hue test, so the graph's faint
// fill counts as well as its line).
int rowsWith(const QImage& image, bool (*isColour)(QColor)) {
  int rows = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (isColour(image.pixelColor(x, y))) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

bool isUploadColour(QColor c) { return c.red() > c.green() + 40 && c.red() > c.blue() + 40; }
bool isDownloadColour(QColor c) { return c.green() > c.red() + 40 && c.blue() > c.red() + 20; }

class OstravoOnXvfb : public testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (package xvfb); the program cannot be shown";
    std::string whyNot;
    pair_ = VethPair::create(&whyNot);
    if (!pair_) GTEST_SKIP() << "no network namespaces for this test: " << whyNot;

    server_ = std::make_unique<testing_support::VirtualDisplay>("800x200");
    if (server_->display().empty()) GTEST_SKIP() << server_->whyNot();
    display_ = server_->display();

    for (const char* sub : {"config/Ostravo", "data", "runtime"}) fs::create_directories(folder_.path() / sub);
    fs::permissions(folder_.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }

  // The layout the program will read: the rates as text, then as graphs.
  void storeLayout(const std::string& layout) {
    platform::ScopedDefaultsRoot root(folder_.path() / "config" / "Ostravo");
    platform::UserDefaults::standard()->set(Ostravo::Settings::menuBarString.key, layout);
    platform::UserDefaults::standard()->set(Ostravo::Settings::wasStarted.key, true);
  }

  std::unique_ptr<ChildProcess> startProgram(const std::string& screenshot) {
    auto path = folder_.path();
    return std::make_unique<ChildProcess>(
        "ip",
        std::vector<std::string>{"netns", "exec", pair_->nearSide().name(), OSTRAVO_PROGRAM, "--screenshot", screenshot,
                                 "--screenshot-interval", "1"},
        std::vector<std::string>{"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb",
                                 "DBUS_SESSION_BUS_ADDRESS=disabled:", "XDG_CONFIG_HOME=" + (path / "config").string(),
                                 "XDG_DATA_HOME=" + (path / "data").string(),
                                 "XDG_RUNTIME_DIR=" + (path / "runtime").string(), "TZ=UTC"},
        true);
  }

  // Reads the program's output until it has logged `wanted` pictures with
  // both rates above zero ("Widget row written to FILE (upload X, download
  // Y)", once a second), or 40 seconds have passed. With `live` false, any
  // picture counts: the program has refreshed, so its count has begun.
  bool waitForLiveShots(ChildProcess& program, int wanted, std::vector<std::string>& output, bool live = true) {
    const std::regex written(R"(Widget row written to .* \(upload (.+), download (.+)\))");
    int liveShots = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (liveShots < wanted && std::chrono::steady_clock::now() < deadline) {
      auto line = program.readLine(std::chrono::seconds(5));
      if (!line) continue;
      output.push_back(*line);
      std::smatch match;
      if (std::regex_search(*line, match, written) && (!live || (match[1] != "0 B/s" && match[2] != "0 B/s"))) {
        ++liveShots;
      }
    }
    return liveShots == wanted;
  }

  testing_support::TempFolder folder_;
  std::unique_ptr<VethPair> pair_;
  std::unique_ptr<testing_support::VirtualDisplay> server_;
  std::string display_;
};

TEST_F(OstravoOnXvfb, ShowsLiveRatesAndKeepsTodaysTrafficAfterSIGTERM) {
  storeLayout("1,N_S_UL,N_S_DL;1,N_G_UL,N_G_DL");
  const std::string shot = std::string(ARTIFACT_DIR) + "/ostravo-row.png";
  fs::remove(shot);
  auto program = startProgram(shot);
  ASSERT_GT(program->pid(), 0);
  std::vector<std::string> output;
  // The traffic begins once the program counts (a loaded machine can delay
  // its first refresh by seconds), so that it sees most of it.
  ASSERT_TRUE(waitForLiveShots(*program, 1, output, false)) << "the program showed no row";
  pair_->startTraffic();

  ASSERT_TRUE(waitForLiveShots(*program, 4, output)) << "the program did not show live rates; its output:\n"
                                                     << testing::PrintToString(output);
  EXPECT_TRUE(std::any_of(output.begin(), output.end(),
                          [](const std::string& l) { return l.find("bar window") != std::string::npos; }));

  // The picture: the rates' graphs rise well above their base lines (a flat
  // graph at no traffic is a line or two of pixels).
  QImage row(QString::fromStdString(shot));
  ASSERT_FALSE(row.isNull());
  EXPECT_GE(row.width(), (74 + 74) * 4);
  EXPECT_GE(rowsWith(row, isUploadColour), 5 * 4) << "upload graph in " << shot;
  EXPECT_GE(rowsWith(row, isDownloadColour), 5 * 4) << "download graph in " << shot;

  pair_->stopTraffic();
  program->signal(SIGTERM);
  auto status = program->waitFor(std::chrono::seconds(15));
  ASSERT_TRUE(status) << "the program did not end after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;

  // Today's traffic of the namespace's interface is in the history file.
  fs::path file = folder_.path() / "data" / "Ostravo" / "Persistence.sqlite";
  ASSERT_TRUE(fs::exists(file));
  ::setenv("TZ", "UTC", 1);
  Ostravo::Database history(file);
  auto today = Ostravo::CalendarDay::today();
  ASSERT_TRUE(today);
  auto totals = history.cache().dayTotal("ostn", today->day, today->month, today->year);
  // Counted from the program's first refresh on: most of what was sent.
  EXPECT_GT(totals.download, pair_->sentDown() / 2);
  EXPECT_LE(totals.download, pair_->sentDown() * 2);
  EXPECT_GT(totals.upload, pair_->sentUp() / 2);
  EXPECT_LE(totals.upload, pair_->sentUp() * 2);
}

// Qt ends the program with exit() when its X server goes away; the traffic
// counted until then is saved all the same.
TEST_F(OstravoOnXvfb, KeepsTodaysTrafficWhenTheDisplayGoesAway) {
  storeLayout("1,N_S_UL,N_S_DL");
  const std::string shot = std::string(ARTIFACT_DIR) + "/ostravo-row-display-lost.png";
  auto program = startProgram(shot);
  ASSERT_GT(program->pid(), 0);
  std::vector<std::string> output;
  // The traffic begins once the program counts (a loaded machine can delay
  // its first refresh by seconds), so that it sees most of it.
  ASSERT_TRUE(waitForLiveShots(*program, 1, output, false)) << "the program showed no row";
  pair_->startTraffic();
  ASSERT_TRUE(waitForLiveShots(*program, 3, output)) << "the program did not show live rates";
  pair_->stopTraffic();

  server_->signal(SIGKILL);
  auto status = program->waitFor(std::chrono::seconds(15));
  ASSERT_TRUE(status) << "the program did not end when its display went away";
  EXPECT_TRUE(WIFEXITED(*status)) << "the program did not exit cleanly: status " << *status;

  fs::path file = folder_.path() / "data" / "Ostravo" / "Persistence.sqlite";
  ASSERT_TRUE(fs::exists(file));
  ::setenv("TZ", "UTC", 1);
  Ostravo::Database history(file);
  auto today = Ostravo::CalendarDay::today();
  ASSERT_TRUE(today);
  auto totals = history.cache().dayTotal("ostn", today->day, today->month, today->year);
  EXPECT_GT(totals.download, pair_->sentDown() / 2);
  EXPECT_GT(totals.upload, pair_->sentUp() / 2);
}

}  // namespace

// The command line is checked before anything needs a display: an unknown
// option ends with 2 and says which; Qt's own options pass on to the display
// check (1 without a display).
TEST(OstravoCommandLine, UnknownOptionsAreReportedWithoutADisplay) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string says;
  };
  const Case cases[] = {
      {{"--frobnicate"}, 2, "Ostravo: unknown option --frobnicate"},
      {{"stray"}, 2, "Ostravo: unknown option stray"},
      {{"--bar-window", "-x"}, 2, "Ostravo: unknown option -x"},
      {{"--screenshot"}, 2, "Ostravo: --screenshot needs a file name"},
      {{"--describe-windows"}, 2, "Ostravo: --describe-windows needs a file name"},
      {{"-style", "fusion"}, 1, "Ostravo: there is no display"},
      {{"-reverse", "--bar-window"}, 1, "Ostravo: there is no display"},
      {{"--help"}, 0, "Usage: Ostravo [options]"},
  };
  for (const Case& c : cases) {
    testing_support::ChildProcess program(OSTRAVO_PROGRAM, c.arguments,
                                          {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}, true);
    auto first = program.readLine(std::chrono::seconds(20));
    int status = program.wait();
    ASSERT_TRUE(WIFEXITED(status)) << c.arguments[0];
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.arguments[0];
    ASSERT_TRUE(first.has_value()) << c.arguments[0];
    EXPECT_TRUE(first->starts_with(c.says)) << c.arguments[0] << ": " << *first;
  }
}
