// The programs as scripts/run.sh leaves them (the build folder's bin/ with
// its share/applications/) and as `cmake --install` leaves them, used the
// way a person uses them: on a virtual X server, on the private session bus
// of the test (dbus-run-session), with a temporary home and no desktop
// entry of ours in the desktop's folders, driven with xdotool; what the
// windows say comes from the program's --describe-windows.
//
// From the build folder: the status menu offers to start the helper; the
// helper page's switch starts the real SentrelAgent; the processes page
// lists a process that moves known bytes, and the overview's top
// application shows that process's icon, found through the desktop entry
// that runs its program although the entry is named otherwise. "Start at
// Login" writes its autostart entry; the launcher started as that entry says
// finds the running Ostravo and leaves at once; with Ostravo not running it
// starts it, hears "killme" and ends. The same launcher cases for a copy
// installed into a temporary prefix, whose desktop entries each name the
// icon installed with them. Pictures stay in the build folder
// (run-layout-*.png).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QRect>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "Hostara/Apps/Apps.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/qt/DesktopEntry.h"
#include "platform/qt/RunningApplications.h"
#include "tests/support/DescribedWindows.h"
#include "tests/support/Eventually.h"
#include "tests/support/InstalledIcons.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TrafficMoving.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::Described;
using testing_support::findLine;
using testing_support::Subprocess;

constexpr const char* kApp = "com.kelvane.Mac.Ostravo";
constexpr const char* kHelper = "com.kelvane.helper";
// The process that moves bytes, and the desktop entry (named otherwise)
// whose program it runs.
constexpr const char* kMover = "e2e-mover";
constexpr const char* kMoverEntry = "org.example.TrafficTool";

bool isWindowTitled(const Described& d, const std::string& title) {
  return d.depth == 0 && d.kind == "platform::Window" && d.fact("title") == title;
}

bool eventually(const std::function<bool()>& check) { return testing_support::eventually(check, 30s); }

// The processes of this user that run the program.
std::size_t running(const fs::path& program) {
  return platform::RunningApplications().processesRunning({program}).size();
}

class RunLayoutOnXvfb : public testing::Test {
 protected:
  void SetUp() override {
    if (display_.display().empty()) GTEST_SKIP() << display_.whyNot() << "; the windows cannot be shown";
    ASSERT_TRUE(testing_support::onPath("xdotool")) << "xdotool is not installed (scripts/packages/launcher.list)";
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "the test runs inside dbus-run-session";
    const fs::path root = folder_.path();
    for (const char* sub : {"home", "config/Ostravo", "data/applications", "share", "runtime", "bin"})
      fs::create_directories(root / sub);
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    platform::ScopedDefaultsRoot defaultsRoot(root / "config" / "Ostravo");
    auto defaults = platform::UserDefaults::standard();
    defaults->set(Ostravo::Settings::wasStarted.key, true);
    defaults->set(Ostravo::Settings::menuBarString.key, std::string("1,N_S_UL,N_S_DL"));
    defaults->set("com.kelvane.Ostravo.AddressEchoURL", std::string("http://127.0.0.1:9/"));
    defaults->set("com.kelvane.Ostravo.GeolocationURL", std::string("http://127.0.0.1:9/"));
    environment_ = {"DISPLAY=" + display_.display(),
                    "QT_QPA_PLATFORM=xcb",
                    "HOME=" + (root / "home").string(),
                    "XDG_CONFIG_HOME=" + (root / "config").string(),
                    "XDG_DATA_HOME=" + (root / "data").string(),
                    "XDG_DATA_DIRS=" + (root / "share").string(),
                    "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
                    "LANG=en_US.UTF-8",
                    "LC_ALL=",
                    "LANGUAGE="};
  }

  void TearDown() override {
    for (const fs::path& bin : copies_) {
      Hostara::Apps::terminate(kApp, {bin / "Ostravo"});
      Hostara::Apps::terminate(kHelper, {bin / "SentrelAgent"});
      Hostara::Apps::terminate("com.kelvane.OstravoLauncher", {bin / "OstravoLauncher"});
    }
  }

