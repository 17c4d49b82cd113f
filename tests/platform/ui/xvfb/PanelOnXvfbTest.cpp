// The status item on real panels under Xvfb: xfce4-panel with its status
// tray plugin (a status notifier host, on the test's private session bus),
// and the XEmbed tray host trayer. Both show the icon that stays legible in
// a square slot: the first two texts, one per line. The screenshots stay in
// the build folder (status-item-xfce-panel.png, status-item-xembed-tray.png).

#include <gmock/gmock.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/Subprocess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using testing_support::Subprocess;
using testing_support::TempFolder;
using testing_support::VirtualDisplay;

// One panel along the top edge, 30 pixels high, holding the status tray.
const char* kPanelConfiguration = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)xml";

struct ProbeResult {
  std::string mode;
  bool registered = false;
  QRect rect;
  QImage screenshot;
};

class PanelOnXvfb : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(display_.display().empty()) << display_.whyNot(); }

  std::vector<std::string> environment() const {
    return {"DISPLAY=" + display_.display(),
            "XDG_CONFIG_HOME=" + (home_.path() / "config").string(),
            "XDG_CACHE_HOME=" + (home_.path() / "cache").string(),
            "XDG_DATA_HOME=" + (home_.path() / "data").string(),
            "XDG_RUNTIME_DIR=" + home_.path().string(),
            "QT_QPA_PLATFORM=xcb"};
  }

  ProbeResult probe(const std::string& name, const std::string& kind, std::vector<std::string> env,
                    const std::string& appearance = "light") {
    std::string shot = std::string(ARTIFACT_DIR) + "/" + name;
    Subprocess probe(PANEL_PROBE, {shot, kind, appearance}, env);
    auto line = probe.readLine(std::chrono::seconds(90));
    EXPECT_TRUE(line) << "the probe printed nothing";
    EXPECT_TRUE(probe.waitFor(std::chrono::seconds(20)));
    ProbeResult r;
    char mode[16] = {};
    int registered = 0, x = 0, y = 0, w = 0, h = 0;
    if (line && std::sscanf(line->c_str(), "mode=%15s registered=%d rect=%d,%d,%d,%d", mode, &registered, &x, &y, &w,
                            &h) == 6) {
      r.mode = mode;
      r.registered = registered == 1;
      r.rect = QRect(x, y, w, h);
    } else {
      ADD_FAILURE() << "probe said: " << line.value_or("");
    }
    r.screenshot.load(QString::fromStdString(shot));
    return r;
  }

  std::unique_ptr<Subprocess> startPanelSettings();

  VirtualDisplay display_{"800x600"};
  TempFolder home_;
};

// Dark text pixels on the light panel in the area: whether the upper and the
// lower half of the rows that hold any each hold some, with a gap between
// them (two lines of text, not one smear).
std::pair<int, int> inkRows(const QImage& shot, const QRect& area) {
  std::vector<int> rows;
  QRect box = area.intersected(shot.rect());
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) {
      if (qGray(shot.pixel(x, y)) < 90) {
        rows.push_back(y);
        break;
      }
    }
  }
  // Runs of rows with ink.
  int runs = 0;
  int longest = 0;
  for (std::size_t i = 0, run = 0; i < rows.size(); ++i) {
    if (i == 0 || rows[i] != rows[i - 1] + 1) {
      ++runs;
      run = 0;
    }
    longest = std::max(longest, int(++run));
  }
  return {runs, longest};
}

// The panel's configuration, and its settings daemon first, so that the panel reads it.
std::unique_ptr<Subprocess> PanelOnXvfb::startPanelSettings() {
  const std::string xfconfd = "/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd";
  EXPECT_TRUE(std::filesystem::exists(xfconfd)) << "xfconfd is missing (package xfconf)";
  auto channel = home_.path() / "config/xfce4/xfconf/xfce-perchannel-xml";
  std::filesystem::create_directories(channel);
  std::ofstream(channel / "xfce4-panel.xml") << kPanelConfiguration;
  return std::make_unique<Subprocess>(xfconfd, std::vector<std::string>{}, environment(), true);
}

