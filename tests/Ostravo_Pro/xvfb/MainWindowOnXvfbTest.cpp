// The main window of the real program, used the way a person uses it: the
// program runs inside a network namespace (its default route over a veth
// pair that carries the test's traffic) on a virtual X server, at a pinned
// date (libfaketime; the monotonic clock runs freely), with a prepared
// history of 400 days for two interfaces. The test opens the window from the
// status menu, clicks every sidebar entry with xdotool and checks what each
// page says against the history and the live traffic; on the previous
// week's page it hovers a column, clicks its delete symbol, confirms, ends
// the program with SIGTERM and finds that day, and only that day, gone from
// the SQLite history.
//
// What the windows say and where comes from the program's own description
// of its windows (--describe-windows); a picture of every page stays in the
// build folder (main-window-*.png).
//
// Needs Xvfb, xdotool, libfaketime and root (for the namespaces); skips with
// the reason otherwise.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/Database/Database.h"
#include "Sondex/Network/Ip.h"
#include "platform/core/UserDefaults.h"
#include "platform/qt/DesktopEntry.h"
#include "tests/Ostravo_Pro/ChildProcess.h"
#include "tests/Ostravo_Pro/xvfb/VethPair.h"
#include "tests/support/DescribedWindows.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextContrast.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::Described;
using testing_support::findLine;
using testing_support::onPath;
using testing_support::parseDescription;
using testing_support::VethPair;

constexpr const char* kFakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";
// Wednesday, 18 March 2026, 10:00 UTC: the program's "now".
constexpr const char* kNow = "@2026-03-18 10:00:00";
constexpr int kYear = 2026, kMonth = 3, kDay = 18;
// The interface the program shows and one it never shows.
constexpr const char* kShown = VethPair::nearDevice;
constexpr const char* kOther = "eth9";
// What the history holds for today before the program starts.
constexpr std::uint64_t kTodayDownload = 3'000'000, kTodayUpload = 1'000'000;
// A day of February 2025, thirteen months back: far above every other day,
// so a year that counted it would show it at once.
constexpr std::uint64_t kOldDay = 50'000'000'000;
// Every day of the interface that is never shown.
constexpr std::uint64_t kOtherDay = 7'000'000'000'000;

// A size as the program writes it ("1.2 MB", "980 KB", "0 B") in bytes
// (units of 1024); absent when the text is not one.
std::optional<double> sizeIn(const std::string& text) {
  static const std::regex size(R"(^([0-9]+(?:[.,][0-9]+)?)\s*(B|KB|kB|MB|GB|TB)$)");
  std::smatch m;
  if (!std::regex_search(text, m, size)) return std::nullopt;
  std::string number = m[1];
  std::replace(number.begin(), number.end(), ',', '.');
  double value = std::stod(number);
  const std::string unit = m[2];
  if (unit == "KB" || unit == "kB") value *= 1024.0;
  if (unit == "MB") value *= 1024.0 * 1024;
  if (unit == "GB") value *= 1024.0 * 1024 * 1024;
  if (unit == "TB") value *= 1024.0 * 1024 * 1024 * 1024;
  return value;
}

// A calendar day and its traffic.
struct Day {
  int year, month, day;
  auto operator<=>(const Day&) const = default;
};
struct Traffic {
  std::uint64_t download = 0, upload = 0;
};

// The history the program starts with: every day of the 400 before today
// for both interfaces, and the morning of today for the shown one (the
// shown interface's days, by day).
std::map<Day, Traffic> historyOfTheShownInterface() {
  std::map<Day, Traffic> days;
  Day d{kYear, kMonth, kDay};
  for (int i = 0; i < 400; ++i) {
    if (--d.day == 0) {
      if (--d.month == 0) {
        d.month = 12;
        --d.year;
      }
      static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      d.day = lengths[d.month - 1] + (d.month == 2 && d.year % 4 == 0 ? 1 : 0);
    }
    bool thirteenMonthsBack = d.year == kYear - 1 && d.month == kMonth - 1;
    std::uint64_t download =
        thirteenMonthsBack ? kOldDay : static_cast<std::uint64_t>(d.day) * 1'000'000 + d.month * 10'000;
    days[d] = {download, download / 2};
  }
  days[{kYear, kMonth, kDay}] = {kTodayDownload, kTodayUpload};
  return days;
}

Traffic sum(const std::map<Day, Traffic>& days, const std::function<bool(const Day&)>& within) {
  Traffic total;
  for (const auto& [day, traffic] : days) {
    if (!within(day)) continue;
    total.download += traffic.download;
    total.upload += traffic.upload;
  }
  return total;
}

// The link of the About window.
bool isHomepageLink(const Described& d) { return d.fact("title") == "Visit the website"; }