  std::string descriptionFile() const { return (folder_.path() / "windows.txt").string(); }
  fs::path autostartEntry() const {
    return folder_.path() / "config" / "autostart" / "com.kelvane.OstravoLauncher.desktop";
  }

  void start(const fs::path& bin) {
    copies_.push_back(bin);
    program_ = std::make_unique<Subprocess>(
        (bin / "Ostravo").string(),
        std::vector<std::string>{"--describe-windows", descriptionFile(), "--screenshot-interval", "0.5"}, environment_,
        true);
    ASSERT_GT(program_->pid(), 0);
  }

  std::string lastText() const {
    std::ifstream in(descriptionFile());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Reads the description until the test holds (at most 30 s), running the
  // step between readings; the last one.
  std::vector<Described> waitFor(const std::function<bool(const std::vector<Described>&)>& test, const char* what,
                                 const std::function<void()>& step = nullptr) {
    std::vector<Described> lines;
    for (int i = 0; i < 120; ++i) {
      lines = testing_support::parseDescription(lastText());
      if (test(lines)) return lines;
      if (step) step();
      std::this_thread::sleep_for(250ms);
    }
    ADD_FAILURE() << "the windows never showed " << what << "; the last description:\n" << lastText();
    return lines;
  }
  const Described* waitForLine(const std::function<bool(const Described&)>& test, const char* what,
                               const std::function<void()>& step = nullptr) {
    lines_ = waitFor([&](const auto& l) { return findLine(l, test) != nullptr; }, what, step);
    return findLine(lines_, test);
  }

  void xdotool(const std::vector<std::string>& arguments) {
    Subprocess tool("xdotool", arguments, environment_);
    EXPECT_EQ(tool.waitFor(20s), std::optional<int>(0)) << "xdotool " << testing::PrintToString(arguments);
  }
  // What xdotool writes for the arguments.
  std::string xdotoolSays(const std::vector<std::string>& arguments) {
    Subprocess tool("xdotool", arguments, environment_);
    std::string out;
    while (auto line = tool.readLine(5s)) out += *line + "\n";
    tool.waitFor(20s);
    return out;
  }
  // The pointer at the point, seen there by the X server over a window at
  // the place of the smallest window the description shows there (a menu
  // over a window): a press on a window reported but not yet mapped would
  // be lost. Without a window manager a window's place is its own.
  bool pointerReadyAt(QPoint at) {
    std::smatch m;
    const std::string where = xdotoolSays({"getmouselocation", "--shell"});
    if (!std::regex_search(where, m, std::regex(R"(X=(\d+)\nY=(\d+)\n(?:SCREEN=\d+\n)?WINDOW=(\d+))")) ||
        QPoint(std::stoi(m[1]), std::stoi(m[2])) != at)
      return false;
    std::optional<QRect> expected;
    for (const auto& d : testing_support::parseDescription(lastText())) {
      if (d.depth == 0 && d.rect.contains(at) &&
          (!expected || d.rect.width() * d.rect.height() < expected->width() * expected->height()))
        expected = d.rect;
    }
    if (!expected) return true;
    const std::string shape = xdotoolSays({"getwindowgeometry", "--shell", m[3]});
    auto field = [&](const char* key) {
      std::smatch f;
      return std::regex_search(shape, f, std::regex(std::string("\\b") + key + "=(-?\\d+)")) ? std::stoi(f[1]) : -1;
    };
    return QRect(field("X"), field("Y"), field("WIDTH"), field("HEIGHT")) == *expected;
  }
  void click(QPoint at) {
    xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y())});
    EXPECT_TRUE(testing_support::eventually([&] { return pointerReadyAt(at); }, 20s))
        << "the pointer never rested at (" << at.x() << "," << at.y()
        << ") over the window described there; the last description:\n"
        << lastText();
    xdotool({"click", "1"});
  }
  void screenshot(const std::string& name) {
    const std::string file = std::string(ARTIFACT_DIR) + "/" + name;
    Subprocess grabber(SCREEN_GRAB, {file}, environment_);
    EXPECT_EQ(grabber.waitFor(30s), std::optional<int>(0));
    EXPECT_FALSE(QImage(QString::fromStdString(file)).isNull()) << name;
  }

  // Opens the status menu and clicks its entry with that text.
  void chooseFromStatusMenu(const std::string& text) {
    auto* bar =
        waitForLine([](const Described& d) { return d.kind == "platform::StatusBarWindow"; }, "the status bar window");
    ASSERT_TRUE(bar);
    click(bar->centre());
    auto* entry = waitForLine([&](const Described& d) { return d.kind == "entry" && d.fact("text") == text; },
                              "the status menu's entry");
    ASSERT_TRUE(entry) << text;
    click(entry->centre());
  }

  // "Start at Login" from the status menu writes the launcher's entry: its
  // command, as the entry says.
  std::vector<std::string> switchOnStartAtLogin() {
    chooseFromStatusMenu("Start at Login");
    EXPECT_TRUE(eventually([&] { return fs::exists(autostartEntry()); })) << "no autostart entry was written";
    auto entry = platform::DesktopEntry::load(autostartEntry());
    auto command = entry ? entry->execArguments() : std::nullopt;
    return command.value_or(std::vector<std::string>{});
  }

  // The launcher started as its autostart entry says, with Ostravo running:
  // it sees Ostravo and leaves at once without starting another.
  void launcherLeavesAtOnce(const std::vector<std::string>& command, const fs::path& bin) {
    ASSERT_FALSE(command.empty());
    Subprocess launcher(command.front(), {command.begin() + 1, command.end()}, environment_, true);
    auto status = launcher.waitFor(20s);
    ASSERT_TRUE(status) << "the launcher did not leave although Ostravo runs";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // It says so before it starts anything: its whole output shows it started nothing.
    bool said = false, starting = false;
    while (auto line = launcher.readLine(2s)) {
      said = said || line->find("already runs") != std::string::npos;
      starting = starting || line->find("starting ") != std::string::npos;
    }
    EXPECT_TRUE(said);
    EXPECT_FALSE(starting) << "a second Ostravo was started";
    EXPECT_EQ(running(bin / "Ostravo"), 1u) << "a second Ostravo was started";
  }

  // With Ostravo not running, the launcher started as the entry says starts
  // it, hears its "killme" and ends; Ostravo goes on running.
  void launcherStartsOstravoAndEnds(const std::vector<std::string>& command, const fs::path& bin) {
    ASSERT_FALSE(command.empty());
    ASSERT_EQ(running(bin / "Ostravo"), 0u);
    Subprocess launcher(command.front(), {command.begin() + 1, command.end()}, environment_, true);
    auto status = launcher.waitFor(90s);
    ASSERT_TRUE(status) << "the launcher still waits: Ostravo did not tell it to quit";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_TRUE(eventually([&] { return running(bin / "Ostravo") == 1; }));
    EXPECT_TRUE(Hostara::Apps::terminate(kApp, {bin / "Ostravo"}));
    EXPECT_TRUE(eventually([&] { return running(bin / "Ostravo") == 0; })) << "Ostravo did not end on SIGTERM";
  }

  // "Start at Login" writes the entry that starts the launcher beside
  // Ostravo; the launcher as that entry says leaves at once while Ostravo
  // runs, and starts it and ends when it does not.
  void loginAtStartFindsTheRunningOstravo(const fs::path& bin) {
    const auto command = switchOnStartAtLogin();
    EXPECT_EQ(command, (std::vector<std::string>{(bin / "OstravoLauncher").string(), "--application",
                                                 (bin / "Ostravo").string()}));
    launcherLeavesAtOnce(command, bin);
    quit();
    launcherStartsOstravoAndEnds(command, bin);
  }

  void quit() {
    program_->signal(SIGTERM);
    auto status = program_->waitFor(30s);
    ASSERT_TRUE(status) << "Ostravo did not end after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  }

  testing_support::VirtualDisplay display_{"1920x1080"};
  testing_support::TempFolder folder_;
  std::vector<std::string> environment_;
  std::unique_ptr<Subprocess> program_;
  std::vector<Described> lines_;
  std::vector<fs::path> copies_;
};

