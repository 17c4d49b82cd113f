/*
 * Draws layers, images, paths and text into pictures and reads the pixels back. Expectations take
 * three forms: the colour at a chosen point, the number of dark pixels in an area, and the
 * difference from the same thing painted with plain QPainter calls. A layer's y runs upward unless
 * its geometry is flipped, while picture rows run downward, so many sample points depend on that
 * turn. Tests that use named colours fix the appearance through a scoped object, since the
 * desktop's own would otherwise decide the result.
 */
#include <gmock/gmock.h>

#include <QImage>
#include <QPainter>

#include "platform/ui/Appearance.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageRendering.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/PaintBands.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/View.h"
#include "tests/support/ui/FakeTextMeasurer.h"
#include "tests/support/ui/Printers.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace platform;

// A 10 x 10 template: an opaque 6 x 6 square in the middle.
ImageRef squareTemplate() {
  // The square runs from 2 to 8 on both axes and leaves a clear border of 2, so one picture can
  // show both that the middle is filled and that the edge is not.
  const char* svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
      "<rect x='2' y='2' width='6' height='6' fill='black'/></svg>";
  return std::make_shared<Image>("square", svg, Image::Encoding::Svg, 10, 10, true);
}

// Counts the pixels of an area that pass the test. An area that misses the picture altogether
// gives 0.
int countWhere(const QImage& img, QRect area, const std::function<bool(QColor)>& test) {
  int n = 0;
  // Areas may reach past the picture; reading a pixel out there would be invalid, so they are cut
  // to it first.
  area = area.intersected(img.rect());
  // QRect's bottom and right are the last row and column inside it, hence <= here; an empty area
  // has bottom above top and the loop does not run.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) n += test(img.pixelColor(x, y));
  }
  return n;
}

// The alpha test comes with the lightness test because a fully clear pixel reads as black and
// would otherwise count as ink.
bool dark(QColor c) { return c.alpha() > 128 && c.lightness() < 100; }

class RenderTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::qtApplication(); }
  // Pins the light appearance for the length of a test, so that a named colour gives the same
  // pixels on a dark desktop.
  testing_support::ScopedAppearance appearance_{AppearanceName::light};
};

TEST_F(RenderTest, TextLayerDrawsFromTheTopWithItsAlignment) {
  auto text = TextLayer::make();
  text->setBounds(Rect::make(0, 0, 120, 48));
  // An opaque white ground leaves the glyphs as the one source of dark pixels, and it stays white
  // when the appearance changes.
  text->setBackgroundColor(Color::rgba(1, 1, 1));
  text->setForegroundColor(Color::system("textColor"));
  text->setFontSize(16);
  text->setString("Hello");
  QImage img = LayerRenderer::renderToImage(*text);
  ASSERT_EQ(img.size(), QSize(120, 48));
  // A 16-point line fits into the top 22 rows of 48. Asking for more than 20 dark pixels proves
  // that something was drawn, without fixing the shapes of a font.
  EXPECT_GT(countWhere(img, QRect(0, 0, 120, 22), dark), 20);
  EXPECT_EQ(countWhere(img, QRect(0, 26, 120, 22), dark), 0);  // nothing below the line
  EXPECT_EQ(countWhere(img, QRect(60, 0, 60, 48), dark), 0);   // natural alignment: left
  text->setAlignmentMode(TextLayer::Alignment::Right);
  img = LayerRenderer::renderToImage(*text);
  EXPECT_EQ(countWhere(img, QRect(0, 0, 60, 48), dark), 0);
  EXPECT_GT(countWhere(img, QRect(60, 0, 60, 22), dark), 20);
  // Named colours follow the appearance the drawing happens in.
  {
    // The layer is not touched: its named colour is looked up anew during drawing, turns light,
    // and leaves nothing dark on the white ground.
    ScopedDrawingAppearance darkDrawing(AppearanceName::dark);
    img = LayerRenderer::renderToImage(*text);
  }
  EXPECT_EQ(countWhere(img, img.rect(), dark), 0);
}