class MainWindowOnXvfb : public testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    if (!onPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (package xdotool)";
    if (!fs::exists(kFakeTimeLibrary)) GTEST_SKIP() << "libfaketime is not installed (package faketime)";
    std::string whyNot;
    pair_ = VethPair::create(&whyNot);
    if (!pair_) GTEST_SKIP() << "no network namespaces for this test: " << whyNot;
    server_ = std::make_unique<testing_support::VirtualDisplay>("1280x900");
    if (server_->display().empty()) GTEST_SKIP() << server_->whyNot();

    for (const char* sub : {"config/Ostravo", "data/Ostravo", "runtime"}) fs::create_directories(folder_.path() / sub);
    fs::permissions(folder_.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(folder_.path() / "data" / "Ostravo", fs::perms::owner_all, fs::perm_options::replace);
    platform::ScopedDefaultsRoot root(folder_.path() / "config" / "Ostravo");
    auto defaults = platform::UserDefaults::standard();
    defaults->set(Ostravo::Settings::menuBarString.key, std::string("1,N_S_UL,N_S_DL"));
    defaults->set(Ostravo::Settings::wasStarted.key, true);
    // The public address is asked of a port nobody serves inside the
    // namespace: the lookup fails at once and leaves no socket behind.
    defaults->set(Sondex::Ip::kEchoUrlKey, std::string("http://127.0.0.1:9/"));
    defaults->set(Sondex::Ip::kGeolocationUrlKey, std::string("http://127.0.0.1:9/"));
    Ostravo::Database history(historyFile());
    ASSERT_EQ(history.status(), Ostravo::Database::Status::open);
    for (const auto& [d, traffic] : history_) {
      history.cache().set(kShown, d.day, d.month, d.year, traffic.download, traffic.upload);
      if (d != Day{kYear, kMonth, kDay}) history.cache().set(kOther, d.day, d.month, d.year, kOtherDay, kOtherDay);
    }
    ASSERT_TRUE(history.save());
  }

  fs::path historyFile() const { return folder_.path() / "data" / "Ostravo" / "Persistence.sqlite"; }
  std::string artifact(const std::string& name) const { return std::string(ARTIFACT_DIR) + "/" + name; }

  std::vector<std::string> environment() const {
    auto path = folder_.path();
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    return {"DISPLAY=" + server_->display(), "QT_QPA_PLATFORM=xcb",
            "DBUS_SESSION_BUS_ADDRESS=" + (busAddress_.empty() ? std::string("disabled:") : busAddress_),
            "XDG_CONFIG_HOME=" + (path / "config").string(), "XDG_DATA_HOME=" + (path / "data").string(),
            "XDG_RUNTIME_DIR=" + (path / "runtime").string(), "TZ=UTC", "LANG=en_US.UTF-8",
            "LC_ALL=", "LANGUAGE=", std::string("LD_PRELOAD=") + (std::getenv("NO_FAKETIME") ? "" : kFakeTimeLibrary),
            std::string("FAKETIME=") + kNow, "FAKETIME_DONT_FAKE_MONOTONIC=1",
            // The time library comes before the sanitizer's runtime.
            "ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0", "PATH=" + programPath_};
  }

  void start() {
    program_ = std::make_unique<ChildProcess>(
        "ip",
        std::vector<std::string>{"netns", "exec", pair_->nearSide().name(), OSTRAVO_PROGRAM, "--describe-windows",
                                 descriptionFile(), "--screenshot-interval", "0.5"},
        environment(), true);
    ASSERT_GT(program_->pid(), 0);
  }

  std::string descriptionFile() const { return (folder_.path() / "windows.txt").string(); }

  // Reads the description until the test holds (at most 20 s, or `tries`
  // quarters of a second); the last one. With `what` null nothing is
  // reported when it never holds.
  std::vector<Described> waitFor(const std::function<bool(const std::vector<Described>&)>& test, const char* what,
                                 int tries = 80) {
    std::vector<Described> lines;
    for (int i = 0; i < tries; ++i) {
      std::ifstream in(descriptionFile());
      std::stringstream text;
      text << in.rdbuf();
      lines = parseDescription(text.str());
      if (test(lines)) return lines;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    if (what == nullptr) return lines;
    ADD_FAILURE() << "the windows never showed " << what << "; the last description:\n" << lastText();
    return lines;
  }

  std::string lastText() const {
    std::ifstream in(descriptionFile());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void xdotool(const std::vector<std::string>& arguments) {
    ChildProcess tool("xdotool", arguments, {"DISPLAY=" + server_->display()});
    EXPECT_EQ(tool.wait(), 0) << "xdotool " << testing::PrintToString(arguments);
  }
  void click(QPoint at) {
    xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y())});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    xdotool({"click", "1"});
  }

  // A drag as a hand makes it: the button pressed, the pointer moved in ten
  // steps, the button released. The pauses are the gesture's pace (a hand
  // rests before pressing and releasing, and moves in steps the window sees
  // one by one), not waits for the program.
  void drag(QPoint from, QPoint to) {
    constexpr auto kRest = std::chrono::milliseconds(150);
    constexpr auto kStep = std::chrono::milliseconds(60);
    xdotool({"mousemove", std::to_string(from.x()), std::to_string(from.y())});
    std::this_thread::sleep_for(kRest);
    xdotool({"mousedown", "1"});
    for (int step = 1; step <= 10; ++step) {
      const QPoint at = from + (to - from) * step / 10;
      std::this_thread::sleep_for(kStep);
      xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y())});
    }
    std::this_thread::sleep_for(kRest);
    xdotool({"mouseup", "1"});
  }

  void screenshot(const std::string& name) {
    ChildProcess grabber(SCREEN_GRAB, {artifact(name)}, environment());
    EXPECT_EQ(grabber.wait(), 0);
    EXPECT_FALSE(QImage(QString::fromStdString(artifact(name))).isNull()) << name;
  }

  void quit() {
    program_->signal(SIGTERM);
    auto status = program_->waitFor(std::chrono::seconds(20));
    ASSERT_TRUE(status) << "Ostravo did not end after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  }

  // A private session bus with the portal double on it, answering the scheme
  // (and the portal's OpenURI with the response given).
  void startPortal(int scheme, int openResponse = 0) {
    if (!onPath("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed (package dbus-daemon)";
    const std::string socket = (folder_.path() / "bus").string();
    bus_ = std::make_unique<ChildProcess>(
        "dbus-daemon",
        std::vector<std::string>{"--session", "--nofork", "--print-address=1", "--address=unix:path=" + socket},
        std::vector<std::string>{});
    auto address = bus_->readLine(std::chrono::seconds(20));
    ASSERT_TRUE(address && !address->empty()) << "the private session bus did not start";
    busAddress_ = *address;
    portal_ = std::make_unique<ChildProcess>(
        PORTAL_DOUBLE, std::vector<std::string>{std::to_string(scheme), std::to_string(openResponse)},
        std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + busAddress_}, true);
    auto ready = portal_->readLine(std::chrono::seconds(20));
    ASSERT_EQ(ready.value_or(""), "ready") << "the portal double did not start";
  }
  void changeScheme(int scheme) {
    ASSERT_TRUE(portal_->writeLine(std::to_string(scheme)));
    auto changed = portal_->readLine(std::chrono::seconds(20));
    ASSERT_EQ(changed.value_or(""), "changed " + std::to_string(scheme));
  }

  // A window manager that draws frames (openbox).
  void startWindowManager() {
    if (!onPath("openbox")) GTEST_SKIP() << "openbox is not installed (package openbox)";
    windowManager_ =
        std::make_unique<ChildProcess>("openbox", std::vector<std::string>{"--sm-disable"},
                                       std::vector<std::string>{"DISPLAY=" + server_->display(),
                                                                "XDG_CONFIG_HOME=" + (folder_.path() / "wm").string()},
                                       true);
    // Openbox has taken the screen once it announces itself on the root window.
    for (int i = 0; i < 80; ++i) {
      ChildProcess probe("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, {"DISPLAY=" + server_->display()});
      auto line = probe.readLine(std::chrono::seconds(5));
      probe.wait();
      if (line && line->find("window id") != std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    FAIL() << "openbox did not take the screen";
  }

  // Opens the main window from the status menu's first entry; the description then.
  std::vector<Described> openMainWindow() {
    auto hasBar = [](const Described& d) { return d.kind == "platform::StatusBarWindow"; };
    auto lines = waitFor([&](const auto& l) { return findLine(l, hasBar) != nullptr; }, "the status bar window");
    if (!findLine(lines, hasBar)) return lines;
    click(findLine(lines, hasBar)->centre());
    auto isOpen = [](const Described& d) { return d.kind == "entry" && d.fact("text") == "Open Ostravo"; };
    lines = waitFor([&](const auto& l) { return findLine(l, isOpen) != nullptr; }, "the status menu");
    if (!findLine(lines, isOpen)) return lines;
    click(findLine(lines, isOpen)->centre());
    return waitFor(
        [&](const auto& l) {
          return findLine(l, [](const Described& d) {
            return d.depth == 0 && d.kind == "platform::Window" && d.fact("title") == "Overview";
          });
        },
        "the main window");
  }

  // The program shows the overlay when it starts, at the frame given ("x y
  // width height").
  void showOverlayAtStart(const std::string& frame) {
    platform::ScopedDefaultsRoot root(folder_.path() / "config" / "Ostravo");
    auto defaults = platform::UserDefaults::standard();
    defaults->set(Ostravo::Settings::overlayOnStart.key, true);
    defaults->set("NSWindow Frame OSTOverlayPosition", frame);
  }

  // Opens About from the status menu's entry; the description then, once it
  // shows the About window's link.
  std::vector<Described> openAbout() {
    auto hasBar = [](const Described& d) { return d.kind == "platform::StatusBarWindow"; };
    auto lines = waitFor([&](const auto& l) { return findLine(l, hasBar) != nullptr; }, "the status bar window");
    if (!findLine(lines, hasBar)) return lines;
    click(findLine(lines, hasBar)->centre());
    auto about = [](const Described& d) { return d.kind == "entry" && d.fact("text").rfind("About Ostravo", 0) == 0; };
    lines = waitFor([&](const auto& l) { return findLine(l, about) != nullptr; }, "the status menu");
    if (!findLine(lines, about)) return lines;
    click(findLine(lines, about)->centre());
    return waitFor([](const auto& l) { return findLine(l, isHomepageLink) != nullptr; }, "the About window");
  }

  QImage grab(const std::string& name) {
    screenshot(name);
    return QImage(QString::fromStdString(artifact(name))).convertToFormat(QImage::Format_RGB32);
  }

  // A screenshot with the description of what it shows: described before and
  // after the shot, keeping the windows and only the lines alike in both, so
  // that a live row (a connection that came or went meanwhile) is not judged
  // against pixels it no longer has.
  QImage grabDescribed(const std::string& name, std::vector<Described>& lines) {
    auto before = waitFor([](const auto&) { return true; }, "a description");
    QImage image = grab(name);
    auto after = waitFor([](const auto&) { return true; }, "a description");
    auto alike = [](const Described& a, const Described& b) {
      return a.depth == b.depth && a.kind == b.kind && a.rect == b.rect && a.fact("text") == b.fact("text");
    };
    lines.clear();
    for (const auto& d : after) {
      const bool window = d.depth == 0;
      if (window || std::any_of(before.begin(), before.end(), [&](const Described& b) { return alike(b, d); }))
        lines.push_back(d);
    }
    return image;
  }

  testing_support::TempFolder folder_;
  std::unique_ptr<VethPair> pair_;
  std::unique_ptr<testing_support::VirtualDisplay> server_;
  std::unique_ptr<ChildProcess> windowManager_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> portal_;
  std::string busAddress_;
  // Where the program looks for the programs it starts.
  std::string programPath_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  std::unique_ptr<ChildProcess> program_;
  const std::map<Day, Traffic> history_ = historyOfTheShownInterface();
};

// The text shown after the caption (the next line of the description).
std::string valueAfter(const std::vector<Described>& lines, const std::string& caption) {
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].fact("text") == caption) return lines[i + 1].fact("text");
  }
  return {};
}

// Whether the size text shows the number of bytes, to its last digit.
bool showsSize(const std::string& text, double bytes) {
  auto shown = sizeIn(text);
  return shown && std::abs(*shown - bytes) <= std::max(bytes * 0.006, 0.06 * 1024 * 1024);
}

// The fields between the separators, an empty last one too ("a|" is "a"
// and ""); none for the empty text.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1)
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

bool isWindowTitled(const Described& d, const std::string& title) {
  return d.depth == 0 && d.kind == "platform::Window" && d.fact("title") == title;
}

// A period page: its sidebar title, its days (or months), the labels under
// its columns.
struct Period {
  std::string title;
  std::function<bool(const Day&)> within;
  bool byMonth;
  std::vector<std::string> labels;
};

// The sidebar's entries in their order (the items below its group titles).
std::vector<Described> sidebarEntries(const std::vector<Described>& lines) {
  int groupDepth = 1000;
  for (const auto& d : lines) {
    if (d.kind == "item") groupDepth = std::min(groupDepth, d.depth);
  }
  std::vector<Described> entries;
  for (const auto& d : lines) {
    if (d.kind == "item" && d.depth > groupDepth) entries.push_back(d);
  }
  return entries;
}

std::vector<std::string> dayNumbers(int count) {
  std::vector<std::string> labels;
  for (int i = 1; i <= count; ++i) labels.push_back((i < 10 ? "0" : "") + std::to_string(i));
  return labels;
}

TEST_F(MainWindowOnXvfb, EveryPageShowsTheHistoryAndADeletedDayIsGoneAfterSIGTERM) {
  start();
  auto hasBar = [](const Described& d) { return d.kind == "platform::StatusBarWindow"; };
  auto lines = waitFor([&](const auto& l) { return findLine(l, hasBar) != nullptr; }, "the status bar window");
  ASSERT_TRUE(findLine(lines, hasBar));
  // Live traffic after the program's first refreshes, all of it counted:
  // the interface counts whole frames (payload, UDP, IP and Ethernet headers).
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  pair_->startTraffic();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  pair_->stopTraffic();
  const double frame = (VethPair::datagram + 8 + 20 + 14) / double(VethPair::datagram);
  const Traffic live{static_cast<std::uint64_t>(pair_->sentDown() * frame),
                     static_cast<std::uint64_t>(pair_->sentUp() * frame)};
  auto withLive = [&](const std::function<bool(const Day&)>& within) {
    Traffic t = sum(history_, within);
    if (within(Day{kYear, kMonth, kDay})) {
      t.download += live.download;
      t.upload += live.upload;
    }
    return t;
  };
  const Traffic today = withLive([](const Day& d) { return d == Day{kYear, kMonth, kDay}; });
  const Traffic month = withLive([](const Day& d) { return d.year == kYear && d.month == kMonth; });
  const Traffic total = withLive([](const Day&) { return true; });

  // The status menu's first entry opens the window on the overview.
  click(findLine(lines, hasBar)->centre());
  auto isOpen = [](const Described& d) { return d.kind == "entry" && d.fact("text") == "Open Ostravo"; };
  lines = waitFor([&](const auto& l) { return findLine(l, isOpen) != nullptr; }, "the status menu");
  ASSERT_TRUE(findLine(lines, isOpen));
  click(findLine(lines, isOpen)->centre());
  lines = waitFor(
      [&](const auto& l) {
        return findLine(l, [](const Described& d) { return isWindowTitled(d, "Overview"); }) &&
               showsSize(valueAfter(l, "Traffic Today"), today.download + today.upload);
      },
      "the overview with today's traffic");
  EXPECT_EQ(valueAfter(lines, "Local Address"), VethPair::nearAddress);
  // Inside the namespace: no TCP socket, the test's one UDP socket.
  EXPECT_EQ(valueAfter(lines, "TCP Connections"), "0");
  EXPECT_EQ(valueAfter(lines, "UDP Connections"), "1");
  EXPECT_PRED2(showsSize, valueAfter(lines, "Traffic Today"), today.download + today.upload);
  EXPECT_PRED2(showsSize, valueAfter(lines, "Traffic This Month"), month.download + month.upload);
  screenshot("main-window-overview.png");

  // Every entry of the sidebar, in its order (below the group titles).
  std::vector<Described> entries = sidebarEntries(lines);
  ASSERT_EQ(entries.size(), 9u) << lastText();

  const std::vector<Period> periods = {
      {"This Week",
       [](const Day& d) { return d.year == kYear && d.month == kMonth && d.day >= 16 && d.day <= 22; },
       false,
       {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}},
      {"Last Week",
       [](const Day& d) { return d.year == kYear && d.month == kMonth && d.day >= 9 && d.day <= 15; },
       false,
       {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}},
      {"This Month", [](const Day& d) { return d.year == kYear && d.month == kMonth; }, false, dayNumbers(31)},
      {"Last Month", [](const Day& d) { return d.year == kYear && d.month == 2; }, false, dayNumbers(28)},
      {"Last Year",
       [](const Day& d) { return (d.year == kYear && d.month <= kMonth) || (d.year == kYear - 1 && d.month > kMonth); },
       true,
       {"April", "May", "June", "July", "August", "September", "October", "November", "December", "January", "February",
        "March"}},
  };

  for (const Described& entry : entries) {
    const std::string title = entry.fact("text");
    SCOPED_TRACE(title);
    click(entry.centre());
    auto titled = [&](const Described& d) { return isWindowTitled(d, title); };
    std::string slug = title;
    std::replace(slug.begin(), slug.end(), ' ', '-');
    std::transform(slug.begin(), slug.end(), slug.begin(), [](unsigned char c) { return std::tolower(c); });

    auto period = std::find_if(periods.begin(), periods.end(), [&](const Period& p) { return p.title == title; });
    if (title == "Connections") {
      lines = waitFor([&](const auto& l) { return findLine(l, titled) && valueAfter(l, "Connections:") == "1"; },
                      "one connection");
      EXPECT_EQ(valueAfter(lines, "Connections:"), "1");
    } else if (title == "Traffic Overview") {
      lines = waitFor([&](const auto& l) { return findLine(l, titled) && !valueAfter(l, "Total Download").empty(); },
                      "the traffic overview");
      EXPECT_PRED2(showsSize, valueAfter(lines, "Upload Today"), today.upload);
      EXPECT_PRED2(showsSize, valueAfter(lines, "Download Today"), today.download);
      EXPECT_PRED2(showsSize, valueAfter(lines, "Upload This Month"), month.upload);
      EXPECT_PRED2(showsSize, valueAfter(lines, "Download This Month"), month.download);
      EXPECT_PRED2(showsSize, valueAfter(lines, "Total Upload"), total.upload);
      EXPECT_PRED2(showsSize, valueAfter(lines, "Total Download"), total.download);
    } else if (period != periods.end()) {
      auto graph = [](const Described& d) { return d.kind == "Vistel::DoubleBarGraph"; };
      lines = waitFor([&](const auto& l) { return findLine(l, titled) && findLine(l, graph); }, "the period's graph");
      const Described* chart = findLine(lines, graph);
      ASSERT_TRUE(chart);
      EXPECT_EQ(chart->fact("columns"), std::to_string(period->labels.size()));
      EXPECT_EQ(split(chart->fact("labels-x"), '|'), period->labels);
      // The period's whole traffic, and the value axis: five labels from 0
      // in equal steps to a maximum above the highest bar, at most twice it.
      Traffic whole = withLive(period->within);
      EXPECT_PRED2(showsSize, valueAfter(lines, "Download"), whole.download);
      EXPECT_PRED2(showsSize, valueAfter(lines, "Upload"), whole.upload);
      std::map<Day, Traffic> columns;
      for (const auto& [day, traffic] : history_) {
        if (!period->within(day)) continue;
        Day key = period->byMonth ? Day{day.year, day.month, 1} : day;
        columns[key].download += traffic.download;
        columns[key].upload += traffic.upload;
      }
      double highest = 0;
      for (const auto& [day, traffic] : columns)
        highest = std::max<double>({highest, double(traffic.download), double(traffic.upload)});
      auto axis = split(chart->fact("labels-y"), '|');
      ASSERT_EQ(axis.size(), 5u) << chart->fact("labels-y");
      auto top = sizeIn(axis[4]);
      ASSERT_TRUE(top) << axis[4];
      EXPECT_GE(*top, highest) << axis[4];
      EXPECT_LE(*top, 2 * highest) << axis[4];
      for (int i = 0; i < 5; ++i) {
        auto label = sizeIn(axis[i]);
        ASSERT_TRUE(label) << axis[i];
        EXPECT_NEAR(*label, *top * i / 4, *top * 0.01) << axis[i];
      }
    } else {
      lines = waitFor([&](const auto& l) { return findLine(l, titled) != nullptr; }, "the page's title");
    }
    EXPECT_TRUE(findLine(lines, titled)) << "window title";
    EXPECT_TRUE(findLine(lines, [&](const Described& d) {
      return d.kind == "item" && d.fact("text") == title && d.fact("selected") == "yes";
    })) << "the sidebar marks the page shown";
    screenshot("main-window-" + slug + ".png");
  }

  // Last week: hover Wednesday's column with a still pointer, click its
  // delete symbol and confirm.
  const Described* lastWeek = nullptr;
  for (const auto& e : entries) {
    if (e.fact("text") == "Last Week") lastWeek = &e;
  }
  ASSERT_TRUE(lastWeek);
  click(lastWeek->centre());
  auto graph = [](const Described& d) { return d.kind == "Vistel::DoubleBarGraph"; };
  lines = waitFor(
      [&](const auto& l) {
        return findLine(l, [](const Described& d) { return isWindowTitled(d, "Last Week"); }) && findLine(l, graph);
      },
      "last week's graph");
  const Described* chart = findLine(lines, graph);
  ASSERT_TRUE(chart);
  auto centres = split(chart->fact("column-x"), ',');
  ASSERT_EQ(centres.size(), 7u);
  const QPoint origin = chart->rect.topLeft();
  xdotool({"mousemove", std::to_string(origin.x() + std::stoi(centres[2])), std::to_string(chart->rect.center().y())});
  lines = waitFor(
      [&](const auto& l) {
        const Described* c = findLine(l, graph);
        return c && c->fact("hovered") == "2" && !c->fact("delete").empty();
      },
      "Wednesday's column hovered with its delete symbol");
  chart = findLine(lines, graph);
  ASSERT_TRUE(chart);
  auto box = split(chart->fact("delete"), ',');
  ASSERT_EQ(box.size(), 4u);
  // The read-out above the graph shows the hovered day.
  const Traffic wednesday = history_.at({kYear, kMonth, 11});
  EXPECT_TRUE(findLine(lines, [](const Described& d) { return d.fact("text") == "Traffic of the selected day"; }));
  EXPECT_PRED2(showsSize, valueAfter(lines, "Download"), wednesday.download);
  EXPECT_PRED2(showsSize, valueAfter(lines, "Upload"), wednesday.upload);
  screenshot("main-window-last-week-hover.png");
  click(
      {origin.x() + std::stoi(box[0]) + std::stoi(box[2]) / 2, origin.y() + std::stoi(box[1]) + std::stoi(box[3]) / 2});
  auto yes = [](const Described& d) { return d.kind == "QPushButton" && d.fact("text") == "Yes"; };
  lines = waitFor([&](const auto& l) { return findLine(l, yes) != nullptr; }, "the question whether to delete");
  ASSERT_TRUE(findLine(lines, yes));
  screenshot("main-window-last-week-question.png");
  click(findLine(lines, yes)->centre());
  // The pointer leaves the window: the read-out shows the whole week again.
  xdotool({"mousemove", "1100", "800"});
  Traffic week =
      withLive([](const Day& d) { return d.year == kYear && d.month == kMonth && d.day >= 9 && d.day <= 15; });
  lines = waitFor(
      [&](const auto& l) {
        return !findLine(l, yes) && showsSize(valueAfter(l, "Download"), week.download - wednesday.download);
      },
      "the week without Wednesday");
  EXPECT_PRED2(showsSize, valueAfter(lines, "Download"), week.download - wednesday.download);
  screenshot("main-window-last-week-deleted.png");

  quit();

  // The history after SIGTERM: Wednesday of the shown interface is gone, its
  // neighbours and the other interface's Wednesday are as they were, today
  // holds the morning and the live traffic.
  Ostravo::Database history(historyFile());
  ASSERT_EQ(history.status(), Ostravo::Database::Status::open);
  auto& cache = history.cache();
  auto stored = cache.dayTotal(kShown, 11, kMonth, kYear);
  EXPECT_EQ(stored.download, 0u);
  EXPECT_EQ(stored.upload, 0u);
  for (int day : {10, 12}) {
    EXPECT_EQ(cache.dayTotal(kShown, day, kMonth, kYear).download, history_.at({kYear, kMonth, day}).download) << day;
  }
  EXPECT_EQ(cache.dayTotal(kOther, 11, kMonth, kYear).download, kOtherDay);
  auto morningAndLive = cache.dayTotal(kShown, kDay, kMonth, kYear);
  EXPECT_NEAR(double(morningAndLive.download), double(today.download), 0.01 * today.download);
  EXPECT_NEAR(double(morningAndLive.upload), double(today.upload), 0.01 * today.upload);
}

// The colour most pixels of the area have, leaving out those for which skip
// is true.
template <typename Skip>
QColor commonColour(const QImage& image, const QRect& area, Skip skip) {
  std::map<QRgb, int> counts;
  const QRect within = area.intersected(image.rect());
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (!skip(x, y)) ++counts[image.pixel(x, y)];
  QRgb best = 0;
  int most = -1;
  for (const auto& [colour, n] : counts) {
    if (n > most) {
      best = colour;
      most = n;
    }
  }
  return QColor(best);
}

// The colour most pixels of the area have (the background).
QColor commonColour(const QImage& image, const QRect& area) {
  return commonColour(image, area, [](int, int) { return false; });
}

// How far the lightest or darkest pixel of the area lies from its background.
int contrastIn(const QImage& image, const QRect& area) {
  const int background = commonColour(image, area).lightness();
  int most = 0;
  const QRect within = area.intersected(image.rect());
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      most = std::max(most, std::abs(QColor(image.pixel(x, y)).lightness() - background));
  return most;
}

// The colour most pixels of the window have where no other window lies (the
// description does not tell which lies above).
QColor backgroundOf(const QImage& image, const std::vector<Described>& lines, const Described& window) {
  std::vector<QRect> above;
  for (const Described& d : lines) {
    if (&d != &window && d.depth == 0 && d.kind == "platform::Window") above.push_back(d.rect);
  }
  const QRect within = window.rect.intersected(image.rect());
  // A window that lies wholly on another one (the settings window on the
  // main window) is taken whole.
  const bool inside = std::any_of(above.begin(), above.end(), [&](const QRect& r) { return r.contains(within); });
  if (inside) above.clear();
  return commonColour(image, within, [&](int x, int y) {
    return std::any_of(above.begin(), above.end(), [&](const QRect& r) { return r.contains(x, y); });
  });
}

// Whether another window overlaps part of the area.
bool overlapsAnother(const std::vector<Described>& lines, const Described& window, const QRect& area) {
  for (const Described& d : lines) {
    if (&d != &window && d.depth == 0 && d.kind == "platform::Window" && d.rect.intersects(area)) return true;
  }
  return false;
}

// Every window shown: its background in the appearance, and every text in
// it that no other window covers standing out from what lies behind it.
void expectReadable(const QImage& image, const std::vector<Described>& lines, bool dark, const std::string& where) {
  const Described* window = nullptr;
  int texts = 0;
  for (const Described& d : lines) {
    if (d.depth == 0) {
      window = d.kind == "platform::Window" ? &d : nullptr;
      if (!window) continue;
      const int background = backgroundOf(image, lines, d).lightness();
      if (dark) {
        EXPECT_LT(background, 110) << where << ": the background of \"" << d.fact("title") << "\"";
      } else {
        EXPECT_GT(background, 160) << where << ": the background of \"" << d.fact("title") << "\"";
      }
      continue;
    }
    if (!window || d.fact("text").empty() || d.kind == "entry") continue;
    if (d.rect.width() < 6 || d.rect.height() < 6 || !window->rect.contains(d.rect.center())) continue;
    if (overlapsAnother(lines, *window, d.rect)) continue;
    ++texts;
    EXPECT_GE(contrastIn(image, d.rect.intersected(window->rect)), 45)
        << where << ": \"" << d.fact("text") << "\" (" << d.kind << ") does not stand out";
  }
  EXPECT_GT(texts, 0) << where;
}

// The desktop asks for dark through its portal while Qt's palette is light:
// every page of the main window, the settings window and the overlay are
// dark and readable; the desktop switching to light reaches every one of
// them while they are open.
TEST_F(MainWindowOnXvfb, EveryPageIsReadableDarkAndLightAndASchemeChangeReachesEveryWindow) {
  startPortal(1);
  start();
  auto lines = openMainWindow();
  ASSERT_TRUE(findLine(lines, [](const Described& d) { return isWindowTitled(d, "Overview"); })) << lastText();
  std::vector<Described> entries = sidebarEntries(lines);
  ASSERT_EQ(entries.size(), 9u) << lastText();
  for (const Described& entry : entries) {
    const std::string title = entry.fact("text");
    click(entry.centre());
    lines = waitFor(
        [&](const auto& l) { return findLine(l, [&](const Described& d) { return isWindowTitled(d, title); }); },
        "the page's title");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    std::string slug = title;
    std::replace(slug.begin(), slug.end(), ' ', '-');
    std::transform(slug.begin(), slug.end(), slug.begin(), [](unsigned char c) { return std::tolower(c); });
    QImage image = grabDescribed("dark-" + slug + ".png", lines);
    expectReadable(image, lines, true, "dark " + title);
  }

  // The settings window from the sidebar's button, the overlay from its key.
  auto settingsButton = [](const Described& d) { return d.fact("text") == "Settings\u2026"; };
  ASSERT_TRUE(findLine(lines, settingsButton)) << lastText();
  click(findLine(lines, settingsButton)->centre());
  auto windows = [](const std::vector<Described>& l) {
    int n = 0;
    for (const auto& d : l) n += d.depth == 0 && d.kind == "platform::Window";
    return n;
  };
  lines = waitFor([&](const auto& l) { return windows(l) >= 2; }, "the settings window");
  // Back in the main window (its shown entry again), Ctrl+O shows the overlay.
  const Described* shown =
      findLine(lines, [](const Described& d) { return d.kind == "item" && d.fact("text") == "Last Year"; });
  ASSERT_TRUE(shown) << lastText();
  click(shown->centre());
  xdotool({"key", "ctrl+o"});
  lines = waitFor([&](const auto& l) { return windows(l) >= 3; }, "the overlay after Ctrl+O");
  ASSERT_EQ(windows(lines), 3) << lastText();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  {
    QImage image = grabDescribed("dark-three-windows.png", lines);
    ASSERT_EQ(windows(lines), 3) << lastText();
    expectReadable(image, lines, true, "dark, three windows");
  }

  // The desktop turns light: every open window follows.
  const auto changed = std::chrono::steady_clock::now();
  changeScheme(2);
  bool allLight = false;
  for (int i = 0; i < 20 && !allLight; ++i) {
    QImage image = grab("light-three-windows.png");
    allLight = true;
    for (const auto& d : lines) {
      if (d.depth == 0 && d.kind == "platform::Window" && backgroundOf(image, lines, d).lightness() <= 160)
        allLight = false;
    }
  }
  const auto repainted =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - changed);
  EXPECT_TRUE(allLight) << "not every window followed the desktop to light";
  std::cout << "scheme change to every open window repainted: at most " << repainted.count() << " ms\n";
  RecordProperty("schemeChangeRepaintedMs", int(repainted.count()));
  {
    QImage image = grabDescribed("light-three-windows.png", lines);
    expectReadable(image, lines, false, "light, three windows");
  }
  quit();
}

