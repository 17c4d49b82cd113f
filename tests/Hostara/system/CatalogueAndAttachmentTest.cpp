// The Mac model catalogue as a table, and the image attachment: its bounds
// and where the drawing layer puts it in a line of text.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "Hostara/System/MacDevices.h"
#include "Hostara/System/MacSystem.h"
#include "Hostara/Text/ImageAttachment.h"
#include "platform/ui/AttributedLine.h"
#include "platform/ui/GraphicsContext.h"
#include "tests/support/ui/QtTestApp.h"

using namespace Hostara;

namespace {

// The loader owns a copy of the text, because the catalogue may call it again long after this
// function has returned.
MacDeviceCatalogue catalogueOf(std::string json) {
  return MacDeviceCatalogue([json] { return std::optional<std::string>(json); });
}

}  // namespace

TEST(MacDevices, TheShippedTable) {
  auto all = MacDevices::all();
  // A lower bound, so that the table can grow without a change here.
  ASSERT_GE(all.size(), 100u);
  std::set<std::string> models;
  for (const auto& row : all) {
    EXPECT_FALSE(row.description.empty()) << row.model;
    // Inserting reports false for a model already seen. A lookup takes the first of two equal
    // rows, so a second one could never be found.
    EXPECT_TRUE(models.insert(row.model).second) << "twice: " << row.model;
  }
  const std::pair<const char*, const char*> known[] = {
      {"MacBookPro11,1", "MacBook Pro (Retina, 13-inch, Late 2013)"},
      {"MacBookAir10,1", "MacBook Air (M1, 2020)"},
      {"Macmini9,1", "Mac mini (M1, 2020)"},
      {"iMac21,1", "iMac (24-inch, M1, 2021)"},
      {"MacPro7,1", "Mac Pro (2019)"},
  };
  for (auto [model, description] : known) {
    auto device = MacDevices::device(model);
    // Ends the test before the next line would read a description from an empty result.
    ASSERT_TRUE(device) << model;
    EXPECT_EQ(device->description, description);
  }
  EXPECT_FALSE(MacDevices::device("macbookpro11,1"));  // exact, case-sensitive
  EXPECT_FALSE(MacDevices::device(""));
}

TEST(MacDevices, LookupsCacheHitsOnly) {
  // The description is what a lookup of the model should give, empty for no match, and rows is the
  // size of the whole table. Together they show that one bad row costs the good ones too.
  struct Case {
    const char* name;
    std::string json;
    const char* model;
    std::optional<std::string> description;
    size_t rows;
  };
  const Case cases[] = {
      {"first of two rows wins", R"([{"model":"M1,1","description":"first"},{"model":"M1,1","description":"second"}])",
       "M1,1", "first", 2},
      {"other members ignored", R"([{"model":"M1,1","description":"d","year":2020}])", "M1,1", "d", 1},
      {"a row without description empties the table", R"([{"model":"M1,1","description":"d"},{"model":"M2,1"}])",
       "M1,1", std::nullopt, 0},
      {"a number where text belongs", R"([{"model":"M1,1","description":7}])", "M1,1", std::nullopt, 0},
      {"not an array", R"({"model":"M1,1","description":"d"})", "M1,1", std::nullopt, 0},
      {"not JSON", "[{", "M1,1", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    auto catalogue = catalogueOf(c.json);
    auto found = catalogue.device(c.model);
    // Reduces the found device to its description, so that "nothing found" and a text can be
    // compared in one expression.
    EXPECT_EQ(found ? std::optional(found->description) : std::nullopt, c.description) << c.name;
    EXPECT_EQ(catalogue.all().size(), c.rows) << c.name;
  }

  // A fresh catalogue, since the count of loads below must start from zero.
  auto catalogue = catalogueOf(R"([{"model":"A1,1","description":"a"}])");
  EXPECT_TRUE(catalogue.device("A1,1"));
  EXPECT_TRUE(catalogue.device("A1,1"));
  EXPECT_EQ(catalogue.loads(), 1);  // the hit is kept
  EXPECT_FALSE(catalogue.device("B1,1"));
  EXPECT_FALSE(catalogue.device("B1,1"));
  // One load for the first hit and one for each of the two misses make three.
  EXPECT_EQ(catalogue.loads(), 3);  // each miss reads the table again

  // A loader that yields nothing acts like an empty table and not like an error.
  MacDeviceCatalogue unreadable([] { return std::optional<std::string>(); });
  EXPECT_FALSE(unreadable.device("A1,1"));
  EXPECT_TRUE(unreadable.all().empty());
}

TEST(Coding, RecordsRoundTripWithTheirKeys) {
  MacDevice device{"MacBookPro18,3", "MacBook Pro (14-inch, 2021)"};
  // The members come in a fixed order. The raw string needs its own delimiter because the
  // description ends in a bracket followed by a quote, which would close a plain one.
  EXPECT_EQ(device.encode(), R"j({"model":"MacBookPro18,3","description":"MacBook Pro (14-inch, 2021)"})j");
  EXPECT_EQ(MacDevice::decode(device.encode()), device);
  // A missing member makes the whole decoding fail instead of leaving an empty text.
  EXPECT_FALSE(MacDevice::decode(R"({"model":"x"})"));

  AppleHardwareDetails details{"p", "d", "m", "id"};
  EXPECT_EQ(details.encode(), R"({"processor":"p","description":"d","marketingModel":"m","model":"id"})");
  EXPECT_EQ(AppleHardwareDetails::decode(details.encode()), details);
  EXPECT_FALSE(AppleHardwareDetails::decode(R"({"processor":"p","description":"d","marketingModel":"m"})"));
}

namespace {

// Builds an SVG of one filled rectangle. The view box equals the size, so the colour covers the
// picture to its edges and its rows can be counted in the drawing.
platform::ImageRef solidImage(int width, int height, const char* colour) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "\"><rect width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\" fill=\"" + colour + "\"/></svg>";
  return platform::Image::fromSvg("solid", svg, false);
}

}  // namespace

