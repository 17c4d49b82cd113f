// The bar window under a window manager that honours struts (openbox) on a
// virtual X server: it is a dock, it reserves its strip of the top edge, a maximised
// window begins below it, and a row wider than the screen stays on the
// screen with its beginning in view. The screenshots stay in the build
// folder.

#include <gmock/gmock.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/Subprocess.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using testing_support::Subprocess;
using testing_support::VirtualDisplay;

struct Placement {
  QRect bar;
  unsigned strutTop = 0, strutStart = 0, strutEnd = 0;
  QRect maximised;
  std::string type;
  int normalClients = -1;
  QImage screenshot;
};

class BarWindowOnXvfb : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::onPath("openbox")) << "openbox is not installed (scripts/packages/panel.list)";
    ASSERT_FALSE(display_.display().empty()) << display_.whyNot();
    wm_ = std::make_unique<Subprocess>("openbox", std::vector<std::string>{"--sm-disable"},
                                       std::vector<std::string>{"DISPLAY=" + display_.display()}, true);
    // openbox takes the display's window-manager selection when it is ready;
    // a probe started before that is placed without it, so wait for its
    // check window on the root.
    for (int i = 0; i < 150 && !managed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(managed()) << "openbox did not start on " << display_.display();
  }

  bool managed() {
    Subprocess xprop("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, {"DISPLAY=" + display_.display()}, true);
    auto line = xprop.readLine(std::chrono::seconds(5));
    return line && line->find("window id") != std::string::npos;
  }

  Placement probe(const std::string& name, int rowWidth) {
    std::string shot = std::string(ARTIFACT_DIR) + "/" + name;
    Subprocess probe(BAR_WINDOW_PROBE, {shot, std::to_string(rowWidth)},
                     {"DISPLAY=" + display_.display(), "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=disabled:"});
    auto line = probe.readLine(std::chrono::seconds(60));
    EXPECT_TRUE(line) << "the probe printed nothing";
    EXPECT_TRUE(probe.waitFor(std::chrono::seconds(20)));
    Placement p;
    int bx, by, bw, bh, mx, my, mw, mh;
    char type[64] = {};
    if (line &&
        std::sscanf(line->c_str(), "bar=%d,%d,%d,%d strut=%u,%u,%u maximised=%d,%d,%d,%d type=%63s normal-clients=%d",
                    &bx, &by, &bw, &bh, &p.strutTop, &p.strutStart, &p.strutEnd, &mx, &my, &mw, &mh, type,
                    &p.normalClients) == 13) {
      p.bar = QRect(bx, by, bw, bh);
      p.type = type;
      p.maximised = QRect(mx, my, mw, mh);
    } else {
      ADD_FAILURE() << "probe said: " << line.value_or("");
    }
    p.screenshot.load(QString::fromStdString(shot));
    return p;
  }

  VirtualDisplay display_{"800x600"};
  std::unique_ptr<Subprocess> wm_;
};

bool isRed(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
bool isBlue(QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; }

TEST_F(BarWindowOnXvfb, TheBarReservesTheTopEdgeAndAMaximisedWindowBeginsBelowIt) {
  Placement p = probe("bar-window-struts.png", 160);
  ASSERT_TRUE(p.bar.isValid());
  EXPECT_EQ(p.bar.top(), 0);
  EXPECT_EQ(p.bar.right(), 799);
  EXPECT_EQ(p.strutTop, unsigned(p.bar.bottom() + 1));
  EXPECT_EQ(p.strutStart, unsigned(p.bar.left()));
  EXPECT_EQ(p.strutEnd, unsigned(p.bar.right()));
  // A dock: no window of the task list, the pager or window switching.
  EXPECT_EQ(p.type, "_NET_WM_WINDOW_TYPE_DOCK");
  EXPECT_EQ(p.normalClients, 1) << "the maximised window is the only normal window the window manager lists";
  // The maximised window's frame (title bar included) starts at or below the bar's bottom.
  EXPECT_GE(p.maximised.top(), p.bar.bottom() + 1);
  EXPECT_GT(p.maximised.height(), 400);
  // The row is on the screen, red left of blue.
  ASSERT_FALSE(p.screenshot.isNull());
  EXPECT_TRUE(isRed(p.screenshot.pixelColor(p.bar.left() + 6 + 20, 11)));
  EXPECT_TRUE(isBlue(p.screenshot.pixelColor(p.bar.left() + 6 + 60, 11)));
}

TEST_F(BarWindowOnXvfb, ARowWiderThanTheScreenIsCutAtItsFarEnd) {
  Placement p = probe("bar-window-long-row.png", 3600);
  ASSERT_TRUE(p.bar.isValid());
  EXPECT_GE(p.bar.left(), 0);
  EXPECT_LE(p.bar.right(), 799);
  EXPECT_EQ(p.bar.width(), 800);
  // The beginning of the row (red, then blue) is in view at the bar's left.
  ASSERT_FALSE(p.screenshot.isNull());
  EXPECT_TRUE(isRed(p.screenshot.pixelColor(p.bar.left() + 6 + 20, 11)));
  EXPECT_TRUE(isBlue(p.screenshot.pixelColor(p.bar.left() + 6 + 60, 11)));
  EXPECT_GE(p.maximised.top(), p.bar.bottom() + 1);
}

}  // namespace