// With a window manager that draws frames: the main window opens centred on
// first use, beside the overlay rather than under it, and then where it
// was, at the same size, start after start; the overlay keeps its place.
TEST_F(MainWindowOnXvfb, TheWindowsKeepTheirFramesOverRestartsAndTheMainWindowOpensBesideTheOverlay) {
  startWindowManager();
  // The overlay at the top of the screen, in the middle: where a centred
  // main window would lie under it.
  showOverlayAtStart("525 40 230 84");
  auto isMain = [](const Described& d) { return isWindowTitled(d, "Overview"); };
  auto isOverlay = [](const Described& d) {
    return d.depth == 0 && d.kind == "platform::Window" && d.fact("title").empty();
  };
  std::optional<QRect> firstMain, firstOverlay;
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE("start " + std::to_string(run + 1));
    fs::remove(descriptionFile());
    start();
    auto lines = openMainWindow();
    // The window manager has placed it and drawn its frame.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    lines = waitFor([&](const auto& l) { return findLine(l, isMain) && findLine(l, isOverlay); }, "both windows");
    const Described* main = findLine(lines, isMain);
    const Described* overlay = findLine(lines, isOverlay);
    ASSERT_TRUE(main && overlay) << lastText();
    screenshot("frames-start-" + std::to_string(run + 1) + ".png");
    if (run == 0) {
      // Centred across, and clear of the overlay with its frame's title bar
      // (openbox draws one of about 20 pixels).
      EXPECT_NEAR(main->rect.center().x(), 640, 8) << "x " << main->rect.x();
      EXPECT_FALSE(main->rect.adjusted(0, -16, 0, 0).intersects(overlay->rect))
          << "the main window opened under the overlay";
      firstMain = main->rect;
      firstOverlay = overlay->rect;
    } else {
      EXPECT_EQ(main->rect, *firstMain) << "the main window moved or grew";
      EXPECT_EQ(overlay->rect, *firstOverlay) << "the overlay moved or grew";
    }
    quit();
  }
}

