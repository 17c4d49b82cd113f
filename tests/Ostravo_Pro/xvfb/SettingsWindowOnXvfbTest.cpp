// The settings window of the real program on a virtual X server (Xvfb, no
// window manager, no tray: the row is in the bar window), inside a network
// namespace, with a temporary home, driven with xdotool as a person would:
// the status menu opens the main window, its settings button the settings
// window; the bit mode changes the row's unit on the next tick; the
// interval is stored; the layout editor takes a separator dragged from the
// palette (the stored layout gains it and the row's picture widens), swaps
// two widgets dragged over each other, removes one dragged out of the
// window (its puff of smoke plays where it was let go), and a single-line
// widget's sheet makes it show today's download.
// Pictures stay in the build folder (settings-general.png,
// settings-layout.png, settings-sheet.png).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "Ostravo_Pro/Core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "tests/Ostravo_Pro/ChildProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using namespace std::chrono_literals;

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where the controls sit in the settings window (its content, which fills
// the window without a window manager).
constexpr int kToolbarHeight = 56;
constexpr int kPageTop = kToolbarHeight;
// The layout editor: the preview panel and the palette (rows of 48).
constexpr int kPreviewLeft = 20 + 8, kPreviewTop = kPageTop + 44 + 8;
constexpr int kPaletteLeft = 20, kPaletteTop = kPageTop + 136;

class SettingsWindowOnXvfb : public testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::onPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (package xdotool)";
    std::string whyNot;
    space_ = testing_support::NetworkNamespace::create(&whyNot);
    if (!space_) GTEST_SKIP() << "no network namespace for this test: " << whyNot;
    // An interface with the default route, so the row shows rates.
    std::string error;
    ASSERT_TRUE(space_->ip({"link", "add", "osta", "type", "veth", "peer", "name", "ostb"}, &error)) << error;
    ASSERT_TRUE(space_->ipBatch({"link set dev osta addrgenmode none", "link set dev ostb addrgenmode none",
                                 "address add 10.9.0.1/30 dev osta", "address add 10.9.0.2/30 dev ostb",
                                 "link set osta up", "link set ostb up", "route replace default via 10.9.0.2 dev osta"},
                                &error))
        << error;
    server_ = std::make_unique<testing_support::VirtualDisplay>("1024x768");
    if (server_->display().empty()) GTEST_SKIP() << server_->whyNot() << "; the windows cannot be shown";
    display_ = server_->display();
    for (const char* sub : {"config/Ostravo", "data", "runtime"}) fs::create_directories(folder_.path() / sub);
    fs::permissions(folder_.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    store([](platform::UserDefaults& defaults) {
      defaults.set(Ostravo::Settings::wasStarted.key, true);
      defaults.set(Ostravo::Settings::menuBarString.key, std::string("1,N_S_UL,N_S_DL;0,N_S_DL"));
    });
  }

  void TearDown() override {
    if (program_) {
      program_->signal(SIGTERM);
      program_->waitFor(15s);
    }
  }

  void store(const std::function<void(platform::UserDefaults&)>& write) {
    platform::ScopedDefaultsRoot root(folder_.path() / "config" / "Ostravo");
    write(*platform::UserDefaults::standard());
  }
  std::string storedLayout() {
    platform::ScopedDefaultsRoot root(folder_.path() / "config" / "Ostravo");
    auto value = platform::UserDefaults::standard()->object(Ostravo::Settings::menuBarString.key);
    auto* text = value ? std::get_if<std::string>(&value->value) : nullptr;
    return text ? *text : std::string();
  }
  std::optional<double> storedInterval() {
    platform::ScopedDefaultsRoot root(folder_.path() / "config" / "Ostravo");
    auto value = platform::UserDefaults::standard()->object(Ostravo::Settings::interval.key);
    auto* number = value ? std::get_if<double>(&value->value) : nullptr;
    if (number) return *number;
    return std::nullopt;
  }

  std::vector<std::string> environment() const {
    auto path = folder_.path();
    return {"DISPLAY=" + display_,
            "QT_QPA_PLATFORM=xcb",
            "DBUS_SESSION_BUS_ADDRESS=disabled:",
            "HOME=" + path.string(),
            "XDG_CONFIG_HOME=" + (path / "config").string(),
            "XDG_DATA_HOME=" + (path / "data").string(),
            "XDG_RUNTIME_DIR=" + (path / "runtime").string(),
            "TZ=UTC"};
  }

  void start() {
    row_ = (folder_.path() / "row.png").string();
    program_ =
        std::make_unique<ChildProcess>("ip",
                                       std::vector<std::string>{"netns", "exec", space_->name(), OSTRAVO_PROGRAM,
                                                                "--screenshot", row_, "--screenshot-interval", "0.5"},
                                       environment(), true);
  }

  // Runs xdotool with the arguments; its output.
  std::string xdotool(const std::vector<std::string>& arguments) {
    ChildProcess tool("xdotool", arguments, environment());
    std::string out;
    while (auto line = tool.readLine(5s)) out += *line + "\n";
    tool.wait();
    return out;
  }
  // The geometry of the first window with that name, once it is mapped (at most 20 s).
  std::optional<Geometry> window(const std::string& name) {
    for (int i = 0; i < 80; ++i) {
      std::string ids = xdotool({"search", "--onlyvisible", "--name", "^" + name + "$"});
      if (!ids.empty()) {
        std::string id = ids.substr(0, ids.find('\n'));
        std::string shape = xdotool({"getwindowgeometry", "--shell", id});
        Geometry g;
        std::smatch m;
        auto field = [&](const char* key) {
          std::regex pattern(std::string(key) + "=(-?\\d+)");
          return std::regex_search(shape, m, pattern) ? std::stoi(m[1]) : -1;
        };
        g = {field("X"), field("Y"), field("WIDTH"), field("HEIGHT")};
        if (g.width > 0) return g;
      }
      std::this_thread::sleep_for(250ms);
    }
    return std::nullopt;
  }
  // The visible windows named so (ids as xdotool writes them).
  std::string visibleNamed(const std::string& name) {
    return xdotool({"search", "--onlyvisible", "--name", "^" + name + "$"});
  }
  // Moves the pointer and waits until the X server has it there over the
  // named window, shown: a press on a window not yet mapped would be lost.
  void moveTo(int x, int y, const std::string& over) {
    xdotool({"mousemove", std::to_string(x), std::to_string(y)});
    std::string where;
    EXPECT_TRUE(testing_support::eventually(
        [&] {
          where = xdotool({"getmouselocation", "--shell"});
          std::smatch m;
          if (!std::regex_search(where, m, std::regex(R"(X=(\d+)\nY=(\d+)\n(?:SCREEN=\d+\n)?WINDOW=(\d+))")))
            return false;
          if (std::stoi(m[1]) != x || std::stoi(m[2]) != y) return false;
          const std::string ids = "\n" + visibleNamed(over);
          return ids.find("\n" + std::string(m[3]) + "\n") != std::string::npos;
        },
        20s, [] { std::this_thread::sleep_for(20ms); }))
        << "the pointer never rested at (" << x << "," << y << ") over \"" << over << "\": " << where;
  }
  void click(int x, int y, const std::string& over) {
    moveTo(x, y, over);
    xdotool({"click", "1"});
  }
  // Press, several moves with short pauses, release: a drag as a hand makes
  // it. The pauses are the pace of the gesture itself.
  static constexpr auto kDragHold = 150ms, kDragStep = 80ms, kDragRest = 200ms;
  void drag(int fromX, int fromY, int toX, int toY) {
    moveTo(fromX, fromY, "Ostravo Settings");
    xdotool({"mousedown", "1"});
    std::this_thread::sleep_for(kDragHold);
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
      xdotool({"mousemove", std::to_string(fromX + (toX - fromX) * i / steps),
               std::to_string(fromY + (toY - fromY) * i / steps)});
      std::this_thread::sleep_for(kDragStep);
    }
    std::this_thread::sleep_for(kDragRest);
    xdotool({"mouseup", "1"});
  }
  // The whole screen now.
  QImage screen() {
    const std::string file = (folder_.path() / "screen.png").string();
    ChildProcess grabber(SCREEN_GRAB, {file}, environment());
    EXPECT_EQ(grabber.wait(), 0);
    return QImage(QString::fromStdString(file));
  }
  // Waits until the area of the screen differs from the picture given and
  // then is the same in two grabs in a row (at most 20 s): what was asked
  // for has been drawn.
  bool changedAndSettled(const Geometry& area, const QImage& before) {
    auto cut = [&](const QImage& s) { return s.copy(area.x, area.y, area.width, area.height); };
    const QImage was = cut(before);
    QImage last;
    bool changed = false;
    return testing_support::eventually(
        [&] {
          QImage now = cut(screen());
          changed = changed || now != was;
          const bool settled = changed && now == last;
          last = now;
          return settled;
        },
        20s);
  }
  QImage grab(const std::string& name, const Geometry& area) {
    const std::string file = std::string(ARTIFACT_DIR) + "/" + name;
    ChildProcess grabber(SCREEN_GRAB, {file}, environment());
    EXPECT_EQ(grabber.wait(), 0);
    QImage screen(QString::fromStdString(file));
    QImage cut = screen.copy(area.x, area.y, area.width, area.height);
    cut.save(QString::fromStdString(file));
    return cut;
  }
  // Waits for the program's next row line that passes the test (at most 20 s).
  std::optional<std::string> waitForRow(const std::function<bool(const std::string&)>& test) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      auto line = program_->readLine(2s);
      if (line && line->find("Widget row written to") != std::string::npos && test(*line)) return line;
    }
    return std::nullopt;
  }
  // Waits for the program's next line that holds the text (at most 20 s).
  std::optional<std::string> waitForOutput(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      auto line = program_->readLine(2s);
      if (line && line->find(text) != std::string::npos) return line;
    }
    return std::nullopt;
  }
  int rowWidth() {
    // The picture is rewritten twice a second: read a whole one.
    int width = 0;
    testing_support::eventually([&] {
      QImage picture(QString::fromStdString(row_));
      width = picture.width();
      return !picture.isNull();
    });
    return width;
  }
  bool waitForLayout(const std::function<bool(const std::string&)>& test) {
    return testing_support::eventually([&] { return test(storedLayout()); });
  }

  testing_support::TempFolder folder_;
  std::unique_ptr<testing_support::NetworkNamespace> space_;
  std::unique_ptr<testing_support::VirtualDisplay> server_;
  std::string display_;
  std::unique_ptr<ChildProcess> program_;
  std::string row_;
};

