/*
 * Checks the small drawing helpers by reading back geometry and rendered pixels. Text placement is
 * tested for a layer and for a cell, as plain numbers and, for the layer, also against an ordinary
 * text layer drawn with the same settings. The icon set is rendered symbol by symbol, and the
 * path, tint, colour and corner helpers are tried in turn. The fixture holds the appearance at
 * light because inkRows recognises text only by its dark pixels.
 */
#include "tests/support/ui/Printers.h"

#include <gmock/gmock.h>

#include <QImage>

#include "Baselith/Foundation/Images.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Text/CenteredTextCell.h"
#include "Vistel/Text/VerticallyAlignedTextLayer.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/ImageRendering.h"
#include "platform/ui/LayerRenderer.h"
#include "tests/support/ui/FakeTextMeasurer.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Vistel;
using platform::Color;
using platform::Rect;

class DrawingTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::qtApplication(); }
  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};
};

// Rows of the picture that hold dark pixels: first and last.
std::pair<int, int> inkRows(const QImage& img) {
  // Both stay -1 when no pixel qualifies, so a caller has to check before using them as rows.
  int first = -1, last = -1;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      QColor c = img.pixelColor(x, y);
      // Pixels at most about half opaque, such as faint glyph edges, do not count as ink.
      if (c.alpha() > 128 && c.lightness() < 100) {
        if (first < 0) first = y;
        last = y;
        // One dark pixel settles a row, while last moves on with every later row that has one.
        break;
      }
    }
  }
  return {first, last};
}

TEST_F(DrawingTest, CentredTextLayerLowersItsLineByHalfTheFreeHeightLessATenth) {
  auto layer = VerticallyAlignedTextLayer::make();
  layer->setBounds(Rect::make(0, 0, 100, 22));
  layer->setFontSize(12);
  // The offset is (height - font size) / 2 - font size / 10, here 10 / 2 - 1.2 = 3.8. At height 12
  // the first part is 0 and -1.2 remains.
  EXPECT_NEAR(layer->textOffset(), 3.8, 1e-12);
  layer->setBounds(Rect::make(0, 0, 100, 12));
  EXPECT_NEAR(layer->textOffset(), -1.2, 1e-12);  // larger font than room: moves up

  // Drawn: the ink sits in the middle of a tall layer, not at its top.
  layer->setBounds(Rect::make(0, 0, 80, 60));
  layer->setFontSize(14);
  layer->setString("Mbit");
  layer->setForegroundColor(Color::system("textColor"));
  auto [top, bottom] = inkRows(platform::LayerRenderer::renderToImage(*layer));
  // With no ink top would be -1 and the comparisons below would mean nothing.
  ASSERT_GE(top, 0);
  auto plain = platform::TextLayer::make();
  plain->setBounds(layer->bounds());
  plain->setFontSize(14);
  plain->setString("Mbit");
  plain->setForegroundColor(Color::system("textColor"));
  auto [plainTop, plainBottom] = inkRows(platform::LayerRenderer::renderToImage(*plain));
  // (60 - 14) / 2 - 1.4 gives 21.6, but ink rows are whole numbers, hence the slack of 1.
  EXPECT_NEAR(top - plainTop, layer->textOffset(), 1.0);  // 21.6 points lower
  EXPECT_GT(top, 15);
  EXPECT_LT(bottom, 45);
}

TEST_F(DrawingTest, CentredCellPlacesItsTextFromTheBoundsPassedIn) {
  testing_support::ScopedFakeTextMeasurer fake;
  CenteredTextCell cell("Up");
  cell.setAttributes({platform::Font::system(16), Color::rgba(0, 0, 0), {}});
  EXPECT_EQ(cell.textHeight(), 16);
  Rect r = cell.titleRectForBounds(Rect::make(0, 0, 100, 30));
  // The free height is halved, (30 - 16) / 2 = 7, while the rectangle keeps the full height of 30.
  EXPECT_EQ(r.origin.y, 7.0);
  EXPECT_EQ(r.origin.x, CenteredTextCell::baseTitleRect(Rect::make(0, 0, 100, 30)).origin.x);
  EXPECT_EQ(r.size.height, 30);
  EXPECT_EQ(cell.titleRectForBounds(Rect::make(10, 20, 100, 30)).origin.y, 27.0);
  cell.setStringValue("");
  // Empty text has height 0, so the origin lands on the middle: 20 + 30 / 2 = 35.
  EXPECT_EQ(cell.titleRectForBounds(Rect::make(10, 20, 100, 30)).origin.y, 35.0);
}

TEST_F(DrawingTest, EverySymbolOfTheIconSetDrawsInTheGivenColour) {
  auto names = Baselith::Images::symbolNames();
  // An empty list would let the loop below pass without checking a single symbol.
  ASSERT_FALSE(names.empty());
  for (const auto& name : names) {
    auto symbol = Baselith::Images::configuredSymbol(name, 32, 0);
    QImage pixels = platform::renderImage(*symbol, {}, 1, Color::rgba(1, 0, 0));
    ASSERT_FALSE(pixels.isNull()) << name;
    int red = 0, other = 0;
    for (int y = 0; y < pixels.height(); ++y) {
      for (int x = 0; x < pixels.width(); ++x) {
        QColor c = pixels.pixelColor(x, y);
        // A fully transparent pixel has no meaningful colour; partly transparent edges must still
        // be pure red.
        if (c.alpha() == 0) continue;
        (c.red() == 255 && c.green() == 0 && c.blue() == 0) ? ++red : ++other;
      }
    }
    EXPECT_GT(red, 0) << name << " draws nothing";
    EXPECT_EQ(other, 0) << name << " has pixels in other colours";
  }
}

TEST_F(DrawingTest, HelpersOnPathsImagesAndLayers) {
  platform::Path rounded = platform::Path::roundedRect(Rect::make(3, 4, 50, 20), 6, 6);
  platform::Path converted = cgPath(rounded);
  EXPECT_EQ(converted.bounds(), rounded.bounds());
  EXPECT_TRUE(cgPath(platform::Path()).isEmpty());

  auto image = std::make_shared<platform::Image>("x", "", platform::Image::Encoding::Png, 1, 1, false);
  // Shared pointers are compared, so the very same image object has to come back.
  EXPECT_EQ(tinted(image, Color::rgba(1, 0, 0)), image);

  auto layer = platform::Layer::make();
  layer->setBounds(Rect::make(0, 0, 10, 10));
  layer->setBackgroundColor(Color::rgba(0, 1, 0));
  EXPECT_EQ(pixelColor(*layer, 5, 5), Color::rgba(0, 1, 0, 1));
  // x 15 lies outside the 10-point layer and reads as transparent black.
  EXPECT_EQ(pixelColor(*layer, 15, 5), Color::rgba(0, 0, 0, 0));

  platform::View view(Rect::make(0, 0, 10, 10));
  setLayerBackgroundColor(view, Color::rgba(1, 0, 0));
  ASSERT_TRUE(view.layer());
  EXPECT_EQ(view.layer()->backgroundColor(), Color::rgba(1, 0, 0));
  setDefaultCornerRadius(view);
  EXPECT_EQ(view.layer()->cornerRadius(), 8);
  setCornerRadiusAndBackground(view, Color::rgba(0, 0, 1), 3);
  EXPECT_EQ(view.layer()->cornerRadius(), 3);
  EXPECT_FALSE(isDark(view));
  view.setAppearance(platform::AppearanceName::highContrastDark);
  EXPECT_TRUE(isDark(view));
  EXPECT_EQ(withoutActions([] { return 5; }), 5);
}

}  // namespace