// A window's property as the server holds it: its type's format (8, 16 or
// 32) and bytes; absent when the window has none.
struct XProperty {
  int format = 0;
  std::string bytes;
};
std::optional<XProperty> readProperty(xcb_connection_t* x, xcb_window_t window, const std::string& name) {
  auto* atom =
      xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
  if (!atom) return std::nullopt;
  xcb_atom_t id = atom->atom;
  std::free(atom);
  if (id == XCB_ATOM_NONE) return std::nullopt;
  // At most 4 MB: far more than the largest icon a program sends.
  auto* reply =
      xcb_get_property_reply(x, xcb_get_property(x, 0, window, id, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
  if (!reply) return std::nullopt;
  std::optional<XProperty> property;
  if (reply->type != XCB_ATOM_NONE) {
    // The value's length in bytes.
    property = XProperty{reply->format, std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                                                    static_cast<std::size_t>(xcb_get_property_value_length(reply)))};
  }
  std::free(reply);
  return property;
}

std::vector<std::uint32_t> cardinals(const std::optional<XProperty>& property) {
  std::vector<std::uint32_t> values;
  if (!property || property->format != 32) return values;
  values.resize(property->bytes.size() / 4);
  std::memcpy(values.data(), property->bytes.data(), values.size() * 4);
  return values;
}

// The pictures of a _NET_WM_ICON property (width, height, then that many
// ARGB pixels, again and again); a malformed rest is left out.
std::vector<QImage> iconPictures(const std::vector<std::uint32_t>& values) {
  std::vector<QImage> pictures;
  for (std::size_t at = 0; at + 2 <= values.size();) {
    std::uint32_t w = values[at], h = values[at + 1];
    if (w == 0 || h == 0 || w > 1024 || h > 1024 || values.size() - at - 2 < std::size_t(w) * h) break;
    QImage picture(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) picture.setPixel(int(x), int(y), values[at + 2 + y * w + x]);
    }
    pictures.push_back(picture);
    at += 2 + std::size_t(w) * h;
  }
  return pictures;
}