TEST_F(RenderTest, GradientMaskedByAShape) {
  auto gradient = GradientLayer::make();
  gradient->setBounds(Rect::make(0, 0, 100, 50));
  gradient->setColors({Color::rgba(1, 0, 0), Color::rgba(0, 0, 1)});
  // Start and end are fractions of the bounds, so this gradient runs from the left edge to the
  // right at half height.
  gradient->setStartPoint({0, 0.5});
  gradient->setEndPoint({1, 0.5});
  auto mask = ShapeLayer::make();
  mask->setFrame(Rect::make(0, 0, 100, 50));
  // A circle of radius 25 about (50, 25). It spans x from 25 to 75 on the middle row, which is why
  // the colours are sampled at 30, 50 and 70.
  mask->setPath(Path::oval(Rect::make(25, 0, 50, 50)));
  gradient->setMask(mask);
  QImage img = LayerRenderer::renderToImage(*gradient);
  EXPECT_EQ(img.pixelColor(2, 2).alpha(), 0);  // outside the circle
  EXPECT_EQ(img.pixelColor(97, 47).alpha(), 0);
  QColor left = img.pixelColor(30, 25), middle = img.pixelColor(50, 25), right = img.pixelColor(70, 25);
  EXPECT_EQ(middle.alpha(), 255);
  EXPECT_GT(left.red(), left.blue());
  EXPECT_GT(right.blue(), right.red());
  // Halfway along, red and blue are both near 127. The pixel's centre lies at 50.5 and not at 50,
  // so they differ by a few steps.
  EXPECT_NEAR(middle.red(), middle.blue(), 8);
}

TEST_F(RenderTest, TintedTemplateImageIsFilledOnlyWhereOpaque) {
  ImageRef tinted = squareTemplate()->tinted(Color::rgba(1, 0, 0));
  EXPECT_FALSE(tinted->isTemplate());
  // At scale 2 the 10 points become 20 pixels and the square covers pixels 4 to 16, so (10, 10) is
  // inside and (1, 1) in the clear border.
  QImage img = renderImage(*tinted, {}, 2);
  ASSERT_EQ(img.size(), QSize(20, 20));
  EXPECT_EQ(img.pixelColor(10, 10), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(1, 1).alpha(), 0);
  // As a layer's contents, upright and where the layer is.
  auto layer = Layer::make();
  layer->setBounds(Rect::make(0, 0, 20, 20));
  layer->setContents(tinted);
  QImage drawn = LayerRenderer::renderToImage(*layer);
  EXPECT_EQ(drawn.pixelColor(10, 10), QColor(255, 0, 0));
  EXPECT_EQ(drawn.pixelColor(2, 2).alpha(), 0);
  // An untinted template drawn in a colour takes that colour.
  QImage black = renderImage(*squareTemplate(), {10, 10}, 1, Color::rgba(0, 0, 1));
  EXPECT_EQ(black.pixelColor(5, 5), QColor(0, 0, 255));
}

TEST_F(RenderTest, SpacesAreYUpUnlessGeometryIsFlipped) {
  auto root = Layer::make();
  root->setBounds(Rect::make(0, 0, 40, 40));
  auto bar = Layer::make();
  bar->setFrame(Rect::make(0, 0, 40, 10));
  bar->setBackgroundColor(Color::rgba(0, 1, 0));
  root->addSublayer(bar);
  QImage img = LayerRenderer::renderToImage(*root);
  // The bar covers y from 0 to 10, which is rows 30 to 39 of the 40 when y runs upward. Once
  // flipped it covers rows 0 to 9, so row 5 has it.
  EXPECT_EQ(img.pixelColor(20, 35), QColor(0, 255, 0));  // y = 0 is the bottom
  EXPECT_EQ(img.pixelColor(20, 5).alpha(), 0);
  root->setGeometryFlipped(true);
  img = LayerRenderer::renderToImage(*root);
  EXPECT_EQ(img.pixelColor(20, 5), QColor(0, 255, 0));  // now the top
}