// A loopback connection on which a mover program moves known bytes.
class MovedTraffic {
 public:
  MovedTraffic(const fs::path& mover, const std::vector<std::string>& environment) {
    std::uint16_t port = 0;
    listener_ = testing_support::listenOnLoopback(port);
    process_ = std::make_unique<Subprocess>(
        mover.string(),
        std::vector<std::string>{std::to_string(port), std::to_string(kSent), std::to_string(kReceived)}, environment);
    connection_ = listener_ < 0 ? -1 : ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    connected_ = connection_ >= 0 && process_->readLine(20s) == std::optional<std::string>("connected");
  }
  ~MovedTraffic() {
    process_->closeInput();
    (void)process_->waitFor(10s);
    if (connection_ >= 0) ::close(connection_);
    ::close(listener_);
  }
  bool connected() const { return connected_; }
  // One turn: the mover sends kSent bytes and receives kReceived.
  bool move() {
    return connected_ && process_->writeLine("go") && testing_support::answerMove(connection_, kSent, kReceived) &&
           process_->readLine(20s) == std::optional<std::string>("moved");
  }

  static constexpr std::size_t kSent = 400000, kReceived = 200000;

 private:
  int listener_ = -1, connection_ = -1;
  bool connected_ = false;
  std::unique_ptr<Subprocess> process_;
};

}  // namespace

