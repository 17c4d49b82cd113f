// What the status bar makes of an item's texts where only an icon fits, and
// where the bar window goes on a screen.

#include <gmock/gmock.h>

#include "platform/ui/StatusBar.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace platform;

TEST(StatusBarTexts, ShortenedToSignNumberAndUnit) {
  struct Case {
    const char* text;
    const char* compact;
  } cases[] = {
      {"↑ 2 KB/s", "↑2K"},
      {"↓ 1.05 MB/s", "↓1.1M"},
      {"↓ 512 B/s", "↓512B"},
      {"↑ 123.45 GB", "↑123G"},
      {"↓ 1,5 MB/s", "↓1,5M"},
      {"42 %", "42"},
      {"—", "—"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(compactText(c.text), c.compact) << c.text;
}

// Rows of pixels that hold ink, and whether there is ink in the upper and the lower half.
std::pair<bool, bool> inkHalves(const QImage& image) {
  bool upper = false, lower = false;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) > 128) (y < image.height() / 2 ? upper : lower) = true;
    }
  }
  return {upper, lower};
}

TEST(StatusBarTexts, TheLegibleIconDrawsTheFirstTwoTextsOnePerLineAtTheSlotSize) {
  testing_support::qtApplication();
  for (int side : {16, 22, 48}) {
    QImage icon = legibleIcon({"↑ 2 KB/s", "↓ 1.05 MB/s", "≡ 3 GB"}, side, false);
    ASSERT_EQ(icon.size(), QSize(side, side));
    EXPECT_EQ(inkHalves(icon), std::make_pair(true, true)) << side;
    // Black on a light panel, white on a dark one.
    bool black = false;
    for (int y = 0; y < side && !black; ++y) {
      for (int x = 0; x < side && !black; ++x) black = qAlpha(icon.pixel(x, y)) > 200 && qRed(icon.pixel(x, y)) < 40;
    }
    EXPECT_TRUE(black) << side;
  }
  QImage dark = legibleIcon({"↓ 9 MB/s"}, 22, true);
  bool white = false;
  for (int y = 0; y < 22; ++y) {
    for (int x = 0; x < 22; ++x) white |= qAlpha(dark.pixel(x, y)) > 200 && qRed(dark.pixel(x, y)) > 215;
  }
  EXPECT_TRUE(white);
  EXPECT_EQ(inkHalves(legibleIcon({}, 22, false)), std::make_pair(false, false));
}

TEST(StatusBarTexts, TheBarWindowStaysOnItsScreen) {
  struct Case {
    Rect area;
    double row;
    Rect frame;
  } cases[] = {
      // At the top right of the free area, below a panel of 24 pixels.
      {Rect::make(0, 24, 800, 576), 160, Rect::make(640, 24, 160, 22)},
      // A row wider than the screen: as wide as the screen, never left of it.
      {Rect::make(0, 0, 800, 600), 3600, Rect::make(0, 0, 800, 22)},
      // The second screen of two side by side.
      {Rect::make(1920, 0, 1280, 1024), 5000, Rect::make(1920, 0, 1280, 22)},
      {Rect::make(0, 0, 800, 600), 0, Rect::make(799, 0, 1, 22)},
  };
  for (const Case& c : cases) {
    Rect frame = StatusBar::barWindowFrame(c.area, c.row, 22);
    EXPECT_EQ(frame, c.frame) << c.row;
    EXPECT_GE(frame.minX(), c.area.minX());
    EXPECT_LE(frame.maxX(), c.area.maxX());
  }
}

}  // namespace