TEST_F(RenderTest, StrokeEndAndDashesAndClipping) {
  auto shape = ShapeLayer::make();
  shape->setBounds(Rect::make(0, 0, 100, 10));
  Path line;
  line.moveTo({0, 5});
  line.lineTo({100, 5});
  shape->setPath(line);
  // A new shape layer fills in black, so the fill is taken away to leave the stroke alone.
  shape->setFillColor(std::nullopt);
  shape->setStrokeColor(Color::rgba(1, 0, 0));
  shape->setLineWidth(4);
  // Half of the 100-point line is drawn, up to x = 50: the pixel at 25 has ink and the one at 75
  // has none. The width of 4 spans y from 3 to 7 around the sampled row.
  shape->setStrokeEnd(0.5);
  QImage img = LayerRenderer::renderToImage(*shape);
  EXPECT_EQ(img.pixelColor(25, 5), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(75, 5).alpha(), 0);
  shape->setStrokeEnd(1);
  // Dash lengths are in points: the first dash covers 0 to 10 and the gap 10 to 20, so 5 is inked
  // and 15 is clear.
  shape->setLineDashPattern({10, 10});
  img = LayerRenderer::renderToImage(*shape);
  EXPECT_EQ(img.pixelColor(5, 5), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(15, 5).alpha(), 0);

  // A rounded, clipping layer cuts its sublayers and its corners.
  auto clip = Layer::make();
  clip->setBounds(Rect::make(0, 0, 40, 40));
  clip->setCornerRadius(10);
  clip->setMasksToBounds(true);
  auto big = Layer::make();
  // Reaches past the clipping layer on all four sides, so whatever is missing in the picture was
  // cut away by the clip.
  big->setFrame(Rect::make(-20, -20, 100, 100));
  big->setBackgroundColor(Color::rgba(0, 0, 1));
  clip->addSublayer(big);
  // The picture shows an area that starts 10 points outside the layer, so a pixel is the layer's
  // coordinate plus 10. Pixel 11 is about 1.5 points in from the corner: 8.5 from the corner
  // circle's centre on each axis, or about 12 in a straight line, more than the radius of 10.
  img = LayerRenderer::renderToImage(*clip, 1, Rect::make(-10, -10, 60, 60));
  EXPECT_EQ(img.pixelColor(30, 30), QColor(0, 0, 255));
  EXPECT_EQ(img.pixelColor(5, 5).alpha(), 0);    // outside the bounds
  EXPECT_EQ(img.pixelColor(11, 11).alpha(), 0);  // in the rounded-off corner
}

TEST_F(RenderTest, BordersLieInsideTheBoundsAndPixelColorsArePremultiplied) {
  auto l = Layer::make();
  l->setBounds(Rect::make(0, 0, 20, 20));
  l->setBackgroundColor(Color::rgba(1, 0, 0, 0.5));
  l->setBorderWidth(2);
  l->setBorderColor(Color::rgba(0, 0, 0, 1));
  QImage img = LayerRenderer::renderToImage(*l);
  EXPECT_EQ(img.pixelColor(0, 10), QColor(0, 0, 0));
  EXPECT_EQ(img.pixelColor(1, 10), QColor(0, 0, 0));
  // Full red at half alpha is stored as 1 x 0.5 = 0.5 red. A caller that wants the plain colour
  // has to divide by alpha.
  Color inside = layerPixelColor(*l, 10, 10);
  EXPECT_NEAR(inside.red, 0.5, 0.01);  // premultiplied, as stored
  EXPECT_NEAR(inside.alpha, 0.5, 0.01);
  // A point outside the layer, like one in a hidden layer, gives clear black and not an error.
  EXPECT_EQ(layerPixelColor(*l, 50, 50), Color::rgba(0, 0, 0, 0));
  l->setHidden(true);
  EXPECT_EQ(layerPixelColor(*l, 10, 10), Color::rgba(0, 0, 0, 0));
}

TEST_F(RenderTest, SnapshotHasOnePixelPerPointOfTheTruncatedFrame) {
  auto l = Layer::make();
  l->setFrame(Rect::make(3, 4, 100.7, 50.2));
  l->setBackgroundColor(Color::rgba(0, 0, 1, 1));
  ImageRef snapshot = snapshotImage(*l);
  ASSERT_TRUE(snapshot);
  EXPECT_DOUBLE_EQ(snapshot->width(), 100.7);
  EXPECT_DOUBLE_EQ(snapshot->height(), 50.2);
  // The point size keeps its fractions while the pixels are cut to whole ones: 100.7 x 50.2 points
  // become 100 x 50 pixels. The frame's origin plays no part.
  QImage pixels = QImage::fromData(QByteArray::fromStdString(snapshot->data()));
  EXPECT_EQ(pixels.size(), QSize(100, 50));
  EXPECT_EQ(pixels.pixelColor(50, 25), QColor(0, 0, 255));

  // No snapshot comes back for a size that cannot be a picture: 0.5 is cut to 0 pixels, a height
  // of 0 has no rows, and infinity has no pixel count.
  for (Rect bad : {Rect::make(0, 0, 0.5, 10), Rect::make(0, 0, 10, 0), Rect::make(0, 0, INFINITY, 10)}) {
    l->setFrame(bad);
    EXPECT_FALSE(snapshotImage(*l)) << bad.width() << " x " << bad.height();
  }
}