TEST_F(SettingsWindowOnXvfb, TheSettingsChangeTheRunningProgramAsTheUserWorksThem) {
  start();
  ASSERT_TRUE(waitForRow([](const std::string& line) { return line.find("B/s") != std::string::npos; }))
      << "the program showed no row";

  // The status menu's first entry opens the main window; its settings
  // button the settings window.
  auto bar = window("Status bar");
  ASSERT_TRUE(bar) << "no bar window";
  // The menu has the keyboard once it is shown: a window more is visible.
  auto visible = [&] {
    const std::string ids = xdotool({"search", "--onlyvisible", "--class", "."});
    return std::count(ids.begin(), ids.end(), '\n');
  };
  const auto shownBefore = visible();
  click(bar->x + bar->width / 2, bar->y + bar->height / 2, "Status bar");
  EXPECT_TRUE(testing_support::eventually([&] { return visible() > shownBefore; }, 20s,
                                          [] { std::this_thread::sleep_for(50ms); }))
      << "the status menu did not open";
  xdotool({"key", "Down", "Return"});
  auto main = window("Overview");
  ASSERT_TRUE(main) << "the status menu did not open the main window";
  click(main->x + 38, main->y + main->height - 17, "Overview");
  auto settings = window("Ostravo Settings");
  ASSERT_TRUE(settings) << "the settings button did not open the settings window";
  const int sx = settings->x, sy = settings->y;

  // Bits: the row's texts change unit on the next tick.
  click(sx + 30, sy + kPageTop + 29, "Ostravo Settings");
  EXPECT_TRUE(waitForRow([](const std::string& line) { return line.find("b/s") != std::string::npos; }))
      << "the row kept its unit after bit mode was switched on";
  // The interval's third segment: 0.5 s.
  click(sx + 500, sy + kPageTop + 158, "Ostravo Settings");
  testing_support::eventually([&] { return storedInterval() == 0.5; });
  EXPECT_EQ(storedInterval(), 0.5);
  grab("settings-general.png", *settings);

  // The layout editor.
  const Geometry page{sx, sy + kPageTop, settings->width, settings->height - kPageTop};
  QImage shown = screen();
  click(sx + 110, sy + 28, "Ostravo Settings");
  EXPECT_TRUE(changedAndSettled(page, shown)) << "the layout editor did not show";
  grab("settings-layout.png", *settings);
  const int before = rowWidth();
  // The separator (palette row 5) behind the last of the two widgets.
  drag(sx + kPaletteLeft + 80, sy + kPaletteTop + 5 * 48 + 24, sx + kPreviewLeft + 74 + 8 + 74 + 40,
       sy + kPreviewTop + 11);
  EXPECT_TRUE(waitForLayout([](const std::string& s) { return s == "1,N_S_UL,N_S_DL;0,N_S_DL;4"; })) << storedLayout();
  EXPECT_TRUE(testing_support::eventually([&] { return rowWidth() > before; }, 20s))
      << "the row's picture did not widen";

  // The first widget over its neighbour: they swap.
  drag(sx + kPreviewLeft + 30, sy + kPreviewTop + 11, sx + kPreviewLeft + 74 + 8 + 50, sy + kPreviewTop + 11);
  EXPECT_TRUE(waitForLayout([](const std::string& s) { return s == "0,N_S_DL;1,N_S_UL,N_S_DL;4"; })) << storedLayout();

  // The separator, now third, out of the window: it is gone, in a puff of
  // smoke where it was let go.
  const int outX = sx + 300, outY = sy + settings->height + 120;
  drag(sx + kPreviewLeft + 74 + 8 + 74 + 8 + 8, sy + kPreviewTop + 11, outX, outY);
  EXPECT_TRUE(waitForLayout([](const std::string& s) { return s == "0,N_S_DL;1,N_S_UL,N_S_DL"; })) << storedLayout();
  auto removed = waitForOutput("dragged out of the preview and removed");
  ASSERT_TRUE(removed) << "no removal effect was played";
  std::smatch at;
  ASSERT_TRUE(std::regex_search(*removed, at, std::regex(R"(plays at (-?\d+),(-?\d+))"))) << *removed;
  EXPECT_NEAR(std::stoi(at[1]), outX, 2) << *removed;
  EXPECT_NEAR(std::stoi(at[2]), outY, 2) << *removed;

  // The single-line widget's sheet: two steps down from the download rate
  // is today's download; Escape closes the sheet.
  const QImage rowBefore(QString::fromStdString(row_));
  // Each step shows: the sheet opening, and each Down moving its choice.
  const Geometry whole{sx, sy, settings->width, settings->height};
  shown = screen();
  click(sx + kPreviewLeft + 30, sy + kPreviewTop + 11, "Ostravo Settings");
  EXPECT_TRUE(changedAndSettled(whole, shown)) << "the sheet did not open";
  for (int step = 0; step < 2; ++step) {
    shown = screen();
    xdotool({"key", "Down"});
    EXPECT_TRUE(changedAndSettled(whole, shown)) << "Down did not move the sheet's choice";
  }
  grab("settings-sheet.png", *settings);
  xdotool({"key", "Escape"});
  EXPECT_TRUE(waitForLayout([](const std::string& s) { return s == "0,N_TD_DL;1,N_S_UL,N_S_DL"; })) << storedLayout();
  // The row shows today's download instead of the rate.
  EXPECT_TRUE(testing_support::eventually(
      [&] {
        QImage now(QString::fromStdString(row_));
        return !now.isNull() && now != rowBefore;
      },
      20s))
      << "the row's picture did not change";
}

}  // namespace
