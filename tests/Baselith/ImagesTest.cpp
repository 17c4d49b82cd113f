/*
 * Guards the icon set and the ways an image is looked up. Symbols come by name from a built-in set
 * of SVG templates; tinting or sizing gives an adjusted image, and an unknown name gives a
 * placeholder instead of a null. Named images come from whichever bundle is currently the
 * program's main one, so that test installs its own bundle and puts the old one back. Captured log
 * lines serve as evidence throughout: none when all is found, one for a failed lookup.
 */
#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <set>

#include "Baselith/Foundation/Images.h"
#include "Baselith/Foundation/Resources.h"
#include "tests/support/LogCapture.h"

using Baselith::Images;
using platform::Color;
using testing_support::LogCapture;

// The resource set the last test installs as main bundle through ostravo_resources_MainFixture().
OSTRAVO_DECLARE_RESOURCES(MainFixture);

namespace {

// Every symbol name the libraries and the application ask for.
const char* const requiredSymbols[] = {
    // status item, traffic counters, sidebar, pages, overlay
    "network", "chevron.up", "chevron.down", "arrow.up", "arrow.down", "arrow.up.circle.fill", "arrow.down.circle.fill",
    "cloud.fill", "calendar", "chart.bar.xaxis", "house", "list.bullet.rectangle", "wifi", "wifi.slash",
    "rectangle.connected.to.line.below", "questionmark.app.fill", "app", "minus.circle.fill",
    // layout editor palette
    "textformat.123", "flag", "square.fill.and.line.vertical.square.fill",
    "arrowtriangle.left.and.line.vertical.and.arrowtriangle.right",
    // monitoring identifiers
    "memorychip", "cpu", "square.grid.2x2.fill", "square.grid.3x1.fill.below.line.grid.1x2",
    // battery devices
    "keyboard", "cursorarrow", "computermouse", "touchmouse", "rectangle", "headphones", "beats.headphones",
    "headphones.large", "airpods", "earbuds.pro", "airpod.left", "airpod.right", "airpodpro.left", "airpodpro.right",
    "airpods.chargingcase", "airpodspro.chargingcase.wireless", "beats.powerbeats", "beats.powerbeatspro.left",
    "beats.powerbeatspro.right", "l.circle.fill", "r.circle.fill", "bolt.fill", "dot.radiowaves.right", "ipad",
    "iphone", "ipod", "applewatch",
    // sensor kinds
    "questionmark", "thermometer", "staroflife.fill", "fanblades.fill", "line.3.crossed.swirl.circle.fill"};

// Problems that would keep an icon from drawing as a template: malformed XML,
// a size other than the 16-point grid, an element the drawing layer does not
// draw, or a colour other than black (a template uses only the alpha, so a
// white "cut-out" would vanish).
std::vector<std::string> templateProblems(const std::string& svg) {
  static const std::set<QString> elements = {"svg",     "g",    "path",     "rect",   "circle",
                                             "ellipse", "line", "polyline", "polygon"};
  std::vector<std::string> problems;
  QXmlStreamReader xml(QByteArray::fromStdString(svg));
  bool root = true;
  // Reading also stops at the first malformed token, so the elements before it are still checked
  // and the error itself is picked up after the loop.
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    QString name = xml.name().toString();
    if (!elements.contains(name)) problems.push_back("element " + name.toStdString());
    // Only the first element is the root, so a viewBox on a nested one is not looked at.
    if (root && xml.attributes().value("viewBox") != QLatin1String("0 0 16 16")) problems.push_back("viewBox");
    root = false;
    for (const char* paint : {"fill", "stroke"}) {
      auto value = xml.attributes().value(QLatin1String(paint));
      // A missing attribute reads as empty and passes, since SVG fills with black by default. The
      // comparison is by text: black spelled "black" or "#000000" is reported too, so icons must
      // write "#000".
      if (!value.isEmpty() && value != QLatin1String("#000") && value != QLatin1String("none")) {
        problems.push_back(std::string(paint) + " " + value.toString().toStdString());
      }
    }
  }
  if (xml.hasError()) problems.push_back("XML: " + xml.errorString().toStdString());
  // Still true only if no element was ever started, as with empty data.
  if (root) problems.push_back("no svg element");
  return problems;
}

}  // namespace