TEST_F(RenderTest, OpacityAndTransformsAreApplied) {
  auto root = Layer::make();
  root->setBounds(Rect::make(0, 0, 40, 40));
  auto square = Layer::make();
  square->setFrame(Rect::make(10, 10, 20, 20));
  square->setBackgroundColor(Color::rgba(0, 0, 0));
  square->setOpacity(0.5);
  root->addSublayer(square);
  QImage img = LayerRenderer::renderToImage(*root);
  // Half of 255 is 127.5, so the tolerance of 2 leaves room for rounding either way.
  EXPECT_NEAR(img.pixelColor(20, 20).alpha(), 128, 2);
  square->setOpacity(1);
  square->setTransform(AffineTransform::scale(0.5, 0.5));  // about its centre: 15..25
  img = LayerRenderer::renderToImage(*root);
  EXPECT_EQ(img.pixelColor(20, 20).alpha(), 255);
  // This point lay inside the square's 10..30 at full size and is outside the shrunken 15..25.
  EXPECT_EQ(img.pixelColor(12, 12).alpha(), 0);
}

TEST_F(RenderTest, AShadowFallsAroundALayerThatDoesNotClipToItsBounds) {
  auto root = Layer::make();
  root->setBounds(Rect::make(0, 0, 60, 60));
  root->setBackgroundColor(Color::rgba(1, 1, 1));
  auto tile = Layer::make();
  tile->setFrame(Rect::make(20, 20, 20, 20));
  tile->setBackgroundColor(Color::rgba(1, 1, 1));
  tile->setCornerRadius(4);
  tile->setShadowColor(Color::rgba(0, 0, 0));
  // With no offset the shadow spreads evenly, so looking at one side of the tile is enough.
  tile->setShadowOffset({0, 0});
  tile->setShadowRadius(8);
  root->addSublayer(tile);
  // Renders the tree anew on each call, so it shows the tile's current settings. It looks along
  // row 30 at columns 12 to 18, left of the tile's edge at 20 and within the shadow radius of 8,
  // and returns the lowest red found; 255 means untouched white.
  auto darkestAround = [&] {
    QImage img = LayerRenderer::renderToImage(*root);
    int darkest = 255;
    for (int x = 12; x < 19; ++x) darkest = std::min(darkest, img.pixelColor(x, 30).red());
    return darkest;
  };
  EXPECT_EQ(darkestAround(), 255);  // opacity 0: no shadow
  tile->setShadowOpacity(0.5);
  EXPECT_LT(darkestAround(), 230);  // a soft grey beside the tile
  tile->setMasksToBounds(true);     // clipping to the bounds takes the shadow away
  EXPECT_EQ(darkestAround(), 255);
  EXPECT_TRUE(isKnownSystemColor("secondAlternatingContentBackgroundColor"));
}

