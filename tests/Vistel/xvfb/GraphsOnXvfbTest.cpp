// The library's graphs in a real window on a virtual X server: the probe
// shows bars over a centred text axis (grown, one label selected), lines over
// a point axis, gradient, capsule and multi-colour bars, colour segments over
// a weekly time axis and the LED history view; the screenshot it takes must
// show each where the window says it is. The screenshot stays in the build
// folder (graph_gallery.png).

#include <gmock/gmock.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/Subprocess.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using testing_support::Subprocess;
using testing_support::VirtualDisplay;

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

class GraphsOnXvfb : public testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::onPath("Xvfb")) GTEST_FAIL() << "Xvfb is not installed (package xvfb)";
    display_ = std::make_unique<VirtualDisplay>("1280x720");
    ASSERT_FALSE(display_->display().empty()) << display_->whyNot();
    const std::string shot = std::string(ARTIFACT_DIR) + "/graph_gallery.png";
    Subprocess probe(GRAPH_GALLERY_PROBE, {shot}, {"DISPLAY=" + display_->display(), "QT_QPA_PLATFORM=xcb"});
    while (auto line = probe.readLine(std::chrono::seconds(60))) {
      if (*line == "done") break;
      std::istringstream in(*line);
      std::string name;
      Box b;
      if (in >> name >> b.x >> b.y >> b.w >> b.h) boxes_[name] = b;
    }
    auto status = probe.waitFor(std::chrono::seconds(30));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "the probe failed";
    ASSERT_TRUE(img_.load(QString::fromStdString(shot))) << shot;
    img_ = img_.convertToFormat(QImage::Format_RGB32);
  }

  // The colour at (x, y) inside the named view.
  QColor at(const std::string& view, double x, double y) const {
    const Box& b = boxes_.at(view);
    return img_.pixelColor(b.x + int(x), b.y + int(y));
  }
  // Pixels in the rectangle of the view that pass the test.
  template <typename Test>
  int count(const std::string& view, int x0, int y0, int x1, int y1, Test test) const {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += test(at(view, x, y));
    }
    return n;
  }
  // Whether some pixel within two of (x, y) passes the test.
  template <typename Test>
  bool near(const std::string& view, double x, double y, Test test) const {
    return count(view, int(x) - 2, int(y) - 2, int(x) + 3, int(y) + 3, test) > 0;
  }

  static bool blue(const QColor& c) { return c.blue() > 180 && c.red() < 120 && c.green() < 160; }
  static bool red(const QColor& c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }
  static bool orange(const QColor& c) { return c.red() > 200 && c.green() > 90 && c.green() < 190 && c.blue() < 80; }
  static bool green(const QColor& c) { return c.green() > 120 && c.red() < 100 && c.blue() < 100; }
  static bool grey(const QColor& c) { return c.saturation() < 30; }
  static bool vivid(const QColor& c) { return c.saturation() > 100; }

  std::unique_ptr<VirtualDisplay> display_;
  std::map<std::string, Box> boxes_;
  QImage img_;
};

TEST_F(GraphsOnXvfb, EveryGraphShowsWhereTheWindowPutsIt) {
  ASSERT_EQ(boxes_.size(), 7u);

  // Bars: grown to full height (the flat bars of before the animation are
  // one point high), the zero gives none, the missing value a flat one.
  const double slot = 600.0 / 31, baseline = 200 - 36;
  for (int i : {0, 12, 29}) {
    const double top = baseline - (10 + 3 * i) / 100.0 * baseline;
    EXPECT_TRUE(blue(at("bars", (i + 0.5) * slot, baseline - 4))) << i;
    EXPECT_TRUE(blue(at("bars", (i + 0.5) * slot, top + 3))) << i;
    EXPECT_FALSE(blue(at("bars", (i + 0.5) * slot, top - 4))) << i;
  }
  EXPECT_FALSE(blue(at("bars", 5.5 * slot, baseline - 4)));
  EXPECT_FALSE(blue(at("bars", 9.5 * slot, baseline - 4)));
  // The selected label's fill is dark, with light text; its neighbour pale.
  const int fillLeft = int(12 * slot) + 3, fillRight = int(13 * slot) - 1;
  const int dark = count("bars", fillLeft, 166, fillRight, 199, [](const QColor& c) { return c.lightness() < 60; });
  EXPECT_GT(dark, (fillRight - fillLeft) * 33 / 2);
  EXPECT_GT(count("bars", fillLeft, 166, fillRight, 199, [](const QColor& c) { return c.lightness() > 180; }), 5);
  EXPECT_GT(at("bars", 13.5 * slot, 197).lightness(), 150);

  // Lines: the worker's straight line in red at its 31st value, the
  // positive/negative line in the negative orange at its fourth.
  const double p = 200 - 24 - 2, s = (590 - 4) / 59.0;
  EXPECT_TRUE(near("lines", 30 * s + 1, p - (60 + 20 * std::sin(5.0)) / 100 * p + 1, red));
  EXPECT_TRUE(near("lines", 3 * 146.5 + 1, p - 45 / 100.0 * p + 1, orange));
  EXPECT_TRUE(green(at("lines", 0.6 * 590, 150)));  // the band from half to seven tenths
  EXPECT_FALSE(green(at("lines", 0.4 * 590, 150)));

  // Gradient and capsule bars are coloured; multi-colour bars take their
  // range's colour: low green, high red.
  EXPECT_GT(count("gradient", 300, 20, 395, 190, vivid), 2000);
  EXPECT_GT(count("capsule", 300, 20, 395, 190, vivid), 2000);
  const double multiSlot = 390.0 / 31;
  EXPECT_TRUE(green(at("multicolor", 0.5 * multiSlot, 196)));
  EXPECT_TRUE(red(at("multicolor", 30.5 * multiSlot, 100)));

  // Segments alternate between their two colours along the plot.
  auto sky = [](const QColor& c) { return c.blue() > 200 && c.green() > 100 && c.red() < 60; };
  auto pink = [](const QColor& c) { return c.red() > 200 && c.green() < 150 && c.blue() > 110; };
  EXPECT_GT(count("segments", 0, 150, 800, 190, sky), 3000);
  EXPECT_GT(count("segments", 0, 150, 800, 190, pink), 3000);

  // LEDs (6 points per cell, row 0 at the bottom): the first column is all
  // unlit grey, the last lit to the top, the middle one half way.
  const int h = boxes_.at("leds").h;
  auto cell = [&](int column, int row) { return at("leds", column * 6 + 2.5, h - row * 6 - 2.5); };
  EXPECT_TRUE(grey(cell(0, 0)));
  EXPECT_TRUE(grey(cell(0, 9)));
  EXPECT_TRUE(vivid(cell(59, 0)));
  EXPECT_TRUE(vivid(cell(59, 9)));
  EXPECT_TRUE(vivid(cell(30, 4)));
  EXPECT_TRUE(grey(cell(30, 5)));
}

}  // namespace
