// What the status bar makes of an item's readings where only an icon fits,
// and where the bar window goes on a screen.

#include <gmock/gmock.h>

#include <QPainter>
#include <cmath>

#include <fmt/format.h>

#include "platform/ui/StatusBar.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace platform;

using Direction = IconReading::Direction;

IconReading rate(Direction direction, double value, int decimals, const char* unit) {
  return {direction, value, decimals, unit, {}};
}

const std::vector<IconReading> kBytes = {rate(Direction::Up, 2, 0, "KB/s"), rate(Direction::Down, 1.05, 2, "MB/s")};
const std::vector<IconReading> kBits = {rate(Direction::Up, 13, 0, "Kb/s"), rate(Direction::Down, 1.05, 2, "Mb/s")};

TEST(StatusBarTexts, EachLineRoundsItsNumberToTheSlotAndKeepsItsUnit) {
  testing_support::qtApplication();
  EXPECT_EQ(iconUnit("KB/s"), "K");
  EXPECT_EQ(iconUnit("B/s"), "B");
  EXPECT_EQ(iconUnit("Kb/s"), "Kb");
  EXPECT_EQ(iconUnit("b/s"), "b");
  EXPECT_EQ(iconUnit("%"), "%");
  struct Case {
    std::vector<IconReading> readings;
    int pixels;
    std::vector<std::string> lines;
  } cases[] = {
      // 22 pixels: no room for arrows, one decimal at most.
      {kBytes, 22, {"2K", "1.1M"}},
      {kBits, 22, {"13Kb", "1Mb"}},
      // Larger slots keep more, and arrows where every line has room for one.
      {kBytes, 32, {"2K", "1.05M"}},
      {kBytes, 48, {"2K", "1.05M"}},
      {kBits, 48, {"13Kb", "1.1Mb"}},
      {{rate(Direction::Up, 2, 0, "KB/s"), rate(Direction::Down, 7, 0, "KB/s")}, 48, {"↑2K", "↓7K"}},
      // No value yet, and a value that is no number.
      {{{Direction::Up, std::nullopt, 0, "", ""}, {Direction::Down, std::nullopt, 0, "", "-"}}, 22, {"↑-", "↓-"}},
      {{{Direction::Up, std::nullopt, 0, "", ""}}, 48, {"↑-"}},
      {{{Direction::None, std::nullopt, 0, "", "eth0"}}, 22, {"eth0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(legibleIconLines(c.readings, c.pixels), c.lines) << c.pixels;
}

// Composes the icon over a panel of the colour.
QImage onPanel(const QImage& icon, QColor panel) {
  QImage out(icon.size(), QImage::Format_ARGB32);
  out.fill(panel);
  QPainter p(&out);
  p.drawImage(0, 0, icon);
  return out;
}

double luminance(QColor c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b) {
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The rows of the band [top, bottom) that hold a pixel in at least 4.5:1
// contrast with the panel: first and last, or -1 when none does.
std::pair<int, int> inkRows(const QImage& image, QColor panel, int top, int bottom) {
  int first = -1, last = -1;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (contrast(image.pixelColor(x, y), panel) >= 4.5) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  return {first, last};
}

// The columns of the band that hold such a pixel.
int inkColumns(const QImage& image, QColor panel, int top, int bottom) {
  int columns = 0;
  for (int x = 0; x < image.width(); ++x) {
    for (int y = top; y < bottom; ++y) {
      if (contrast(image.pixelColor(x, y), panel) >= 4.5) {
        ++columns;
        break;
      }
    }
  }
  return columns;
}

TEST(StatusBarTexts, At22PixelsTwoLinesOfDigitsAtLeast8PixelsHighReadOnLightAndDarkPanels) {
  testing_support::qtApplication();
  const QColor light(0xeb, 0xeb, 0xeb), dark(0x30, 0x30, 0x30);
  // A sheet to look at (legible-icons.png): each kind of icon on each kind
  // of panel, at 22, 32 and 48 pixels, drawn four times larger.
  QImage sheet(4 * (8 + 2 * (22 + 32 + 48 + 12)), 4 * (4 * 56 + 8), QImage::Format_ARGB32);
  sheet.fill(Qt::gray);
  {
    QPainter p(&sheet);
    int row = 0;
    for (const auto* readings : {&kBytes, &kBits}) {
      for (bool darkIcon : {false, true}) {
        int x = 8;
        for (QColor panel : {light, dark}) {
          for (int side : {22, 32, 48}) {
            QImage shown = onPanel(legibleIcon(*readings, side, iconColors(darkIcon)), panel);
            p.drawImage(QRect(4 * x, 4 * (row * 56 + 4), 4 * side, 4 * side), shown);
            x += side + 4;
          }
        }
        ++row;
      }
    }
  }
  sheet.save(QString(ARTIFACT_DIR) + "/legible-icons.png");
  for (const auto* readings : {&kBytes, &kBits}) {
    // The program's appearance need not be the panel's: both kinds of icon
    // on both kinds of panel.
    for (bool darkIcon : {false, true}) {
      const QImage icon = legibleIcon(*readings, 22, iconColors(darkIcon));
      ASSERT_EQ(icon.size(), QSize(22, 22));
      for (QColor panel : {light, dark}) {
        const QImage shown = onPanel(icon, panel);
        const std::string what = fmt::format("{} icon on {} panel, {}", darkIcon ? "dark" : "light",
                                             panel == light ? "light" : "dark", legibleIconLines(*readings, 22)[1]);
        const auto [upperFirst, upperLast] = inkRows(shown, panel, 0, 11);
        const auto [lowerFirst, lowerLast] = inkRows(shown, panel, 11, 22);
        ASSERT_GE(upperFirst, 0) << what;
        ASSERT_GE(lowerFirst, 0) << what;
        EXPECT_GE(upperLast - upperFirst + 1, 8) << what;
        EXPECT_GE(lowerLast - lowerFirst + 1, 8) << what;
        // Number and unit letter fill most of the slot's width.
        EXPECT_GE(inkColumns(shown, panel, 11, 22), 15) << what;
      }
    }
  }
  // The text's own colour alone, the halo aside: digits 8 rows high or more.
  for (const auto* readings : {&kBytes, &kBits}) {
    const IconColors colors = iconColors(false);
    const QImage icon = legibleIcon(*readings, 22, colors);
    for (auto [top, bottom] : {std::pair{0, 11}, std::pair{11, 22}}) {
      int first = -1, last = -1;
      for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < 22; ++x) {
          const QColor c = icon.pixelColor(x, y);
          if (c.alpha() >= 200 && c.lightness() < 60) {
            if (first < 0) first = y;
            last = y;
            break;
          }
        }
      }
      const std::string line = legibleIconLines(*readings, 22)[top == 0 ? 0 : 1];
      EXPECT_GE(last - first + 1, 8) << line;
      RecordProperty("digit rows of " + line, last - first + 1);
    }
  }

  // The host's own text colour, where it tells one.
  const IconColors host = iconColors(false, QColor(0x20, 0x60, 0xc0));
  EXPECT_EQ(host.text, QColor(0x20, 0x60, 0xc0));
  const QImage tinted = legibleIcon(kBytes, 22, host);
  bool found = false;
  for (int y = 0; y < 22 && !found; ++y) {
    for (int x = 0; x < 22 && !found; ++x) found = tinted.pixelColor(x, y) == QColor(0x20, 0x60, 0xc0);
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(legibleIconLines({}, 22).empty());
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
