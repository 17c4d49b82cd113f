// The hosting seam on a real X server: a Qt check box hosted in a view is
// switched by a pointer click (xdotool), as a person would, and the screen
// shows it checked; in the dark appearance its window is dark. The
// screenshots (hosting-before.png, hosting-after.png, hosting-dark-*.png)
// stay in the build folder.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdio>
#include <string>

#include "tests/support/Subprocess.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using testing_support::Subprocess;
using testing_support::VirtualDisplay;

struct Pictures {
  QImage before;
  QImage after;
  int x = 0;
  int y = 0;
};

class HostingOnXvfb : public testing::Test {
 protected:
  void SetUp() override {
    if (!display_.display().empty()) return;
    GTEST_SKIP() << display_.whyNot();
  }

  // Starts the probe, clicks its check box and collects both pictures.
  Pictures clickTheBox(bool dark) {
    Pictures run;
    std::vector<std::string> env{"DISPLAY=" + display_.display(), "QT_QPA_PLATFORM=xcb",
                                 "DBUS_SESSION_BUS_ADDRESS=disabled:"};
    std::vector<std::string> args{ARTIFACT_DIR};
    if (dark) args.push_back("dark");
    Subprocess probe(HOSTING_PROBE, args, env);
    auto ready = probe.readLine(std::chrono::seconds(30));
    EXPECT_TRUE(ready && std::sscanf(ready->c_str(), "ready %d %d", &run.x, &run.y) == 2)
        << (ready ? *ready : "no answer");
    if (!ready) return run;
    EXPECT_TRUE(testing_support::onPath("xdotool")) << "xdotool is not installed (scripts/packages/hosting.list)";
    Subprocess click("xdotool", {"mousemove", std::to_string(run.x), std::to_string(run.y), "click", "1"}, env);
    EXPECT_EQ(click.wait(), 0);
    EXPECT_EQ(probe.readLine(std::chrono::seconds(20)), std::optional<std::string>("toggled on"));
    EXPECT_EQ(probe.wait(), 0);
    std::string prefix = std::string(ARTIFACT_DIR) + (dark ? "/hosting-dark-" : "/hosting-");
    run.before.load(QString::fromStdString(prefix + "before.png"));
    run.after.load(QString::fromStdString(prefix + "after.png"));
    return run;
  }

  // Pixels that differ between the pictures around the box's square.
  static int changedAround(const Pictures& run) {
    int changed = 0;
    for (int y = run.y - 8; y <= run.y + 8; ++y) {
      for (int x = run.x - 8; x <= run.x + 8; ++x) {
        if (run.before.pixel(x, y) != run.after.pixel(x, y)) ++changed;
      }
    }
    return changed;
  }

  VirtualDisplay display_{"640x400"};
};

TEST_F(HostingOnXvfb, APointerClickChecksTheHostedBox) {
  Pictures run = clickTheBox(false);
  ASSERT_FALSE(run.before.isNull());
  ASSERT_FALSE(run.after.isNull());
  EXPECT_GT(changedAround(run), 10) << "the check mark does not show on the screen";
  // A light window around the box.
  EXPECT_GT(QColor(run.after.pixel(run.x + 200, run.y)).lightness(), 128);
}

TEST_F(HostingOnXvfb, InTheDarkAppearanceTheHostedBoxIsDrawnDark) {
  Pictures run = clickTheBox(true);
  ASSERT_FALSE(run.after.isNull());
  EXPECT_GT(changedAround(run), 10);
  EXPECT_LT(QColor(run.after.pixel(run.x + 200, run.y)).lightness(), 128);
}

}  // namespace