TEST_F(PanelOnXvfb, AnXfcePanelShowsTheItemAsALegibleIcon) {
  ASSERT_TRUE(testing_support::onPath("xfce4-panel")) << "xfce4-panel is not installed (scripts/packages/panel.list)";
  auto settings = startPanelSettings();
  Subprocess panel("xfce4-panel", {"--disable-wm-check"}, environment(), true);

  ProbeResult r = probe("status-item-xfce-panel.png", "notifier", environment());
  EXPECT_EQ(r.mode, "notifier");
  EXPECT_TRUE(r.registered);
  ASSERT_FALSE(r.screenshot.isNull());
  // The panel's strip along the top holds two separate lines of dark text.
  auto [runs, longest] = inkRows(r.screenshot, QRect(0, 0, 800, 30));
  EXPECT_EQ(runs, 2) << "expected the two lines of the icon in the panel";
  // Digits 8 pixels high or more.
  EXPECT_GE(longest, 8);
  EXPECT_LE(longest, 12);
}

TEST_F(PanelOnXvfb, APanelStartedAfterTheProgramTakesTheItemOver) {
  ASSERT_TRUE(testing_support::onPath("xfce4-panel")) << "xfce4-panel is not installed (scripts/packages/panel.list)";
  auto settings = startPanelSettings();
  std::string shot = std::string(ARTIFACT_DIR) + "/status-item-xfce-panel-late.png";
  // The program first: without a tray it shows the bar window.
  Subprocess probe(PANEL_PROBE, {shot, "late"}, environment());
  auto before = probe.readLine(std::chrono::seconds(30));
  ASSERT_TRUE(before) << "the probe did not show its item";
  EXPECT_EQ(*before, "before-panel mode=window");
  Subprocess panel("xfce4-panel", {"--disable-wm-check"}, environment(), true);
  auto line = probe.readLine(std::chrono::seconds(90));
  ASSERT_TRUE(line) << "the probe printed nothing";
  EXPECT_EQ(line->rfind("mode=notifier registered=1", 0), 0u) << *line;
  QImage screenshot(QString::fromStdString(shot));
  ASSERT_FALSE(screenshot.isNull());
  auto [runs, longest] = inkRows(screenshot, QRect(0, 0, 800, 30));
  EXPECT_EQ(runs, 2) << "expected the two lines of the icon in the panel";
  EXPECT_GE(longest, 4);
}

TEST_F(PanelOnXvfb, AnXEmbedTrayShowsTheItemAsALegibleIconOfItsSlotSize) {
  ASSERT_TRUE(testing_support::onPath("trayer")) << "the tray host trayer is not installed (scripts/packages/ui.list)";
  Subprocess tray("trayer",
                  {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32", "--SetDockType",
                   "true", "--tint", "0xffffff", "--transparent", "false"},
                  environment(), true);
  auto env = environment();
  env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
  ProbeResult r = probe("status-item-xembed-tray.png", "tray", env);
  EXPECT_EQ(r.mode, "tray");
  ASSERT_TRUE(r.rect.isValid());
  // The slot the tray gives (about 22 by 30), where the whole row would be a smear.
  EXPECT_LE(r.rect.width(), 40);
  auto [runs, longest] = inkRows(r.screenshot, r.rect);
  EXPECT_EQ(runs, 2) << "expected two lines of text in the tray slot";
  EXPECT_GE(longest, 8);
}

// A program in the dark appearance on a light tray: the icon is outlined,
// so its lines still stand out of the panel.
TEST_F(PanelOnXvfb, OnALightTrayADarkProgramsIconStaysLegible) {
  ASSERT_TRUE(testing_support::onPath("trayer")) << "the tray host trayer is not installed (scripts/packages/ui.list)";
  Subprocess tray("trayer",
                  {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32", "--SetDockType",
                   "true", "--tint", "0xebebeb", "--transparent", "false"},
                  environment(), true);
  auto env = environment();
  env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
  ProbeResult r = probe("status-item-xembed-tray-dark-program.png", "tray", env, "dark");
  EXPECT_EQ(r.mode, "tray");
  ASSERT_TRUE(r.rect.isValid());
  auto [runs, longest] = inkRows(r.screenshot, r.rect);
  EXPECT_EQ(runs, 2) << "expected two outlined lines in the tray slot";
  EXPECT_GE(longest, 8);
}

}  // namespace
