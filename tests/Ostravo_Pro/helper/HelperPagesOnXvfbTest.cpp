// The helper pages on a virtual X server (Xvfb), with the real helper
// program on a private session bus (the probe runs inside dbus-run-session)
// installed in a temporary XDG tree, driven by pointer clicks (xdotool):
// - the processes page of the main window with real rows, three of them
//   movers of known bytes, sorted by each column through header clicks
//   (pictures processes-<column>-<direction>.png stay in the build folder),
//   and every text of it readable in the dark appearance;
// - the helper settings page, whose switch starts and stops the helper
//   (helper-settings-on.png, helper-settings-off.png).

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/Subprocess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextContrast.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Subprocess;

// Each test starts the probe as a child process and talks with it in lines: the probe prints where
// on the screen to click, the test clicks there with xdotool, and the probe prints what the page
// then shows. SetUp prepares the folders, the programs and env_, which probe and click share so
// that the pointer and the page are on the same display. Replies are matched to commands by their
// order alone, so each one has to be read before the next command is written. Closing the probe's
// input ends it, and its exit status is the last check.
class HelperPagesOnXvfb : public testing::Test {
 protected:
  void SetUp() override {
    if (display_.display().empty()) GTEST_SKIP() << display_.whyNot() << "; the pages cannot be shown";
    // Without a display the test is skipped, but a missing tool fails it.
    ASSERT_TRUE(testing_support::onPath("xdotool")) << "xdotool is not installed (scripts/packages/hosting.list)";
    ASSERT_TRUE(testing_support::onPath("dbus-run-session")) << "dbus-run-session is not installed";
    const fs::path root = folder_.path();
    bin_ = root / "bin";
    for (const fs::path& p : {bin_, root / "config", root / "data" / "applications", root / "share", root / "runtime"})
      fs::create_directories(p);
    // The XDG base directory rules ask for a runtime folder that only its owner can enter; replace
    // drops whatever the umask left to others.
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::copy_file(HELPER_PROGRAM, bin_ / "SentrelAgent");
    fs::copy_file(PACED_MOVER, bin_ / "paced-mover");
    // The probe starts each mover from the folder of the program it is given and looks up its
    // traffic by name, so one program needs three differently named copies there.
    for (const char* name : {"mover-a", "mover-b", "mover-c"}) fs::copy_file(PACED_MOVER, bin_ / name);
    std::ofstream(root / "data" / "applications" / "com.kelvane.helper.desktop")
        << "[Desktop Entry]\nType=Application\nName=Sentrel Agent\nExec=\"" << (bin_ / "SentrelAgent").string()
        << "\"\nX-Kelvane-Version=1.0\n";
    // XDG_DATA_DIRS names an empty folder, which keeps desktop entries installed on the machine
    // out of the test.
    env_ = {"DISPLAY=" + display_.display(),
            "QT_QPA_PLATFORM=xcb",
            "XDG_CONFIG_HOME=" + (root / "config").string(),
            "XDG_DATA_HOME=" + (root / "data").string(),
            "XDG_DATA_DIRS=" + (root / "share").string(),
            "XDG_RUNTIME_DIR=" + (root / "runtime").string()};
  }

  std::unique_ptr<Subprocess> probe(std::vector<std::string> args) {
    // "--" ends the options of dbus-run-session. {"settings"} becomes: --, the probe, the artifact
    // folder, settings; the probe expects the folder before the mode.
    args.insert(args.begin(), {"--", HELPER_PAGES_PROBE, ARTIFACT_DIR});
    return std::make_unique<Subprocess>("dbus-run-session", args, env_);
  }
  void click(int x, int y) {
    // Moving and clicking are one xdotool run, and waiting for it means the click has been sent
    // before the test writes its next command.
    Subprocess c("xdotool", {"mousemove", std::to_string(x), std::to_string(y), "click", "1"}, env_);
    EXPECT_EQ(c.wait(), 0);
  }

  testing_support::VirtualDisplay display_{"1024x768"};
  testing_support::TempFolder folder_;
  fs::path bin_;
  std::vector<std::string> env_;
};

struct State {
  int index = -1;
  int ascending = -1;
  std::string order;
};

std::optional<State> parse(const std::optional<std::string>& line) {
  // The whole line has to match, so an "error ..." line or an index of -1 gives no state. "state
  // index=1 ascending=0 order=mover-a,mover-b" gives 1, 0 and "mover-a,mover-b"; an empty order is
  // accepted.
  static const std::regex pattern(R"(^state index=(\d) ascending=(\d) order=(.*)$)");
  std::smatch m;
  if (!line || !std::regex_match(*line, m, pattern)) return std::nullopt;
  return State{std::stoi(m[1]), std::stoi(m[2]), m[3]};
}

}  // namespace