TEST_F(RenderTest, AGradientMaskedByAPlainShapeLooksTheSameOnTheShortWay) {
  // A line and an area painted through masks, once on the short way (the
  // shape painted with the gradient as brush) and once through offscreen
  // pictures, which a clear background on the gradient layers asks for.
  auto picture = [](bool throughPictures) {
    auto root = Layer::make();
    root->setBounds(Rect::make(0, 0, 80, 60));
    root->setGeometryFlipped(true);
    for (bool area : {true, false}) {
      auto mask = ShapeLayer::make();
      // The line's mask sits 4 to the right and 6 up from the gradient, so the short way agrees
      // only if it moves the shape by the mask's own origin while the gradient stays where it is.
      mask->setFrame(area ? Rect::make(0, 0, 80, 60) : Rect::make(4, -6, 80, 60));  // the line's mask moved
      Path path;
      path.moveTo({0, 40});
      path.curveTo({80, 10}, {30, 0}, {50, 60});
      if (area) {
        path.lineTo({80, 60});
        path.lineTo({0, 60});
        path.close();
      }
      mask->setPath(path);
      mask->setFillColor(area ? std::optional<Color>(Color::rgba(0, 0, 0)) : std::nullopt);
      // A mask works through its alpha alone: opaque black means full coverage, and the clear
      // stroke on the area adds nothing.
      mask->setStrokeColor(area ? Color::rgba(0, 0, 0, 0) : Color::rgba(0, 0, 0));
      mask->setLineWidth(3);
      mask->setLineDashPattern(area ? std::vector<double>{} : std::vector<double>{6, 3});
      auto gradient = GradientLayer::make();
      gradient->setFrame(Rect::make(0, 0, 80, 60));
      // The area's colours are translucent, so their alpha has to combine with the mask's coverage
      // in the same way on both paths.
      gradient->setColors(area ? std::vector<Color>{Color::rgba(1, 0, 0, 0.4), Color::rgba(0, 0, 1, 0.2)}
                               : std::vector<Color>{Color::rgba(0, 0.6, 0), Color::rgba(0.8, 0.8, 0)});
      gradient->setMask(mask);
      if (throughPictures) gradient->setBackgroundColor(Color::rgba(0, 0, 0, 0));
      root->addSublayer(gradient);
    }
    return LayerRenderer::renderToImage(*root, 2);
  };
  QImage quick = picture(false);
  QImage slow = picture(true);
  ASSERT_EQ(quick.size(), slow.size());
  // Counting inked pixels rules out that two blank pictures pass as equal. The full picture is 160
  // x 120 = 19200 pixels, of which more than 2000 must have ink.
  int inked = 0, differing = 0;
  for (int y = 0; y < quick.height(); ++y) {
    for (int x = 0; x < quick.width(); ++x) {
      QColor a = quick.pixelColor(x, y), b = slow.pixelColor(x, y);
      inked += a.alpha() > 0;
      // The widest gap among the four channels; up to 3 steps of 255 pass as rounding.
      int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
                        std::abs(a.alpha() - b.alpha())});
      differing += d > 3;
    }
  }
  EXPECT_GT(inked, 2000);
  EXPECT_EQ(differing, 0);
}

}  // namespace

namespace {
// Returns the widest gap in any one channel over all pixels, 0 for equal pictures. Both pictures
// must have the same size, because the loops run over a's and read b at the same places.
int largestChannelDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                        std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha())});
    }
  }
  return worst;
}
}  // namespace

// Tall shapes are painted in bands and bar outlines as rectangles; neither may
// change the pixels of a plain path fill or stroke beyond the rounding of
// edge coverage.
TEST(GraphicsContextTest, TallShapesPaintTheSamePixelsAsAPlainFill) {
  testing_support::qtApplication();
  Path bar;  // a bar outline, open at the bottom, with fractional edges
  bar.moveTo({10.5, 5});
  bar.lineTo({10.5, 230.25});
  bar.lineTo({40.75, 230.25});
  bar.lineTo({40.75, 5});
  Path triangle;
  triangle.moveTo({60, 2});
  triangle.lineTo({150, 250});
  triangle.lineTo({200, 20});
  triangle.close();
  // Translucent on purpose: a row painted twice where bands meet would show, since 0.4 over 0.4
  // covers 1 - 0.6 x 0.6 = 0.64. An opaque colour would hide it.
  const Color translucent = Color::rgba(0.9, 0.3, 0.2, 0.4);
  for (const Path* path : {&bar, &triangle}) {
    QImage ours(220, 260, QImage::Format_ARGB32_Premultiplied), plain(ours.size(), ours.format());
    ours.fill(Qt::white);
    plain.fill(Qt::white);
    {
      // The braces end the painter before the picture is read, as painting is finished only then.
      QPainter p(&ours);
      p.setRenderHint(QPainter::Antialiasing);
      // Half a pixel of shift moves the outline off its own numbers: the edge at 10.5 lands on 11
      // and the one at 40.75 on 41.25. Both painters need the same shift.
      p.translate(0.5, 0);
      GraphicsContext context(p);
      context.fill(*path, translucent);
      context.stroke(*path, translucent, {.lineWidth = 1.5});
    }
    {
      QPainter p(&plain);
      p.setRenderHint(QPainter::Antialiasing);
      p.translate(0.5, 0);
      QPainterPath q = toQPainterPath(*path);
      p.fillPath(q, toQColor(translucent));
      QPen pen(toQColor(translucent));
      pen.setWidthF(1.5);
      // QPen starts with square caps and bevelled joins, so flat caps and mitred joins are set to
      // match the context's stroke; otherwise line ends and corners would differ.
      pen.setCapStyle(Qt::FlatCap);
      pen.setJoinStyle(Qt::MiterJoin);
      p.strokePath(q, pen);
    }
    EXPECT_LE(largestChannelDifference(ours, plain), 3);
  }
}