TEST_F(RunLayoutOnXvfb, TheProgramsOfTheBuildFolderFindEachOther) {
  const fs::path bin = OSTRAVO_BUILD_DIR "/bin";
  auto helperEntry = platform::DesktopEntry::load(fs::path(OSTRAVO_BUILD_DIR) / "share" / "applications" /
                                                  "com.kelvane.helper.desktop");
  ASSERT_TRUE(helperEntry) << "the build folder has no entry for the helper";
  EXPECT_EQ(helperEntry->execArguments(), std::vector<std::string>{(bin / "SentrelAgent").string()});

  // A program of the user's whose entry is named otherwise than its process.
  const fs::path root = folder_.path();
  fs::copy_file(PACED_MOVER, root / "bin" / kMover);
  // Its icon is an unthemed one of the desktop's pixmaps folder.
  fs::create_directories(root / "share" / "pixmaps");
  QImage picture(32, 32, QImage::Format_ARGB32);
  picture.fill(QColor(200, 40, 160));
  ASSERT_TRUE(picture.save(QString::fromStdString((root / "share" / "pixmaps" / "traffic-tool.png").string())));
  std::ofstream(root / "data" / "applications" / (std::string(kMoverEntry) + ".desktop"))
      << "[Desktop Entry]\nType=Application\nName=Traffic Tool\nExec=\"" << (root / "bin" / kMover).string()
      << "\"\nIcon=traffic-tool\n";

  start(bin);
  // The helper is found beside Ostravo: the menu offers to start it.
  chooseFromStatusMenu("Open Ostravo");
  auto* overview = waitForLine([](const Described& d) { return isWindowTitled(d, "Overview"); }, "the main window");
  ASSERT_TRUE(overview);
  const QRect main = overview->rect;

  // The helper page: its switch is enabled, and starts the real helper.
  click(QPoint(main.x() + 38, main.y() + main.height() - 17));
  auto* page =
      waitForLine([](const Described& d) { return d.kind == "QToolButton" && d.fact("text") == "Sensor Helper"; },
                  "the settings window's helper page");
  ASSERT_TRUE(page);
  click(page->centre());
  auto isSwitch = [](const Described& d) { return d.kind == "QCheckBox" && d.fact("text") == "Sensor helper running"; };
  auto* sw = waitForLine([&](const Described& d) { return isSwitch(d) && d.fact("checked") == "no"; },
                         "the helper's switch, off");
  ASSERT_TRUE(sw);
  EXPECT_FALSE(findLine(lines_, [](const Described& d) {
    return d.fact("text").find("was not found") != std::string::npos;
  })) << "the page says the helper was not found";
  // A check box takes clicks on its box and text, not on the rest of its row.
  click(QPoint(sw->rect.x() + 8, sw->centre().y()));
  EXPECT_TRUE(waitForLine([&](const Described& d) { return isSwitch(d) && d.fact("checked") == "yes"; },
                          "the helper's switch, on"));
  EXPECT_TRUE(eventually([&] { return running(bin / "SentrelAgent") == 1; })) << "the helper does not run";
  screenshot("run-layout-helper-page.png");
  // The settings window goes to the lower left corner, off the main
  // window's sidebar (there is no window manager to stack them).
  std::string settingsTitle;
  for (const auto& line : lines_) {
    if (line.depth == 0) settingsTitle = line.fact("title");
    if (line.kind == "QToolButton" && line.fact("text") == "Sensor Helper") break;
  }
  xdotool({"search", "--name", "^" + settingsTitle + "$", "windowmove", "0", "760"});
  waitFor(
      [&](const auto& l) {
        return findLine(l, [&](const Described& d) {
          return d.depth == 0 && d.fact("title") == settingsTitle && d.rect.topLeft() == QPoint(0, 760);
        });
      },
      "the settings window in the lower left corner");

  // The processes page lists the process that moves bytes.
  MovedTraffic traffic(root / "bin" / kMover, environment_);
  ASSERT_TRUE(traffic.connected());
  auto* processes = waitForLine([](const Described& d) { return d.kind == "item" && d.fact("text") == "Processes"; },
                                "the sidebar's processes entry");
  ASSERT_TRUE(processes);
  click(processes->centre());
  EXPECT_TRUE(waitForLine([](const Described& d) { return d.kind == "item" && d.fact("text") == kMover; },
                          "the mover on the processes page", [&] { traffic.move(); }));

  // The overview's top application: the mover, with its entry's icon.
  // The sidebar's entry, below its group of the same name.
  const Described* overviewEntry = nullptr;
  for (const auto& line : lines_) {
    if (line.kind == "item" && line.fact("text") == "Overview" && (!overviewEntry || line.depth > overviewEntry->depth))
      overviewEntry = &line;
  }
  ASSERT_TRUE(overviewEntry);
  click(overviewEntry->centre());
  EXPECT_TRUE(waitFor(
                  [&](const auto& l) {
                    return findLine(l, [](const Described& d) { return d.fact("text") == kMover; }) &&
                           findLine(l, [&](const Described& d) { return d.fact("image") == "traffic-tool"; });
                  },
                  "the mover with its icon as the top application", [&] { traffic.move(); })
                  .size());
  screenshot("run-layout-overview.png");

  loginAtStartFindsTheRunningOstravo(bin);
}