// Two checks in one: the names the program asks for must exist, and each symbol in the set, asked
// for or not, must be drawable as a template.
TEST(Images, IconSetHoldsEveryRequiredSymbolAsAWellFormedTemplate) {
  auto names = Images::symbolNames();
  std::set<std::string> available(names.begin(), names.end());
  for (const char* name : requiredSymbols) EXPECT_TRUE(available.count(name)) << name;
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

  // Starts before the symbols are loaded, so that the check at the end proves that none of them
  // caused a complaint.
  LogCapture log;
  for (const auto& name : names) {
    auto image = Images::symbol(name);
    EXPECT_EQ(image->name(), name);
    EXPECT_TRUE(image->isTemplate()) << name;
    EXPECT_EQ(image->encoding(), platform::Image::Encoding::Svg);
    EXPECT_EQ(image->width(), 16);
    EXPECT_EQ(image->height(), 16);
    // Needed because a failed lookup also returns a valid 16-point template under the requested
    // name; only the data tells the two apart.
    EXPECT_NE(image->data(), Images::placeholderData()) << name;
    // Comparing with an empty list rather than testing for emptiness makes a failure print the
    // problems found.
    EXPECT_EQ(templateProblems(image->data()), std::vector<std::string>{}) << name;
  }
  EXPECT_EQ(templateProblems(Images::placeholderData()), std::vector<std::string>{});
  EXPECT_TRUE(log.lines().empty());
}

TEST(Images, UnknownSymbolGivesPlaceholderAndOneLogLine) {
  LogCapture log;
  auto image = Images::symbol("no.such.symbol");
  ASSERT_TRUE(image);
  // The placeholder carries the requested name, so a missing icon can still be traced from the
  // image itself.
  EXPECT_EQ(image->name(), "no.such.symbol");
  EXPECT_EQ(image->data(), Images::placeholderData());
  EXPECT_TRUE(image->isTemplate());
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("no.such.symbol"));

  // Asking again (a widget redraws every second) does not repeat the line.
  EXPECT_EQ(Images::symbol("no.such.symbol"), image);
  // The sized and tinted variants look up the same missing name, and they must not log it a second
  // time either.
  Images::configuredSymbol("no.such.symbol", 10, 0.3);
  Images::tintedSymbol("no.such.symbol", Color::rgba(1, 0, 0));
  EXPECT_EQ(log.lines().size(), 1u);

  // Names are looked up as they stand: no path tricks, no case folding.
  for (const char* odd : {"", "../placeholder/symbol", "Network", "network.svg", "symbols/network"}) {
    EXPECT_EQ(Images::symbol(odd)->data(), Images::placeholderData()) << odd;
  }
}

// Tinting returns a new image for a template and leaves the shared symbol alone, since other users
// hold the same object. Only the tint and the template flag differ; the drawing data stays the
// same.
TEST(Images, TintedKeepsNonTemplatesAndCopiesTemplates) {
  const auto red = Color::rgba(1, 0, 0);
  auto symbol = Images::symbol("network");
  auto tinted = Baselith::tinted(symbol, red);
  ASSERT_NE(tinted, symbol);
  EXPECT_FALSE(tinted->isTemplate());
  EXPECT_EQ(tinted->tint(), red);
  EXPECT_EQ(tinted->data(), symbol->data());
  EXPECT_EQ(tinted->width(), symbol->width());
  // The shared symbol itself is untouched.
  EXPECT_TRUE(symbol->isTemplate());
  EXPECT_FALSE(symbol->tint());

  // A non-template image (here the tinted copy) comes back as the same object.
  EXPECT_EQ(Baselith::tinted(tinted, Color::rgba(0, 0, 1)), tinted);
  EXPECT_EQ(Baselith::tinted(nullptr, red), nullptr);

  auto viaImages = Images::tintedSymbol("cpu", Color::system("controlAccentColor"));
  EXPECT_FALSE(viaImages->isTemplate());
  // A system colour is kept by name and not turned into fixed components at this point.
  EXPECT_EQ(viaImages->tint()->systemName, "controlAccentColor");
}