// How many pixels of the picture's area are near the colour.
int pixelsNear(const QImage& picture, const QRect& area, QColor colour) {
  int n = 0;
  QRect within = area.intersected(picture.rect());
  for (int y = within.top(); y <= within.bottom(); ++y) {
    for (int x = within.left(); x <= within.right(); ++x) {
      QColor c = picture.pixelColor(x, y);
      n += c.alpha() > 200 && std::abs(c.red() - colour.red()) <= 30 && std::abs(c.green() - colour.green()) <= 30 &&
           std::abs(c.blue() - colour.blue()) <= 30;
    }
  }
  return n;
}

// The application icon's arrows: upload red and download teal.
const QColor kIconUpload(0xe6, 0x4b, 0x3c), kIconDownload(0x1e, 0xbe, 0x9b);

// The main window as the window manager sees it: it carries the
// application's icon in every size a task list or window switcher asks for
// (the program's own picture: it is not installed where the desktop looks),
// openbox draws that icon in the frame's title bar, and its window class is
// the one the application's desktop entry names, so that docks and task
// lists join the window to the entry. The icon stays in the build folder as
// main-window-icon.png, the frame in main-window-frame.png.
TEST_F(MainWindowOnXvfb, TheMainWindowCarriesTheApplicationsIconAndTheClassOfItsDesktopEntry) {
  startWindowManager();
  start();
  auto lines = openMainWindow();
  const Described* main = findLine(lines, [](const Described& d) { return isWindowTitled(d, "Overview"); });
  ASSERT_TRUE(main) << lastText();

  xcb_connection_t* x = xcb_connect(server_->display().c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(x));
  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> closer(x, xcb_disconnect);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  // The managed window named like the main window's first page.
  auto named = [&](xcb_window_t window) {
    auto title = readProperty(x, window, "_NET_WM_NAME");
    return title && title->bytes == "Overview";
  };
  xcb_window_t window = XCB_WINDOW_NONE;
  for (int i = 0; i < 80 && window == XCB_WINDOW_NONE; ++i) {
    for (std::uint32_t client : cardinals(readProperty(x, root, "_NET_CLIENT_LIST"))) {
      if (named(client)) window = client;
    }
    if (window == XCB_WINDOW_NONE) std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  ASSERT_NE(window, XCB_WINDOW_NONE) << "openbox manages no window named Overview";

  // WM_CLASS: the instance and the class name, each ending in a zero byte.
  auto wmClass = readProperty(x, window, "WM_CLASS");
  ASSERT_TRUE(wmClass);
  std::vector<std::string> names;
  for (std::size_t from = 0, end; (end = wmClass->bytes.find('\0', from)) != std::string::npos; from = end + 1)
    names.push_back(wmClass->bytes.substr(from, end - from));
  ASSERT_EQ(names.size(), 2u) << wmClass->bytes;
  const fs::path prefix = fs::path(OSTRAVO_PROGRAM).parent_path().parent_path();
  auto entry = platform::DesktopEntry::load(prefix / "share" / "applications" / "com.kelvane.Mac.Ostravo.desktop");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->value("StartupWMClass").value_or(""), names[1]) << "WM_CLASS " << names[0] << ", " << names[1];

  auto pictures = iconPictures(cardinals(readProperty(x, window, "_NET_WM_ICON")));
  ASSERT_FALSE(pictures.empty()) << "the main window has no _NET_WM_ICON";
  std::vector<int> sizes;
  for (const auto& p : pictures) {
    EXPECT_EQ(p.width(), p.height());
    sizes.push_back(p.width());
  }
  EXPECT_THAT(sizes, testing::IsSupersetOf({16, 32, 48})) << testing::PrintToString(sizes);
  for (const auto& p : pictures) {
    SCOPED_TRACE(std::to_string(p.width()) + " pixels");
    // Each arrow covers about a tenth of the picture.
    const int tenth = p.width() * p.height() / 10;
    EXPECT_GT(pixelsNear(p, p.rect(), kIconUpload), tenth / 2);
    EXPECT_GT(pixelsNear(p, p.rect(), kIconDownload), tenth / 2);
  }
  auto largest = std::max_element(pictures.begin(), pictures.end(),
                                  [](const QImage& a, const QImage& b) { return a.width() < b.width(); });
  largest->save(QString::fromStdString(artifact("main-window-icon.png")));

  // The title bar openbox draws above the window: the frame's top extent.
  auto extents = cardinals(readProperty(x, window, "_NET_FRAME_EXTENTS"));
  ASSERT_EQ(extents.size(), 4u);
  const int top = static_cast<int>(extents[2]);
  ASSERT_GT(top, 8) << "openbox drew no title bar";
  auto* at = xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, window, root, 0, 0), nullptr);
  ASSERT_TRUE(at);
  const QRect titleBar(at->dst_x, at->dst_y - top, main->rect.width(), top);
  std::free(at);
  QImage frame = grab("main-window-frame.png");
  // Openbox draws the icon about 12 pixels high: each arrow is some ten
  // pixels of its colour, which the title bar has nowhere else.
  EXPECT_GT(pixelsNear(frame, titleBar, kIconUpload), 4) << "no icon in the frame: main-window-frame.png";
  EXPECT_GT(pixelsNear(frame, titleBar, kIconDownload), 4) << "no icon in the frame: main-window-frame.png";
  quit();
}

// The lines of each window: a top-level line and those below it.
std::vector<std::vector<Described>> windowsOf(const std::vector<Described>& lines) {
  std::vector<std::vector<Described>> windows;
  for (const auto& d : lines) {
    if (d.depth == 0) windows.emplace_back();
    if (!windows.empty()) windows.back().push_back(d);
  }
  return windows;
}

// The rectangle of the window that shows a line passing the test.
std::optional<QRect> windowShowing(const std::vector<Described>& lines,
                                   const std::function<bool(const Described&)>& test) {
  for (const auto& window : windowsOf(lines)) {
    if (window.front().kind == "platform::Window" && findLine(window, test)) return window.front().rect;
  }
  return std::nullopt;
}

bool isOverlayRate(const Described& d) { return d.fact("image") == "arrow.up.circle.fill"; }

std::string shown(const std::optional<QRect>& r) {
  return r ? "(" + std::to_string(r->x()) + "," + std::to_string(r->y()) + ")" : std::string("nowhere");
}

bool near(const std::optional<QRect>& a, QPoint b) {
  return a && std::abs(a->x() - b.x()) <= 2 && std::abs(a->y() - b.y()) <= 2;
}

// With a window manager (openbox): About and the overlay, both moved by
// their background, stay where they are after a click on them and a click
// on the desktop beside them, and follow a real drag (button down, the
// pointer moved in steps, button up).
TEST_F(MainWindowOnXvfb, AboutAndTheOverlayStayPutAfterAClickAndFollowADrag) {
  startWindowManager();
  showOverlayAtStart("1000 400 230 84");
  start();
  openAbout();
  auto lines =
      waitFor([](const auto& l) { return windowShowing(l, isHomepageLink) && windowShowing(l, isOverlayRate); },
              "About and the overlay");
  // The window manager has placed both and drawn nothing around them.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  lines = waitFor([](const auto&) { return true; }, "a description");

  struct Shown {
    const char* name;
    std::function<bool(const Described&)> test;
  } windows[] = {{"About", isHomepageLink}, {"the overlay", isOverlayRate}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    const std::optional<QRect> before =
        windowShowing(waitFor([](const auto&) { return true; }, "a description"), w.test);
    ASSERT_TRUE(before) << lastText();
    // A click on the background, away from every control; then one on the
    // desktop, 100 points to the left.
    const QPoint background(before->x() + 6, before->y() + before->height() / 2);
    click(background);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    click(QPoint(before->x() - 100, background.y()));
    // Any move shows in the next descriptions (written twice a second).
    lines = waitFor([&](const auto& l) { return !near(windowShowing(l, w.test), before->topLeft()); }, nullptr, 8);
    const std::optional<QRect> afterClicks = windowShowing(lines, w.test);
    std::cout << w.name << ": " << shown(before) << " before the clicks, " << shown(afterClicks) << " after them\n";
    EXPECT_TRUE(near(afterClicks, before->topLeft()))
        << w.name << " moved from " << shown(before) << " to " << shown(afterClicks) << " after two clicks";

    // A drag by (-120, 90) moves it as far.
    const QPoint to = background + QPoint(-120, 90);
    drag(background, to);
    const QPoint expected = before->topLeft() + (to - background);
    lines = waitFor([&](const auto& l) { return near(windowShowing(l, w.test), expected); }, nullptr);
    const std::optional<QRect> afterDrag = windowShowing(lines, w.test);
    std::cout << w.name << ": " << shown(afterDrag) << " after a drag by (-120, 90)\n";
    EXPECT_TRUE(near(afterDrag, expected)) << w.name << " is at " << shown(afterDrag) << " after the drag, not at ("
                                           << expected.x() << "," << expected.y() << ")";
    // And stays there after the next click on the desktop.
    ASSERT_TRUE(afterDrag);
    click(QPoint(afterDrag->x() - 100, afterDrag->y() + 10));
    lines = waitFor([&](const auto& l) { return !near(windowShowing(l, w.test), afterDrag->topLeft()); }, nullptr, 8);
    EXPECT_TRUE(near(windowShowing(lines, w.test), afterDrag->topLeft()))
        << w.name << " followed the click after the drag";
  }
  screenshot("windows-after-drags.png");
  // After a drag a click goes to the control under it: About's button closes it.
  auto isClose = [](const Described& d) { return d.fact("title") == "Close"; };
  ASSERT_TRUE(findLine(lines, isClose)) << lastText();
  click(findLine(lines, isClose)->centre());
  lines = waitFor([](const auto& l) { return !windowShowing(l, isHomepageLink); }, "About closed by its button");
  EXPECT_FALSE(windowShowing(lines, isHomepageLink));
  quit();
}