TEST(ImageAttachment, BoundsCentreTheImageOnTheCapHeight) {
  // The y is the cap height minus the image height, rounded to a whole number and then halved. For
  // 11.5 and 9 that is -2.5, rounded away from zero to -3, giving -1.5. For 9 and 9.4 the 0.4
  // rounds to 0.
  const std::tuple<double, double, double> cases[] = {
      // image height, cap height, y
      {12, 9, -1.5}, {8, 9, 0.5}, {9, 9, 0}, {11.5, 9, -1.5}, {6.5, 9, 1.5}, {9, 9.4, 0},
  };
  for (auto [height, cap, y] : cases) EXPECT_EQ(ImageAttachment::centredY(height, cap), y) << height << " " << cap;

  // Fonts can be measured only once the Qt application exists, so this comes before the metrics
  // are read.
  testing_support::qtApplication();
  auto image = solidImage(6, 20, "#ff0000");
  platform::Font font = platform::Font::system(24);
  double cap = platform::textMeasurer().metrics(font).capHeight;
  ImageAttachment attachment(image, font);
  EXPECT_EQ(attachment.image, image);
  // The cap height comes from the measured font and not from a fixed number, as it differs with
  // the fonts installed.
  EXPECT_EQ(attachment.bounds, platform::Rect::make(0, std::round(cap - 20) / 2, 6, 20));

  ImageAttachment withoutFont(image, std::nullopt);  // keeps its image, on the baseline
  EXPECT_EQ(withoutFont.image, image);
  EXPECT_EQ(withoutFont.effectiveBounds(), platform::Rect::make(0, 0, 6, 20));
  ImageAttachment empty;
  EXPECT_FALSE(empty.image);
  // With neither image nor font the bounds are empty, so the attachment takes up no room in a
  // line.
  EXPECT_EQ(empty.effectiveBounds(), platform::Rect{});
}

TEST(ImageAttachment, DrawnCentredOnTheCapitalLetters) {
  testing_support::qtApplication();
  platform::Font font = platform::Font::system(32);
  platform::TextAttributes black{font, platform::Color(0, 0, 0, 1), {}};
  for (int height : {8, 40}) {  // smaller and larger than the capitals
    auto attachment = std::make_shared<ImageAttachment>(solidImage(10, height, "#ff0000"), font);
    // The middle run has no text and carries the picture. The H on both sides gives straight edges
    // at the baseline and at the cap height to measure against.
    platform::AttributedLine line = {{"H", black, nullptr}, {"", {}, attachment}, {"H", black, nullptr}};
    QImage picture(200, 100, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and these could pass for dark or red ones in the scan.
    picture.fill(Qt::white);
    {
      // The inner block ends the painter before the pixels are read.
      QPainter painter(&picture);
      platform::GraphicsContext context(painter);
      platform::drawAttributedLine(context, line, platform::Rect::make(10, 10, 180, 80));
    }
    // The rows the capital H covers (dark pixels) and the rows of the picture (red).
    int capTop = -1, capBottom = -1, redTop = -1, redBottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        QColor c = picture.pixelColor(x, y);
        // The limits leave out the blended pixels at the edges. Pure red fails this test by its
        // red part, so no pixel counts for both the letters and the picture.
        if (c.red() < 80 && c.green() < 80 && c.blue() < 80) {
          if (capTop < 0) capTop = y;
          capBottom = y;
        }
        if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
          if (redTop < 0) redTop = y;
          redBottom = y;
        }
      }
    }
    // Still -1 means that nothing of that colour was drawn, and the distances below would then
    // compare meaningless rows.
    ASSERT_GE(capTop, 0);
    ASSERT_GE(redTop, 0);
    // Both rows belong to the picture, hence the 1 added: rows 20 to 27 are a height of 8. One row
    // may be lost or gained where the edge falls between pixels.
    EXPECT_NEAR(redBottom - redTop + 1, height, 1);
    // Centred on the capitals to a pixel (the bounds' y is rounded to half points).
    EXPECT_NEAR((redTop + redBottom) / 2.0, (capTop + capBottom) / 2.0, 1.0)
        << "capitals " << capTop << "-" << capBottom << ", picture " << redTop << "-" << redBottom;
  }
}