// A text centred in a rectangle lands where the same text drawn plainly at
// the expected top lands. The fake measurer makes a line as high as its font
// size; pictures are 60 pixels high, and a y-up context counts y from the
// bottom row.
TEST(GraphicsContextTest, TextIsCentredVerticallyInEitherDirectionOfTheYAxis) {
  testing_support::qtApplication();
  testing_support::ScopedAppearance appearance(AppearanceName::light);
  testing_support::ScopedFakeTextMeasurer fake;
  const TextAttributes ten{Font::system(10), Color::rgba(0, 0, 0), {TextAlignment::Left}};
  struct Case {
    const char* name;
    Rect rect;
    bool yUp;
    std::optional<TextAttributes> attributes;
    double expectedTop;  // the text's top row in the picture
  };
  // The top is the rectangle's top plus half the spare height: 10 + (30 - 10) / 2 = 20, and with
  // text taller than the room 10 + (4 - 10) / 2 = 7. With y up, the rectangle from 10 to 40 covers
  // rows 20 to 50 of 60, so the top is 20 + 10 = 30; the low one covers rows 46 to 50 and gives 46
  // - 3 = 43.
  const Case cases[] = {
      {"room to spare, y down", Rect::make(5, 10, 80, 30), false, ten, 20},
      {"room to spare, y up", Rect::make(5, 10, 80, 30), true, ten, 30},
      {"exactly the text's height", Rect::make(5, 10, 80, 10), false, ten, 10},
      {"text taller: overflows by 3 above and below, y down", Rect::make(5, 10, 80, 4), false, ten, 7},
      {"text taller: overflows by 3 above and below, y up", Rect::make(5, 10, 80, 4), true, ten, 43},
      {"without attributes: the system font at 12 points", Rect::make(5, 10, 80, 30), false, std::nullopt, 19},
  };
  for (const Case& c : cases) {
    QImage centred(100, 60, QImage::Format_ARGB32_Premultiplied), plain(centred.size(), centred.format());
    centred.fill(Qt::white);
    plain.fill(Qt::white);
    {
      QPainter p(&centred);
      if (c.yUp) {
        // The order matters: the origin goes to the bottom edge first, then y is turned. Scaling
        // first would turn the 60 as well and put the drawing above the picture.
        p.translate(0, 60);
        p.scale(1, -1);
      }
      GraphicsContext context(p);
      drawVerticallyCentered("Hxg", context, c.rect, c.attributes);
    }
    // Spells out what missing attributes must mean, so that the plain picture can be drawn in the
    // same look.
    const TextAttributes look = c.attributes.value_or(TextAttributes{Font::system(12), Color::system("textColor"), {}});
    {
      QPainter p(&plain);
      GraphicsContext context(p);
      context.drawText("Hxg", Rect::make(5, c.expectedTop, 80, look.font.pointSize), look.font, look.foregroundColor);
    }
    // Two empty pictures would be equal too, so the plain one has to contain text before the
    // comparison says anything.
    EXPECT_GT(countWhere(plain, plain.rect(), dark), 0) << c.name;
    EXPECT_EQ(centred, plain) << c.name;
  }
}