// The settings window opens centred the first time and, moved by its title
// bar, where it was left after the program started again.
TEST_F(MainWindowOnXvfb, TheSettingsWindowKeepsItsPlaceOverARestart) {
  startWindowManager();
  auto isSettings = [](const Described& d) { return isWindowTitled(d, "Ostravo Settings"); };
  auto openSettings = [&] {
    auto lines = openMainWindow();
    auto settingsButton = [](const Described& d) { return d.fact("text") == "Settings\u2026"; };
    if (!findLine(lines, settingsButton)) return lines;
    // A click that lands while the fresh window is still being mapped is lost.
    for (int attempt = 0; attempt < 3 && !findLine(lines, isSettings); ++attempt) {
      click(findLine(lines, settingsButton)->centre());
      lines = waitFor([&](const auto& l) { return findLine(l, isSettings) != nullptr; }, nullptr, 40);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return waitFor([&](const auto& l) { return findLine(l, isSettings) != nullptr; }, "the settings window");
  };
  start();
  auto lines = openSettings();
  const Described* first = findLine(lines, isSettings);
  ASSERT_TRUE(first) << lastText();
  const QRect centred = first->rect;
  EXPECT_NEAR(centred.center().x(), 640, 8) << "x " << centred.x();
  // Dragged by its title bar (openbox draws it above the content).
  const QPoint grip(centred.center().x(), centred.y() - 8);
  const QPoint to(grip.x() - 250, grip.y() + 120);
  drag(grip, to);
  lines = waitFor(
      [&](const auto& l) {
        const Described* d = findLine(l, isSettings);
        return d && d->rect.x() < centred.x() - 200;
      },
      "the settings window dragged");
  const Described* moved = findLine(lines, isSettings);
  ASSERT_TRUE(moved);
  const QRect left = moved->rect;
  std::cout << "settings window: centred at (" << centred.x() << "," << centred.y() << "), moved to (" << left.x()
            << "," << left.y() << ")\n";
  quit();

  fs::remove(descriptionFile());
  start();
  lines = openSettings();
  const Described* again = findLine(lines, isSettings);
  ASSERT_TRUE(again) << lastText();
  std::cout << "settings window after the restart: (" << again->rect.x() << "," << again->rect.y() << ")\n";
  EXPECT_EQ(again->rect, left) << "the settings window did not come back where it was left";
  screenshot("settings-window-after-restart.png");
  quit();
}

// About's link "Visit the website" with no xdg-open (the program runs without
// PATH): through the desktop portal's OpenURI where there is one, and a
// message that says so where nothing can open it.
TEST_F(MainWindowOnXvfb, ALinkOpensThroughThePortalWithoutXdgOpenAndAMessageSaysWhenNothingCan) {
  startWindowManager();
  fs::create_directories(folder_.path() / "no-programs");
  programPath_ = (folder_.path() / "no-programs").string();
  for (const bool portal : {true, false}) {
    SCOPED_TRACE(portal ? "with the portal" : "without a portal");
    if (portal) startPortal(0);
    busAddress_ = portal ? busAddress_ : std::string();
    fs::remove(descriptionFile());
    start();
    auto lines = openAbout();
    ASSERT_TRUE(findLine(lines, isHomepageLink)) << lastText();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    click(findLine(lines, isHomepageLink)->centre());
    if (portal) {
      // The double's next line that tells of an address (it may warn first).
      std::optional<std::string> opened;
      while ((opened = portal_->readLine(std::chrono::seconds(20))) && opened->rfind("opened ", 0) != 0) {
      }
      EXPECT_EQ(opened.value_or("nothing"), "opened https://ostravo.example/");
    } else {
      auto isMessage = [](const Described& d) { return d.fact("text") == "The address could not be opened"; };
      lines = waitFor([&](const auto& l) { return findLine(l, isMessage) != nullptr; }, "the message");
      EXPECT_TRUE(findLine(lines, [](const Described& d) {
        return d.fact("text").find("https://ostravo.example/") != std::string::npos;
      })) << lastText();
      // The window manager maps and draws it.
      std::this_thread::sleep_for(std::chrono::seconds(1));
      screenshot("cannot-open-address.png");
      xdotool({"key", "Return"});
    }
    quit();
  }
}

int windowCount(const std::vector<Described>& lines) {
  int n = 0;
  for (const auto& d : lines) n += d.depth == 0 && d.kind == "platform::Window";
  return n;
}

// The windows driven from the keyboard, key by key: Escape closes the
// first-start dialog and Return the About window (their one button); in
// the sidebar Down steps from the last entry of a group over the next
// heading; Ctrl+W closes the main and the settings window; Ctrl+Q, which
// the status menu shows, quits from a window of the program.
TEST_F(MainWindowOnXvfb, TheKeyboardDrivesTheWindows) {
  startWindowManager();
  {
    platform::ScopedDefaultsRoot root(folder_.path() / "config" / "Ostravo");
    platform::UserDefaults::standard()->set(Ostravo::Settings::wasStarted.key, false);
  }
  start();
  auto lines = waitFor([](const auto& l) { return windowCount(l) == 1; }, "the first-start dialog");
  ASSERT_EQ(windowCount(lines), 1) << lastText();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  xdotool({"key", "Escape"});
  lines = waitFor([](const auto& l) { return windowCount(l) == 0; }, "the first-start dialog closed by Escape");
  EXPECT_EQ(windowCount(lines), 0);

  openAbout();
  lines = waitFor([](const auto& l) { return windowCount(l) == 1; }, "the About window");
  ASSERT_EQ(windowCount(lines), 1) << lastText();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  xdotool({"key", "Return"});
  lines = waitFor([](const auto& l) { return windowCount(l) == 0; }, "the About window closed by Return");
  EXPECT_EQ(windowCount(lines), 0);

  // The sidebar: from "Connections", the last entry of its group, Down
  // goes to "Traffic Overview", and Up comes back.
  lines = openMainWindow();
  auto entry = [](const std::string& title) {
    return [title](const Described& d) { return d.kind == "item" && d.fact("text") == title; };
  };
  ASSERT_TRUE(findLine(lines, entry("Connections"))) << lastText();
  auto onConnections = [](const auto& l) {
    return findLine(l, [](const Described& d) { return isWindowTitled(d, "Connections"); }) != nullptr;
  };
  // A click lost on a busy machine is made again (see the settings window below).
  for (int attempt = 0; attempt < 3 && !onConnections(lines); ++attempt) {
    click(findLine(lines, entry("Connections"))->centre());
    lines = waitFor(onConnections, nullptr, 40);
  }
  ASSERT_TRUE(onConnections(lines)) << "the connections page never showed:\n" << lastText();
  xdotool({"key", "Down"});
  lines = waitFor(
      [](const auto& l) {
        return findLine(l, [](const Described& d) { return isWindowTitled(d, "Traffic Overview"); });
      },
      "Down from the last entry of the group on the next group's first entry");
  EXPECT_TRUE(findLine(lines, [](const Described& d) {
    return d.kind == "item" && d.fact("text") == "Traffic Overview" && d.fact("selected") == "yes";
  })) << lastText();
  xdotool({"key", "Up"});
  lines = waitFor(
      [](const auto& l) { return findLine(l, [](const Described& d) { return isWindowTitled(d, "Connections"); }); },
      "Up back over the heading");

  // Ctrl+W closes the main window, and the settings window.
  xdotool({"key", "ctrl+w"});
  lines = waitFor([](const auto& l) { return windowCount(l) == 0; }, "the main window closed by Ctrl+W");
  EXPECT_EQ(windowCount(lines), 0);
  lines = openMainWindow();
  auto settingsButton = [](const Described& d) { return d.fact("text") == "Settings\u2026"; };
  ASSERT_TRUE(findLine(lines, settingsButton)) << lastText();
  // A click that lands while the freshly opened window is still being
  // mapped on a busy machine is lost: click again until the window opens.
  for (int attempt = 0; attempt < 3 && windowCount(lines) != 2; ++attempt) {
    click(findLine(lines, settingsButton)->centre());
    lines = waitFor([](const auto& l) { return windowCount(l) == 2; }, nullptr, 40);
  }
  ASSERT_EQ(windowCount(lines), 2) << "the settings window never opened:\n" << lastText();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Its page buttons: Tab reaches them, Right and Left switch the page.
  auto chosenPage = [](const std::vector<Described>& l) {
    std::vector<std::string> checked;
    for (const auto& d : l)
      if (d.kind == "QToolButton" && d.fact("checked") == "yes" &&
          (d.fact("text") == "General" || d.fact("text") == "Status Item" || d.fact("text") == "Sensor Helper"))
        checked.push_back(d.fact("text"));
    return checked.size() == 1 ? checked.front() : std::string();
  };
  const std::string general = chosenPage(lines);
  ASSERT_FALSE(general.empty()) << lastText();
  std::string now = general;
  for (int tabs = 0; tabs < 12 && now == general; ++tabs) {
    if (tabs > 0) xdotool({"key", "Tab"});
    xdotool({"key", "Right"});
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    now = chosenPage(waitFor([](const auto&) { return true; }, "a description"));
  }
  ASSERT_NE(now, general) << "no Tab reached the page buttons";
  const std::string second = now;
  xdotool({"key", "Right"});
  lines = waitFor([&](const auto& l) { return chosenPage(l) != second && chosenPage(l) != general; }, "the third page");
  EXPECT_FALSE(chosenPage(lines).empty()) << lastText();
  xdotool({"key", "Left"});
  lines = waitFor([&](const auto& l) { return chosenPage(l) == second; }, "Left back to the second page");
  EXPECT_EQ(chosenPage(lines), second);
  xdotool({"key", "ctrl+w"});
  lines = waitFor([](const auto& l) { return windowCount(l) == 1; }, "the settings window closed by Ctrl+W");
  ASSERT_TRUE(findLine(lines, [](const Described& d) { return isWindowTitled(d, "Overview"); })) << lastText();

  // Ctrl+Q from the main window ends the program as the menu's "Quit" does.
  ASSERT_TRUE(findLine(lines, entry("Overview"))) << lastText();
  click(findLine(lines, entry("Overview"))->centre());
  xdotool({"key", "ctrl+q"});
  auto status = program_->waitFor(std::chrono::seconds(20));
  ASSERT_TRUE(status) << "Ctrl+Q did not end the program";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

// The main window's page pane as described: its visible part, how far it is
// scrolled and can be, and the page's texts with where each lies on screen
// (a text field's own line, not its whole frame).
struct PagePane {
  struct Text {
    std::string text;
    QRect extent;
    // Cut at its own field's edge (or shortened with an ellipsis): a
    // letter or more is never drawn.
    bool cutByItsField = false;
  };
  QRect viewport;
  QPoint scrolled, range;
  std::vector<Text> texts;

  // The whole page on screen, as it lies now.
  QRect page() const { return QRect(viewport.topLeft() - scrolled, viewport.size() + QSize(range.x(), range.y())); }
  bool canScrollIntoView(const Text& t) const {
    return page().contains(t.extent) && t.extent.width() <= viewport.width() && t.extent.height() <= viewport.height();
  }
};

std::string rectText(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
         std::to_string(r.y());
}

QPoint pairOf(const std::string& text) {
  auto parts = split(text, ',');
  return parts.size() == 2 ? QPoint(std::stoi(parts[0]), std::stoi(parts[1])) : QPoint(-1, -1);
}

std::optional<PagePane> pagePaneOf(const std::vector<Described>& lines) {
  auto at = std::find_if(lines.begin(), lines.end(), [](const Described& d) { return d.kind == "viewport"; });
  if (at == lines.end()) return std::nullopt;
  PagePane pane;
  pane.viewport = at->rect;
  pane.scrolled = pairOf(at->fact("scrolled"));
  pane.range = pairOf(at->fact("scroll-range"));
  // The page's lines follow, deeper than the viewport's.
  for (auto d = std::next(at); d != lines.end() && d->depth > at->depth; ++d) {
    if (d->fact("text").empty() || d->kind == "item") continue;
    PagePane::Text t{d->fact("text"), d->rect};
    if (auto span = d->fact("text-span"); !span.empty()) {
      const QPoint s = pairOf(span);
      t.extent = QRect(d->rect.x() + s.x(), d->rect.y(), s.y(), d->rect.height());
      t.cutByItsField = s.x() < 0 || s.x() + s.y() > d->rect.width() || d->fact("truncated") == "yes";
    }
    pane.texts.push_back(t);
  }
  return pane;
}

// At the main window's minimum size every page shows its texts or scrolls
// to them, and no text is cut by its own field; the labels under the columns
// neither run together nor are cut.
TEST_F(MainWindowOnXvfb, AtTheMinimumSizeEveryPageShowsOrScrollsToAllItsContent) {
  {
    platform::ScopedDefaultsRoot root(folder_.path() / "config" / "Ostravo");
    platform::UserDefaults::standard()->set("NSWindow Frame MainWindow", std::string("60 60 640 420"));
  }
  start();
  auto lines = openMainWindow();
  const Described* window = findLine(lines, [](const Described& d) { return isWindowTitled(d, "Overview"); });
  ASSERT_TRUE(window) << lastText();
  EXPECT_EQ(window->rect.size(), QSize(640, 420));
  std::vector<std::string> titles;
  for (const auto& d : sidebarEntries(lines)) titles.push_back(d.fact("text"));
  ASSERT_EQ(titles.size(), 9u) << lastText();
  for (const std::string& title : titles) {
    SCOPED_TRACE(title);
    auto titled = [&](const Described& d) { return isWindowTitled(d, title); };
    auto entry = [&](const Described& d) { return d.kind == "item" && d.fact("text") == title; };
    lines = waitFor([&](const auto& l) { return findLine(l, entry) != nullptr; }, "the entry");
    ASSERT_TRUE(findLine(lines, entry));
    click(findLine(lines, entry)->centre());
    lines = waitFor([&](const auto& l) { return findLine(l, titled) != nullptr; }, "the page");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    lines = waitFor([](const auto&) { return true; }, "a description");
    window = findLine(lines, titled);
    ASSERT_TRUE(window);
    auto pane = pagePaneOf(lines);
    ASSERT_TRUE(pane) << lastText();
    EXPECT_TRUE(window->rect.contains(pane->viewport)) << "the pane lies outside the window";
    EXPECT_EQ(pane->scrolled, QPoint(0, 0));
    ASSERT_FALSE(pane->texts.empty()) << lastText();
    std::string slug = title;
    std::replace(slug.begin(), slug.end(), ' ', '-');
    std::transform(slug.begin(), slug.end(), slug.begin(), [](unsigned char c) { return std::tolower(c); });
    screenshot("minimum-" + slug + ".png");
    // Every text whole in its field, and in view or within scrolling reach.
    bool hidden = false;
    for (const auto& t : pane->texts) {
      EXPECT_FALSE(t.cutByItsField) << "\"" << t.text << "\" is cut by its field";
      EXPECT_TRUE(pane->canScrollIntoView(t))
          << "\"" << t.text << "\" at " << rectText(t.extent) << " cannot be reached in the page at "
          << rectText(pane->page()) << " seen through " << rectText(pane->viewport);
      hidden = hidden || !pane->viewport.contains(t.extent);
    }
    if (hidden) {
      EXPECT_TRUE(pane->range != QPoint(0, 0)) << "texts out of view, and the pane does not scroll";
      // Scrolled to the end, down and right, with the pointer over the page:
      // the pane goes all the way, and nothing of the page stays beyond its
      // end. The connections page is live (a name lookup's socket comes and
      // goes), so the end is judged on one description, where the pane
      // shows its own range's end; a page that grew meanwhile is scrolled on.
      const QPoint over = pane->viewport.center();
      xdotool({"mousemove", std::to_string(over.x()), std::to_string(over.y())});
      auto scrollToTheEnd = [&] {
        xdotool({"click", "--repeat", "25", "--delay", "20", "5"});
        xdotool({"click", "--repeat", "25", "--delay", "20", "7"});
      };
      scrollToTheEnd();
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      lines = waitFor(
          [&](const auto& l) {
            auto now = pagePaneOf(l);
            if (now && now->scrolled == now->range) return true;
            scrollToTheEnd();
            return false;
          },
          "the pane scrolled to its end");
      screenshot("minimum-" + slug + "-scrolled.png");
      auto scrolled = pagePaneOf(lines);
      ASSERT_TRUE(scrolled);
      for (const auto& t : scrolled->texts) {
        EXPECT_FALSE(t.extent.bottom() > scrolled->viewport.bottom() || t.extent.right() > scrolled->viewport.right())
            << "\"" << t.text << "\" at " << rectText(t.extent) << " stays beyond the end of the pane seen through "
            << rectText(scrolled->viewport);
      }
      xdotool({"click", "--repeat", "25", "--delay", "20", "4"});
      xdotool({"click", "--repeat", "25", "--delay", "20", "6"});
    }
    // The labels under the columns: far enough apart, whole or shortened.
    if (const Described* chart =
            findLine(lines, [](const Described& d) { return d.kind == "Vistel::DoubleBarGraph"; })) {
      auto drawn = split(chart->fact("labels-drawn"), '|');
      auto centres = split(chart->fact("column-x"), ',');
      auto all = split(chart->fact("labels-x"), '|');
      ASSERT_EQ(drawn.size(), centres.size()) << chart->fact("labels-drawn");
      ASSERT_EQ(all.size(), centres.size());
      int previous = -1000;
      std::size_t widest = 0;
      for (const auto& label : drawn) widest = std::max(widest, label.size());
      for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i].empty()) continue;
        EXPECT_TRUE(drawn[i] == all[i] || (drawn[i].size() == 3 && all[i].rfind(drawn[i], 0) == 0))
            << "\"" << drawn[i] << "\" for \"" << all[i] << "\"";
        const int x = std::stoi(centres[i]);
        // Two labels' centres at least a label's width apart (9-point text).
        EXPECT_GE(x - previous, int(widest) * 5) << "labels run together at " << drawn[i];
        previous = x;
      }
    }
  }
  quit();
}

}  // namespace