TEST(Images, ConfiguredSymbolsTakeThePointSizeAndKeepTheWeight) {
  // The point size replaces both sides of the 16-point square, while the weight is only recorded
  // in the configuration.
  auto configured = Images::configuredSymbol("memorychip", 10, 0.3);
  EXPECT_EQ(configured->height(), 10);
  EXPECT_EQ(configured->width(), 10);
  ASSERT_TRUE(configured->configuration());
  EXPECT_EQ(*configured->configuration(), (platform::SymbolConfiguration{10, 0.3}));
  EXPECT_TRUE(configured->isTemplate());

  // Both changes at once: the size and weight apply as above, and the tint ends the template
  // state.
  auto both = Images::tintedConfiguredSymbol("chevron.up", Color::rgba(0, 1, 0), 22, 0.4);
  EXPECT_EQ(both->height(), 22);
  EXPECT_FALSE(both->isTemplate());
  EXPECT_EQ(both->tint(), Color::rgba(0, 1, 0));
  EXPECT_EQ(both->configuration()->weight, 0.4);

  LogCapture log;
  // A size that is zero, negative or NaN is refused and the natural 16 points stay. Each of the
  // three tries logs a line, although the symbol is the same.
  for (double bad : {0.0, -4.0, std::nan("")}) {
    auto kept = Images::configuredSymbol("cpu", bad, 0);
    EXPECT_EQ(kept->height(), 16) << bad;
    EXPECT_EQ(kept->width(), 16) << bad;
  }
  EXPECT_EQ(log.lines().size(), 3u);
}

TEST(Images, NamedImagesComeFromTheProgramsBundle) {
  const auto& previous = platform::mainBundle();
  // The main bundle is shared by the whole process, so it must be put back before the test ends or
  // later tests would look up their images here.
  platform::setMainBundle(ostravo_resources_MainFixture());
  LogCapture log;

  auto png = Images::named("dot");
  EXPECT_EQ(png->encoding(), platform::Image::Encoding::Png);
  // Width and height differ on purpose, here and for the badge below, so that swapped sides would
  // be noticed.
  EXPECT_EQ(png->width(), 3);
  EXPECT_EQ(png->height(), 2);
  // Named images keep their own colours, unlike symbols, which are templates.
  EXPECT_FALSE(png->isTemplate());
  EXPECT_TRUE(log.lines().empty());

  auto svg = Images::named("badge");
  EXPECT_EQ(svg->encoding(), platform::Image::Encoding::Svg);
  EXPECT_EQ(svg->width(), 24);
  EXPECT_EQ(svg->height(), 12);
  EXPECT_FALSE(svg->isTemplate());

  // A name is given without extension or folder, so "dot.png" and "images/dot" fail although "dot"
  // exists. "broken" is found but cannot be read. Each of the four falls back to the placeholder
  // and logs one line.
  for (const char* bad : {"broken", "missing", "dot.png", "images/dot"}) {
    auto image = Images::named(bad);
    EXPECT_EQ(image->data(), Images::placeholderData()) << bad;
    EXPECT_EQ(image->name(), bad);
  }
  EXPECT_EQ(log.lines().size(), 4u);
  EXPECT_TRUE(log.contains("not a readable PNG"));

  platform::setMainBundle(previous);
  // "dot" was loaded successfully above, yet it is gone once the bundle changes: the lookup
  // follows the current main bundle and does not answer from an earlier result.
  EXPECT_EQ(Images::named("dot")->data(), Images::placeholderData());
}