namespace {

// Translucent shape layers are painted in bands of device rows, the outline
// cut at the band edges; the picture must be that of one plain fill or
// stroke, at any scale, and tall shapes must cost only their visible part.
TEST(BandsTest, TranslucentShapeLayersLookAsIfPaintedWhole) {
  testing_support::qtApplication();
  testing_support::ScopedAppearance appearance(AppearanceName::light);
  const Color translucent = Color::rgba(0.2, 0.4, 0.9, 0.6);
  Path triangle;
  triangle.moveTo({10, 3});
  triangle.lineTo({150, 290});
  triangle.lineTo({190, 40});
  triangle.close();
  Path cells;  // separate rectangles, filled as rectangles
  // Each cell is 20 wide with a gap of 10 to the next, and the half and quarter coordinates leave
  // partly covered edge pixels for the comparison.
  for (int i = 0; i < 5; ++i) cells.addRect(Rect::make(5.5 + i * 30, 10.25, 20, 250.5));
  Path zigzag;
  zigzag.moveTo({0, 0});
  // Eight long strokes between y = 5 and y = 290, so joins and dashes pass through many rows; the
  // sharp turns depend on the miter limit set below.
  for (int i = 1; i <= 8; ++i) zigzag.lineTo({i * 24.0, i % 2 ? 290.0 : 5.0});
  struct Shape {
    const Path* path;
    bool fill;
    std::vector<double> dashes;
  };
  for (const Shape& shape : {Shape{&triangle, true, {}}, Shape{&cells, true, {}}, Shape{&zigzag, false, {}},
                             Shape{&zigzag, false, {6, 4}}}) {
    for (double scale : {1.0, 2.0}) {
      auto root = Layer::make();
      root->setBounds(Rect::make(0, 0, 200, 300));
      root->setGeometryFlipped(true);
      auto layer = ShapeLayer::make();
      layer->setFrame(root->bounds());
      layer->setPath(*shape.path);
      layer->setFillColor(shape.fill ? std::optional<Color>(translucent) : std::nullopt);
      // Each case uses either the fill or the stroke, never both, so a difference points to one of
      // the two ways of painting.
      layer->setStrokeColor(shape.fill ? std::nullopt : std::optional<Color>(translucent));
      layer->setLineWidth(3);
      layer->setLineDashPattern(shape.dashes);
      root->addSublayer(layer);
      // Both on white: nearly clear pixels have no meaningful colour.
      QImage ours(LayerRenderer::renderToImage(*root, scale).size(), QImage::Format_ARGB32_Premultiplied);
      ours.fill(Qt::white);
      {
        QPainter p(&ours);
        p.drawImage(0, 0, LayerRenderer::renderToImage(*root, scale));
      }
      QImage plain(ours.size(), ours.format());
      plain.fill(Qt::white);
      {
        QPainter p(&plain);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaling the painter enlarges the pen's width and dashes along with the outline, so those
        // below stay in points at either scale.
        p.scale(scale, scale);
        const QPainterPath q = toQPainterPath(*shape.path);
        if (shape.fill) {
          p.fillPath(q, toQColor(translucent));
        } else {
          QPen pen(toQColor(translucent), 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
          pen.setMiterLimit(10);  // a shape layer's
          // QPen counts dashes in pen widths while the layer counts them in points: 6 / 3 = 2 and
          // 4 / 3 for the width of 3.
          if (!shape.dashes.empty()) pen.setDashPattern({2, 4.0 / 3});
          p.strokePath(q, pen);
        }
      }
      EXPECT_LE(largestChannelDifference(ours, plain), 3) << "scale " << scale << ", dashes " << shape.dashes.size();
      // The colour over white has red 255 x (0.6 x 0.2 + 0.4), about 133, so covered pixels fall
      // below 200. Requiring 1000 of them keeps two blank pictures from passing.
      EXPECT_GT(countWhere(ours, ours.rect(), [](QColor c) { return c.red() < 200; }), 1000);
    }
  }
}

TEST(BandsTest, AViewRenderedLargerPaintsItsBandsDownToTheBottom) {
  testing_support::qtApplication();
  View view(Rect::make(0, 0, 100, 200));
  view.setWantsLayer(true);
  auto layer = ShapeLayer::make();
  layer->setFrame(view.bounds());
  layer->setPath(Path::rect(Rect::make(0, 0, 100, 200)));
  layer->setFillColor(Color::rgba(1, 0, 0, 0.5));
  view.layer()->addSublayer(layer);
  // At scale 3 the 200 points become 600 rows. Bands counted from the view's height in points
  // would stop at row 200, which scale 1 alone could not show.
  for (double scale : {1.0, 2.0, 3.0}) {
    const QImage img = view.renderToImage(scale);
    // First, middle and last row; each must have half coverage, so a row left out gives 0 and a
    // row painted twice about 191.
    for (int y : {0, img.height() / 2, img.height() - 1}) {
      EXPECT_NEAR(img.pixelColor(img.width() / 2, y).alpha(), 128, 2) << "scale " << scale << " row " << y;
    }
  }
}

TEST(BandsTest, AShapeFarTallerThanThePictureIsPaintedWhereItShows) {
  testing_support::qtApplication();
  auto root = Layer::make();
  root->setBounds(Rect::make(0, 0, 100, 100));
  root->setGeometryFlipped(true);
  Path spike;  // two million points tall, pointing down past the picture
  spike.moveTo({10, 0});
  spike.lineTo({90, 0});
  spike.lineTo({50, 2e6});
  spike.close();
  // The rectangle extends a million points both above and below the picture. The spike narrows so
  // slowly that it is still almost 80 wide at row 98, so both cover x = 50 and leave x = 5 clear.
  for (const Path& path : {Path::rect(Rect::make(10, -1e6, 80, 2e6)), spike}) {
    auto layer = ShapeLayer::make();
    layer->setFrame(root->bounds());
    layer->setPath(path);
    layer->setFillColor(Color::rgba(0, 0, 1, 0.5));
    root->addSublayer(layer);
    const QImage img = LayerRenderer::renderToImage(*root, 1);
    EXPECT_NEAR(img.pixelColor(50, 1).alpha(), 128, 2);
    EXPECT_NEAR(img.pixelColor(50, 98).alpha(), 128, 2);
    EXPECT_EQ(img.pixelColor(5, 50).alpha(), 0);
    // Taken out so that the next path is painted alone; two half-clear layers on top of each other
    // would give an alpha of about 191 instead of 128.
    layer->removeFromSuperlayer();
  }
}

TEST(BandsTest, OnlyPathsOfSeparateAxisAlignedRectanglesAreTakenForRectangles) {
  // The first point starts the outline and the others add lines. Without closing, the path ends at
  // its last point, which lets the table tell open outlines from closed ones.
  auto path = [](std::initializer_list<Point> points, bool close = true) {
    Path p;
    for (Point q : points) p.isEmpty() ? p.moveTo(q) : p.lineTo(q);
    if (close) p.close();
    return p;
  };
  Path two = Path::rect(Rect::make(0, 0, 10, 10));
  two.addRect(Rect::make(20, 0, 10, 10));
  Path touching = Path::rect(Rect::make(0, 0, 10, 10));
  touching.addRect(Rect::make(10, 0, 10, 10));
  // Painted one by one, translucent rectangles that overlap would lay colour twice on the shared
  // part, where a single path fill lays it once.
  Path overlapping = Path::rect(Rect::make(0, 0, 10, 10));
  overlapping.addRect(Rect::make(5, 5, 10, 10));
  Path curved = Path::roundedRect(Rect::make(0, 0, 10, 10), 2, 2);
  struct Case {
    const char* name;
    Path path;
    std::size_t rectangles;  // 0: not taken
  };
  // What counts is the outline's corners, not how it was closed: three sides with the fourth left
  // open still make a rectangle. One bad pair turns down the whole path, so two touching
  // rectangles give 0 and not 2.
  const Case cases[] = {
      {"closed rectangle", Path::rect(Rect::make(1.5, 2.5, 10, 20)), 1},
      {"open on one side", path({{10, 5}, {10, 230}, {40, 230}, {40, 5}}, false), 1},
      {"four lines back to the start", path({{0, 0}, {0, 5}, {5, 5}, {5, 0}, {0, 0}}, false), 1},
      {"two apart", two, 2},
      {"two touching", touching, 0},
      {"two overlapping", overlapping, 0},
      {"rounded", curved, 0},
      {"slanted", path({{0, 0}, {10, 1}, {10, 10}, {0, 10}}), 0},
      {"out and back", path({{0, 0}, {10, 0}, {10, 5}, {10, 0}}), 0},
      {"no area", path({{0, 0}, {10, 0}, {10, 0}, {0, 0}}), 0},
      {"not finite", Path::rect(Rect::make(0, 0, INFINITY, 10)), 0},
      {"empty", Path(), 0},
  };
  for (const Case& c : cases) {
    // No result and an empty result both read as 0 here, so the table does not tell them apart.
    auto rects = separateRectangles(c.path);
    EXPECT_EQ(rects ? rects->size() : 0u, c.rectangles) << c.name;
  }
  EXPECT_EQ(separateRectangles(Path::rect(Rect::make(1.5, 2.5, 10, 20)))->front(), QRectF(1.5, 2.5, 10, 20));
  // A grid of cells is taken however large; a crowd in one column is not checked for long.
  Path grid, column;
  // Cells of 3 at steps of 5 leave gaps of 2 both ways, so all 60 x 10 = 600 are separate.
  for (int c = 0; c < 60; ++c) {
    for (int r = 0; r < 10; ++r) grid.addRect(Rect::make(c * 5, r * 5, 3, 3));
  }
  // These 5000 squares are separate as well, with a gap of 1 between them, and are still turned
  // down. A missing result therefore means that the path was not taken, not that its rectangles
  // meet.
  for (int r = 0; r < 5000; ++r) column.addRect(Rect::make(0, r * 2, 1, 1));
  EXPECT_EQ(separateRectangles(grid)->size(), 600u);
  EXPECT_FALSE(separateRectangles(column));
}

}  // namespace