TEST_F(HelperPagesOnXvfb, HeaderClicksSortTheProcessesByEachColumnBothWays) {
  // Sent a > b > c; received b > c > a; total a > b > c.
  auto p = probe({"processes", (bin_ / "paced-mover").string(), "mover-a:300000:10000", "mover-b:100000:200000",
                  "mover-c:50000:50000"});
  // This line comes only after the helper runs, the movers are connected and one refresh showed
  // them all sending, hence the longer limit.
  auto ready = p->readLine(std::chrono::seconds(90));
  ASSERT_TRUE(ready && ready->rfind("ready ", 0) == 0) << (ready ? *ready : "no answer from the probe");
  int x[4], y[4];
  // Four x and y pairs; with fewer than eight numbers read, some coordinates would stay unset.
  ASSERT_EQ(std::sscanf(ready->c_str(), "ready %d %d %d %d %d %d %d %d", &x[0], &y[0], &x[1], &y[1], &x[2], &y[2],
                        &x[3], &y[3]),
            8);
  auto report = [&](const std::string& name) {
    EXPECT_TRUE(p->writeLine("report " + name));
    return parse(p->readLine(std::chrono::seconds(20)));
  };
  auto start = report("processes-start");
  ASSERT_TRUE(start);
  EXPECT_EQ(start->index, 1);
  EXPECT_EQ(start->ascending, 0);
  EXPECT_EQ(start->order, "mover-a,mover-b,mover-c") << "sent, largest first";

  struct Column {
    const char* name;
    const char* ascending;
    const char* descending;
  };
  // The totals are 310000, 300000 and 100000, so sent and traffic give the same orders and only
  // the index tells these two columns apart.
  const Column columns[4] = {{"name", "mover-a,mover-b,mover-c", "mover-c,mover-b,mover-a"},
                             {"sent", "mover-c,mover-b,mover-a", "mover-a,mover-b,mover-c"},
                             {"received", "mover-a,mover-c,mover-b", "mover-b,mover-c,mover-a"},
                             {"traffic", "mover-c,mover-b,mover-a", "mover-a,mover-b,mover-c"}};
  for (int c = 0; c < 4; ++c) {
    // The first click on a newly chosen column is expected to sort ascending, the second to turn
    // it round. Sent, the column sorted at the start, is reached after name, so it too counts as
    // newly chosen.
    for (int ascending : {1, 0}) {
      click(x[c], y[c]);
      auto shown = report(std::string("processes-") + columns[c].name + (ascending ? "-ascending" : "-descending"));
      ASSERT_TRUE(shown) << columns[c].name;
      EXPECT_EQ(shown->index, c);
      EXPECT_EQ(shown->ascending, ascending) << columns[c].name;
      EXPECT_EQ(shown->order, ascending ? columns[c].ascending : columns[c].descending) << columns[c].name;
    }
  }

  // In the dark appearance the table's header, rows and every other text of
  // the page read at 4.5:1 against what lies behind them.
  ASSERT_TRUE(p->writeLine("dark"));
  // The probe answers after half a second of handling events, which gives the windows time to
  // repaint before the picture is taken.
  EXPECT_EQ(p->readLine(std::chrono::seconds(20)), std::optional<std::string>("dark"));
  ASSERT_TRUE(report("processes-dark"));
  const QImage picture(QString::fromStdString(std::string(ARTIFACT_DIR) + "/processes-dark.png"));
  std::ifstream in(std::string(ARTIFACT_DIR) + "/processes-dark.txt");
  std::stringstream text;
  text << in.rdbuf();
  const auto lines = testing_support::parseDescription(text.str());
  QRect window;
  int headers = 0;
  for (const auto& d : lines) {
    if (d.depth == 0) {
      // A line of depth 0 opens a window and the deeper ones after it belong to it. Other
      // top-level kinds leave an empty rectangle, so their lines are skipped below.
      window = d.kind == "platform::Window" ? d.rect : QRect();
      continue;
    }
    if (window.isEmpty() || d.fact("enabled") == "no") continue;
    auto contrast = testing_support::measureText(picture.convertToFormat(QImage::Format_RGB32), d, window);
    if (!contrast) continue;
    headers += d.kind == "header";
    EXPECT_GE(contrast->ratio, contrast->needed)
        << "\"" << contrast->text << "\" (" << d.kind << ") in " << contrast->glyphs.name().toStdString() << " on "
        << contrast->background.name().toStdString();
  }
  // Guards against a loop that measured nothing and so found no failure: all four header texts
  // must have been measured.
  EXPECT_EQ(headers, 4) << text.str();
  p->closeInput();
  EXPECT_EQ(p->waitFor(std::chrono::seconds(30)), std::optional<int>(0));
}

TEST_F(HelperPagesOnXvfb, TheSwitchOfTheHelperPageStartsAndStopsTheHelper) {
  auto p = probe({"settings"});
  auto ready = p->readLine(std::chrono::seconds(60));
  int x = 0, y = 0;
  ASSERT_TRUE(ready && std::sscanf(ready->c_str(), "ready %d %d", &x, &y) == 2) << (ready ? *ready : "no answer");
  EXPECT_EQ(p->readLine(), std::optional<std::string>("switch=0 enabled=1 running=0"));

  click(x, y);
  // The helper says it has started; the switch is on.
  std::optional<std::string> line;
  // The announcement and the probe's 100 ms poll are independent, so the switch line may come
  // before or after "announced started". This remembers one that came before; otherwise reading
  // goes on after the loop.
  bool on = false;
  while ((line = p->readLine(std::chrono::seconds(20))) && *line != "announced started") {
    on = on || *line == "switch=1 enabled=1 running=1";
  }
  ASSERT_TRUE(line) << "the helper did not start";
  while (!on && (line = p->readLine(std::chrono::seconds(20)))) on = *line == "switch=1 enabled=1 running=1";
  ASSERT_TRUE(on);
  EXPECT_TRUE(p->writeLine("report helper-settings-on"));
  // The answer can be expected as the very next line because the probe prints a state only when it
  // changes.
  EXPECT_EQ(p->readLine(), std::optional<std::string>("saved"));

  click(x, y);
  // States on the way, such as a switch already off while the helper still runs, are read and
  // dropped; a missing line ends the loop and fails the check after it.
  while ((line = p->readLine(std::chrono::seconds(20))) && *line != "switch=0 enabled=1 running=0") {
  }
  ASSERT_TRUE(line) << "the helper did not stop";
  EXPECT_TRUE(p->writeLine("report helper-settings-off"));
  EXPECT_EQ(p->readLine(), std::optional<std::string>("saved"));
  p->closeInput();
  EXPECT_EQ(p->waitFor(std::chrono::seconds(30)), std::optional<int>(0));
}