TEST_F(RunLayoutOnXvfb, AnInstalledCopyAndItsLauncherFindEachOther) {
  const fs::path prefix = folder_.path() / "prefix";
  Subprocess install("cmake", {"--install", OSTRAVO_BUILD_DIR, "--prefix", prefix.string()}, {}, true);
  auto installed = install.waitFor(300s);
  ASSERT_EQ(installed, std::optional<int>(0)) << "cmake --install failed";
  const fs::path bin = prefix / "bin";
  for (const char* program : {"Ostravo", "SentrelAgent", "OstravoLauncher", "ostravo-fetch"})
    EXPECT_TRUE(fs::exists(bin / program)) << program;
  auto helperEntry = platform::DesktopEntry::load(prefix / "share" / "applications" / "com.kelvane.helper.desktop");
  ASSERT_TRUE(helperEntry);
  EXPECT_EQ(helperEntry->execArguments(), std::vector<std::string>{(bin / "SentrelAgent").string()});
  EXPECT_THAT(testing_support::entriesWithoutTheirIcon(prefix), testing::IsEmpty());

  start(bin);
  // Installed beside it, the helper can be started from the menu.
  auto* bar = waitForLine([](const Described& d) { return d.kind == "platform::StatusBarWindow"; }, "the bar window");
  ASSERT_TRUE(bar);
  click(bar->centre());
  EXPECT_TRUE(
      waitForLine([](const Described& d) { return d.kind == "entry" && d.fact("text") == "Start the Sensor Helper"; },
                  "the menu's entry that starts the helper"));
  xdotool({"key", "Escape"});
  waitFor([](const auto& l) { return !findLine(l, [](const Described& d) { return d.kind == "entry"; }); },
          "the menu closed by Escape");

  loginAtStartFindsTheRunningOstravo(bin);
}