// ---- Readable texts in both appearances ----

// A window of the program (a platform window, a dialog) on the description.
bool isProgramWindow(const Described& d) {
  return d.depth == 0 && (d.kind == "platform::Window" || d.kind == "QDialog" || d.kind == "QMessageBox");
}

class ReadableTexts : public MainWindowOnXvfb {
 protected:
  // Every text of the windows the test picks, measured on a screenshot
  // against what lies behind it; a failure for each one below its ratio.
  // The rows of the table go to the standard output.
  void expectContrast(const std::string& where, const std::function<bool(const Described&)>& window) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    std::vector<Described> lines;
    std::string slug = where;
    std::replace(slug.begin(), slug.end(), ' ', '-');
    QImage image = grabDescribed("contrast-" + slug + ".png", lines);
    std::vector<QRect> windows;
    for (const auto& d : lines)
      if (isProgramWindow(d)) windows.push_back(d.rect);
    const Described* in = nullptr;
    int measured = 0;
    for (const Described& d : lines) {
      if (d.depth == 0) {
        in = isProgramWindow(d) && window(d) ? &d : nullptr;
        continue;
      }
      if (!in) continue;
      const QRect ring = testing_support::rectFact(d.fact("text-rect")).value_or(QRect()).adjusted(-2, -2, 2, 2);
      // Another window over part of it: which lies above is not described,
      // but one that holds the whole window (the main window under the
      // settings window, which opens on it) lies below.
      if (std::any_of(windows.begin(), windows.end(),
                      [&](const QRect& r) { return r != in->rect && !r.contains(in->rect) && r.intersects(ring); }))
        continue;
      // A control switched off (the helper's switch where no helper is
      // installed) is drawn faint on purpose, as inactive controls are.
      if (d.fact("enabled") == "no") continue;
      auto contrast = testing_support::measureText(image, d, in->rect);
      if (!contrast) continue;
      ++measured;
      std::cout << "contrast | " << where << " | " << d.kind << " | " << contrast->text.substr(0, 40) << " | "
                << std::fixed << std::setprecision(2) << contrast->ratio << " | needs " << contrast->needed << "\n";
      EXPECT_GE(contrast->ratio, contrast->needed)
          << where << ": \"" << contrast->text << "\" (" << d.kind << ") at " << rectText(contrast->rect) << " in "
          << contrast->glyphs.name().toStdString() << " on " << contrast->background.name().toStdString();
    }
    EXPECT_GT(measured, 0) << where << ": no text measured\n" << lastText();
  }

  static std::function<bool(const Described&)> titled(const std::string& title) {
    return [title](const Described& d) { return d.fact("title") == title; };
  }

  int programWindows(const std::vector<Described>& lines) {
    int n = 0;
    for (const auto& d : lines) n += isProgramWindow(d);
    return n;
  }

  // The first-start dialog, the overlay, About, every page of the main
  // window, the settings window's pages with a chosen palette entry and the
  // widget-choice dialog: every text readable in the appearance.
  void checkEveryWindow(int scheme, const std::string& appearance) {
    {
      platform::ScopedDefaultsRoot root(folder_.path() / "config" / "Ostravo");
      auto defaults = platform::UserDefaults::standard();
      defaults->set(Ostravo::Settings::wasStarted.key, false);
      defaults->set(Ostravo::Settings::overlayOnStart.key, true);
      defaults->set("NSWindow Frame OSTOverlayPosition", std::string("1020 780 230 84"));
      defaults->set("NSWindow Frame MainWindow", std::string("40 40 900 640"));
    }
    startPortal(scheme);
    start();
    // The first-start dialog and the overlay come up together.
    auto lines = waitFor([&](const auto& l) { return programWindows(l) >= 2; }, "the first-start dialog and overlay");
    ASSERT_GE(programWindows(lines), 2) << lastText();
    // The overlay stands where its saved frame puts it; the dialog elsewhere.
    auto overlay = [](const Described& d) { return d.rect.topLeft() == QPoint(1020, 780); };
    auto dialog = [](const Described& d) {
      return d.kind == "platform::Window" && d.rect.topLeft() != QPoint(1020, 780);
    };
    expectContrast(appearance + " overlay", overlay);
    expectContrast(appearance + " welcome", dialog);
    xdotool({"key", "Escape"});
    lines = waitFor([&](const auto& l) { return programWindows(l) == 1; }, "the first-start dialog closed");

    // About, from the status menu.
    auto hasBar = [](const Described& d) { return d.kind == "platform::StatusBarWindow"; };
    lines = waitFor([&](const auto& l) { return findLine(l, hasBar) != nullptr; }, "the status bar window");
    ASSERT_TRUE(findLine(lines, hasBar));
    click(findLine(lines, hasBar)->centre());
    auto about = [](const Described& d) { return d.kind == "entry" && d.fact("text").rfind("About Ostravo", 0) == 0; };
    lines = waitFor([&](const auto& l) { return findLine(l, about) != nullptr; }, "the status menu");
    ASSERT_TRUE(findLine(lines, about)) << lastText();
    click(findLine(lines, about)->centre());
    lines = waitFor([&](const auto& l) { return programWindows(l) == 2; }, "the About window");
    expectContrast(appearance + " about", dialog);
    xdotool({"key", "Return"});
    lines = waitFor([&](const auto& l) { return programWindows(l) == 1; }, "About closed");

    // Every page of the main window.
    lines = openMainWindow();
    std::vector<Described> entries = sidebarEntries(lines);
    ASSERT_EQ(entries.size(), 9u) << lastText();
    for (const Described& entry : entries) {
      const std::string title = entry.fact("text");
      click(entry.centre());
      lines = waitFor(
          [&](const auto& l) { return findLine(l, [&](const Described& d) { return isWindowTitled(d, title); }); },
          "the page's title");
      expectContrast(appearance + " " + title, titled(title));
    }

    // The settings window: its three pages.
    auto settingsButton = [](const Described& d) { return d.fact("text") == "Settings\u2026"; };
    ASSERT_TRUE(findLine(lines, settingsButton)) << lastText();
    click(findLine(lines, settingsButton)->centre());
    auto settingsOpen = [](const Described& d) { return isWindowTitled(d, "Ostravo Settings"); };
    lines = waitFor([&](const auto& l) { return findLine(l, settingsOpen) != nullptr; }, "the settings window");
    ASSERT_TRUE(findLine(lines, settingsOpen)) << lastText();
    expectContrast(appearance + " settings general", titled("Ostravo Settings"));
    auto pageButton = [&](const std::string& text) {
      return [text](const Described& d) { return d.kind == "QToolButton" && d.fact("text") == text; };
    };
    ASSERT_TRUE(findLine(lines, pageButton("Status Item"))) << lastText();
    click(findLine(lines, pageButton("Status Item"))->centre());
    // The palette's rows carry no text of their own (their cells do).
    auto paletteRow = [](const Described& d) { return d.kind == "item" && d.fact("text").empty(); };
    lines = waitFor(
        [&](const auto& l) {
          return findLine(l, [](const Described& d) { return d.fact("text") == "Single Line"; }) != nullptr;
        },
        "the layout editor");
    expectContrast(appearance + " settings layout", titled("Ostravo Settings"));
    // A palette entry chosen: its name and description on the selection.
    const Described* row = findLine(lines, paletteRow);
    ASSERT_TRUE(row) << lastText();
    click(row->centre());
    lines = waitFor(
        [&](const auto& l) {
          return findLine(l, [](const Described& d) {
                   return d.kind == "item" && d.fact("selected") == "yes" && d.fact("text").empty();
                 }) != nullptr;
        },
        "a chosen palette entry");
    expectContrast(appearance + " settings layout chosen", titled("Ostravo Settings"));
    // The widget-choice dialog of the preview's first widget.
    const QRect settingsRect = findLine(lines, settingsOpen)->rect;
    auto previewItem = [&](const Described& d) {
      return d.kind.find("LineView") != std::string::npos && settingsRect.contains(d.rect);
    };
    ASSERT_TRUE(findLine(lines, previewItem)) << lastText();
    click(findLine(lines, previewItem)->centre());
    auto sheet = [](const Described& d) { return d.depth == 0 && d.kind == "QDialog"; };
    lines = waitFor([&](const auto& l) { return findLine(l, sheet) != nullptr; }, "the widget-choice dialog");
    ASSERT_TRUE(findLine(lines, sheet)) << lastText();
    expectContrast(appearance + " widget choice", [](const Described& d) { return d.kind == "QDialog"; });
    xdotool({"key", "Escape"});
    lines = waitFor([&](const auto& l) { return findLine(l, sheet) == nullptr; }, "the dialog closed");
    ASSERT_TRUE(findLine(lines, pageButton("Sensor Helper"))) << lastText();
    click(findLine(lines, pageButton("Sensor Helper"))->centre());
    lines = waitFor(
        [&](const auto& l) {
          return findLine(l, [](const Described& d) { return d.fact("text") == "What is the sensor helper?"; }) !=
                 nullptr;
        },
        "the helper page");
    expectContrast(appearance + " settings helper", titled("Ostravo Settings"));
    quit();
  }
};

TEST_F(ReadableTexts, EveryTextIsReadableInTheDarkAppearance) { checkEveryWindow(1, "dark"); }
TEST_F(ReadableTexts, EveryTextIsReadableInTheLightAppearance) { checkEveryWindow(2, "light"); }

// The overview fits its pane across at the window's minimum size and at
// 760x500, from the saved frame and resized while open: no sideways
// scrolling, and every text of the page lies across within the pane.
TEST_F(MainWindowOnXvfb, TheOverviewFitsItsPaneAcrossAtSmallSizes) {
  const std::vector<QSize> sizes = {{640, 420}, {760, 500}};
  auto overviewOf = [](const std::vector<Described>& l) {
    return findLine(l, [](const Described& d) { return isWindowTitled(d, "Overview"); });
  };
  auto expectFits = [&](const std::vector<Described>& lines, const std::string& how) {
    auto pane = pagePaneOf(lines);
    ASSERT_TRUE(pane) << lastText();
    std::cout << "overview " << how << ": reach across " << pane->range.x() << " px\n";
    EXPECT_EQ(pane->range.x(), 0) << how << ": the overview scrolls sideways";
    for (const auto& t : pane->texts) {
      EXPECT_TRUE(t.extent.left() >= pane->viewport.left() && t.extent.right() <= pane->viewport.right())
          << how << ": \"" << t.text << "\" at " << rectText(t.extent) << " runs out of the pane "
          << rectText(pane->viewport);
      EXPECT_FALSE(t.cutByItsField && t.text.find("Connections") != std::string::npos)
          << how << ": \"" << t.text << "\" is cut";
    }
  };
  for (const QSize& size : sizes) {
    const std::string how = "saved " + std::to_string(size.width()) + "x" + std::to_string(size.height());
    SCOPED_TRACE(how);
    {
      platform::ScopedDefaultsRoot root(folder_.path() / "config" / "Ostravo");
      platform::UserDefaults::standard()->set(
          "NSWindow Frame MainWindow", "60 60 " + std::to_string(size.width()) + " " + std::to_string(size.height()));
    }
    fs::remove(descriptionFile());
    start();
    auto lines = openMainWindow();
    lines = waitFor([&](const auto& l) { return overviewOf(l) && overviewOf(l)->rect.size() == size && pagePaneOf(l); },
                    "the overview at its size");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    lines = waitFor([](const auto&) { return true; }, "a description");
    ASSERT_TRUE(overviewOf(lines));
    EXPECT_EQ(overviewOf(lines)->rect.size(), size);
    expectFits(lines, how);
    screenshot("overview-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png");
    quit();
  }
  // Resized while open, from a larger frame.
  {
    platform::ScopedDefaultsRoot root(folder_.path() / "config" / "Ostravo");
    platform::UserDefaults::standard()->set("NSWindow Frame MainWindow", std::string("60 60 1000 700"));
  }
  fs::remove(descriptionFile());
  start();
  auto lines = openMainWindow();
  ASSERT_TRUE(overviewOf(lines)) << lastText();
  for (const QSize& size : sizes) {
    const std::string how = "resized to " + std::to_string(size.width()) + "x" + std::to_string(size.height());
    SCOPED_TRACE(how);
    xdotool(
        {"search", "--name", "^Overview$", "windowsize", std::to_string(size.width()), std::to_string(size.height())});
    lines = waitFor([&](const auto& l) { return overviewOf(l) && overviewOf(l)->rect.size() == size && pagePaneOf(l); },
                    "the overview resized");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    lines = waitFor([](const auto&) { return true; }, "a description");
    expectFits(lines, how);
  }
  quit();
}
