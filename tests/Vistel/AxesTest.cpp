// The point, value, text and time axes on a plain flipped layer, with the
// fake text measurer (a character is half the font size wide, a line the
// size high).

#include "Vistel/Graphs/PointAndValueAxes.h"
#include "Vistel/Graphs/TextAxis.h"
#include "Vistel/Graphs/TimeAxis.h"
#include "platform/core/Calendar.h"
#include "platform/core/Locale.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/SystemColors.h"
#include "tests/Vistel/GraphTestSupport.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/FakeTextMeasurer.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Vistel;
using platform::Color;
using platform::Point;
using platform::Rect;
using Alignment = platform::TextLayer::Alignment;
using testing::ElementsAre;

class AxesTest : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::qtApplication();
    host_->setBounds(Rect::make(0, 0, 300, 100));
    host_->setGeometryFlipped(true);
  }
  template <typename Layers>
  static std::vector<std::string> texts(const Layers& layers) {
    std::vector<std::string> out;
    for (const auto& l : layers) {
      if (auto* text = dynamic_cast<const platform::TextLayer*>(l.get())) out.push_back(text->string());
    }
    return out;
  }

  testing_support::VirtualTimeEnvironment time_;
  testing_support::ScopedFakeTextMeasurer measurer_;
  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};
  platform::ScopedLocale locale_{"en_US"};
  platform::ScopedTimeZone zone_{"UTC"};
  platform::LayerRef host_ = platform::Layer::make();
};

TEST_F(AxesTest, PointAxisTicksAndLabelsUntilAPointPassesTheMaximum) {
  PointAxis axis({std::make_shared<AxisPoint>(0, "Start"), std::make_shared<AxisPoint>(50, std::nullopt),
                  std::make_shared<AxisPoint>(100, "End"), std::make_shared<AxisPoint>(150, "Gone"),
                  std::make_shared<AxisPoint>(25, "After")},
                 100);
  axis.draw(host_, 1);
  // Two labels and the tick layer on top; the points after 150 are left out.
  EXPECT_THAT(texts(axis.layers()), ElementsAre("Start", "End"));
  ASSERT_EQ(axis.layers().back(), axis.tickLayer());
  EXPECT_EQ(host_->sublayers().back(), axis.tickLayer());
  EXPECT_THAT(graph_testing::segments(axis.tickLayer()->path()),
              ElementsAre(graph_testing::Segment{{-1, 76}, {-1, 79}}, graph_testing::Segment{{149, 76}, {149, 79}},
                          graph_testing::Segment{{299, 76}, {299, 79}}));
  // "Start" is 30 wide and 12 high: centred on the tick, 20 high.
  EXPECT_EQ(axis.layers()[0]->frame(), Rect::make(-16, 84, 30, 20));
  // "End" would pass the right edge: it ends one point inside.
  EXPECT_EQ(axis.layers()[1]->frame(), Rect::make(300 - 18 - 1, 84, 18, 20));
  EXPECT_EQ(std::static_pointer_cast<platform::TextLayer>(axis.layers()[0])->alignmentMode(), Alignment::Center);

  // Removal forgets the points: drawn again, nothing shows.
  axis.remove();
  EXPECT_TRUE(axis.points.empty());
  axis.draw(host_, 1);
  EXPECT_TRUE(axis.layers().empty());
  // A maximum that is not a positive finite number places nothing.
  for (double max : {0.0, -5.0, double(NAN), double(INFINITY)}) {
    PointAxis bad({std::make_shared<AxisPoint>(0, "A")}, max);
    bad.draw(host_, 1);
    EXPECT_TRUE(bad.layers().empty()) << max;
  }
}

TEST_F(AxesTest, ValueAxisFormatsOnlyPlainTextAroundOneFloatingConversion) {
  struct Case {
    std::string format;
    std::optional<std::string> unit;
    double value;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"%.2f", std::nullopt, 12.5, "12.50"},
      {"%.2f", "MB", 12.5, "12.50 MB"},
      {"%.2f", "", 12.5, "12.50 "},  // an empty unit keeps its space
      {"%5.1f%%", std::nullopt, 1.5, "  1.5%"},
      {"Speed: %+g /s", std::nullopt, 3, "Speed: +3 /s"},
      {"%-8.3e|", std::nullopt, 1234.4, "1.234e+03|"},
      {"%%%.0f%%", std::nullopt, 7, "%7%"},
      {"%.20f", std::nullopt, 0.5, "0.50000000000000000000"},
      {"%.1f", std::nullopt, NAN, "nan"},
      // Refused: anything but one floating conversion of bounded size.
      {"%s", std::nullopt, 1, std::nullopt},
      {"%n", std::nullopt, 1, std::nullopt},
      {"%d", std::nullopt, 1, std::nullopt},
      {"%x %f", std::nullopt, 1, std::nullopt},
      {"%.2f %.2f", std::nullopt, 1, std::nullopt},
      {"%*f", std::nullopt, 1, std::nullopt},
      {"%.*f", std::nullopt, 1, std::nullopt},
      {"%1$f", std::nullopt, 1, std::nullopt},
      {"%100f", std::nullopt, 1, std::nullopt},
      {"%.21f", std::nullopt, 1, std::nullopt},
      {"%.999999999f", std::nullopt, 1, std::nullopt},
      {"%lf", std::nullopt, 1, std::nullopt},
      {"%Lf", std::nullopt, 1, std::nullopt},
      {"%", std::nullopt, 1, std::nullopt},
      {"100%", std::nullopt, 1, std::nullopt},
      {"plain text", std::nullopt, 1, std::nullopt},
      {"%.2f%", std::nullopt, 1, std::nullopt},
  };
  // The largest number in full: 309 digits, nothing cut.
  ValueAxis huge(0, 100, 4);
  huge.formatString = "%.0f";
  EXPECT_EQ(huge.valueText(1e308)->size(), 309u);
  for (const Case& c : cases) {
    ValueAxis axis(0, 100, 4);
    axis.formatString = c.format;
    axis.unit = c.unit;
    EXPECT_EQ(axis.valueText(c.value), c.text) << c.format;
    axis.draw(host_, 1);
    EXPECT_EQ(axis.layers().empty(), !c.text) << c.format;
    axis.remove();
  }
}

TEST_F(AxesTest, ValueAxisSpreadsItsLabelsOverTheSegments) {
  ValueAxis axis(0, 100, 4);
  axis.draw(host_, 1);
  // Minimum, maximum, then the inner boundaries.
  EXPECT_THAT(texts(axis.layers()), ElementsAre("0.00", "100.00", "25.00", "50.00", "75.00"));
  auto centre = [](const platform::Layer& l) { return l.frame().midX(); };
  EXPECT_EQ(axis.layers()[0]->frame(), Rect::make(4, 100 - 12 - 6, 24, 12));
  EXPECT_EQ(axis.layers()[1]->frame().maxX(), 296);
  EXPECT_DOUBLE_EQ(centre(*axis.layers()[2]), 75);
  EXPECT_DOUBLE_EQ(centre(*axis.layers()[3]), 150);
  EXPECT_DOUBLE_EQ(centre(*axis.layers()[4]), 225);

  axis.min = 50;
  axis.max = 150;
  axis.segmentCount = 2;
  axis.draw(host_, 1);
  EXPECT_THAT(texts(axis.layers()), ElementsAre("50.00", "150.00", "100.00"));
  axis.segmentCount = 1;
  axis.draw(host_, 1);
  EXPECT_EQ(axis.layers().size(), 2u);
  axis.segmentCount = -3;  // below one counts as one
  axis.draw(host_, 1);
  EXPECT_EQ(axis.layers().size(), 2u);

  // An empty or unfinished range, or no format: nothing, and the old labels go.
  const auto old = axis.layers();
  for (auto [min, max, format] : {std::tuple{5.0, 5.0, "%.2f"},
                                  {-10.0, 0.0, "%.2f"},
                                  {0.0, 10.0, ""},
                                  {NAN, 10.0, "%.2f"},
                                  {0.0, INFINITY, "%.2f"},
                                  {-INFINITY, 10.0, "%.2f"}}) {
    axis.min = min;
    axis.max = max;
    axis.formatString = format;
    axis.draw(host_, 1);
    EXPECT_TRUE(axis.layers().empty()) << min << ".." << max << " " << format;
  }
  for (const auto& l : old) EXPECT_FALSE(l->superlayer());

  // Month names of the boundaries of a year; still no labels without a format.
  const double year2023 = 1672531200;  // 1 January 2023, UTC
  ValueAxis months(year2023, year2023 + 365 * 86400.0, 12);
  months.formatType = ValueAxisFormatType::monthShortName;
  months.draw(host_, 1);
  EXPECT_THAT(texts(months.layers()),
              ElementsAre("Jan", "Jan", "Jan", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"));
  months.formatString = "%s";  // not read for month names
  months.draw(host_, 1);
  EXPECT_EQ(months.layers().size(), 13u);
  months.formatString.clear();
  months.draw(host_, 1);
  EXPECT_TRUE(months.layers().empty());
}

TEST_F(AxesTest, EvenlySpreadTextsRunFromEdgeToEdge) {
  TextAxis axis;
  axis.texts = {"AAAA", "BB", "CCCCCC"};
  axis.draw(host_, 0);
  const auto layers = axis.layers();
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[0]->frame(), Rect::make(2, 82, 24, 12));
  EXPECT_EQ(layers[0]->alignmentMode(), Alignment::Left);
  EXPECT_DOUBLE_EQ(layers[1]->frame().midX(), 150);
  EXPECT_EQ(layers[1]->alignmentMode(), Alignment::Center);
  EXPECT_EQ(layers[2]->frame().maxX(), 298);
  EXPECT_EQ(layers[2]->alignmentMode(), Alignment::Right);
  EXPECT_TRUE(axis.fillLayers().empty());
  // The tall band centres on H - 18; a grid line width moves the inner ones.
  axis.fillLabel = true;
  axis.draw(host_, 4);
  EXPECT_DOUBLE_EQ(axis.layers()[0]->frame().midY(), 82);
  EXPECT_DOUBLE_EQ(axis.layers()[1]->frame().midX(), 148);
  EXPECT_TRUE(axis.fillLayers().empty());  // no fills in this layout
  // One text: at the left; an empty one keeps its place.
  axis.texts = {"X"};
  axis.draw(host_, 0);
  EXPECT_EQ(axis.layers()[0]->frame().minX(), 2);
  axis.texts = {"A", "", "C"};
  axis.draw(host_, 0);
  EXPECT_EQ(axis.layers().size(), 2u);
  EXPECT_EQ(axis.label(1)->text, nullptr);
  EXPECT_EQ(axis.layers()[1]->frame().maxX(), 298);
  axis.texts.clear();
  axis.draw(host_, 0);
  EXPECT_TRUE(axis.layers().empty());
}

TEST_F(AxesTest, CentredLabelsAndFillsShareWholePointSlotsThatFollowTheBars) {
  host_->setBounds(Rect::make(0, 0, 302, 100));
  TextAxis axis;
  axis.alignMode = TextAlignMode::centered;
  axis.fillLabel = true;
  axis.texts = {"a", "b", "c", "d"};
  EXPECT_EQ(axis.height(), 36);
  axis.draw(host_, 1);
  // Slot ends: 302 x (i + 1) / 4 rounded down, the last at 302.
  std::vector<Rect> fills;
  for (const auto& f : axis.fillLayers()) fills.push_back(f->path().bounds());
  EXPECT_THAT(fills, ElementsAre(Rect::make(2, 64, 75, 36), Rect::make(77, 64, 76, 36), Rect::make(153, 64, 75, 36),
                                 Rect::make(228, 64, 76, 36)));
  EXPECT_EQ(*axis.fillLayers()[0]->fillColor(), Color::system("separatorColor"));

  // On a wide axis the label stays on its fill and under its bar's slot.
  host_->setBounds(Rect::make(0, 0, 619, 100));
  axis.texts.clear();
  for (int i = 1; i <= 31; ++i) axis.texts.push_back(std::to_string(i));
  axis.draw(host_, 1);
  const double slot = 619.0 / 31;
  for (std::size_t i = 0; i < 31; ++i) {
    const TextAxis::Label* label = axis.label(i);
    ASSERT_TRUE(label && label->text && label->fill);
    const Rect text = label->text->frame(), fill = label->fill->path().bounds();
    EXPECT_GT(text.midX(), fill.minX()) << i;
    EXPECT_LT(text.midX(), fill.maxX()) << i;
    EXPECT_NEAR(text.midX(), (double(i) + 0.5) * slot, 1.0) << i;
  }

  // With details the text hangs from the top of the band, the detail under it.
  host_->setBounds(Rect::make(0, 0, 302, 100));
  axis.texts = {"a", "b"};
  axis.details = {std::string("one"), std::nullopt};
  axis.draw(host_, 1);
  EXPECT_EQ(axis.label(0)->text->frame(), Rect::make(0, 66, 151, 12));
  EXPECT_EQ(axis.label(0)->detail->frame(), Rect::make(0, 80, 151, 12));
  EXPECT_EQ(axis.label(0)->detail->fontSize(), 10);
  EXPECT_FALSE(axis.label(1)->detail);
  // Details of another count are ignored: the texts centre in the band.
  axis.details = {std::string("one")};
  axis.draw(host_, 1);
  EXPECT_FALSE(axis.label(0)->detail);
  EXPECT_DOUBLE_EQ(axis.label(0)->text->frame().midY(), 82);
}

TEST_F(AxesTest, TheSelectionRecoloursTheLabelItNames) {
  TextAxis axis;
  axis.alignMode = TextAlignMode::centered;
  axis.fillLabel = true;
  axis.texts = {"a", "", "c", "d"};
  axis.details = {std::string("1"), std::nullopt, std::string("3"), std::string("4")};
  axis.draw(host_, 1);
  const double now = time_.clock().monotonic();
  auto fillAt = [&](std::size_t i, double t) {
    return std::get<Color>(*axis.label(i)->fill->presentedValue("fillColor", t));
  };
  auto textAt = [&](std::size_t i, double t) {
    return std::get<Color>(*axis.label(i)->text->presentedValue("foregroundColor", t));
  };
  // Index 2 follows an empty text: its own label changes, text and detail.
  axis.setSelectedIndex(2);
  EXPECT_EQ(fillAt(2, now + 0.4), Color::system("blackColor"));
  EXPECT_EQ(textAt(2, now + 0.4), Color::system("whiteColor"));
  EXPECT_EQ(std::get<Color>(*axis.label(2)->detail->presentedValue("foregroundColor", now + 0.4)),
            Color::system("whiteColor"));
  EXPECT_FALSE(axis.label(3)->fill->hasAnimations());
  // Half way the colours blend (the named colours resolved).
  const Color middle = platform::resolveColor(fillAt(2, now + 0.2));
  EXPECT_GT(middle.alpha, 0.3);  // between the separator's 0.1 and black's 1
  EXPECT_LT(middle.alpha, 0.8);
  // The same index again does nothing; none returns the label to normal,
  // starting from the dark it shows.
  axis.setSelectedIndex(2);
  time_.advance(1);
  axis.setSelectedIndex(std::nullopt);
  const double later = time_.clock().monotonic();
  EXPECT_EQ(platform::resolveColor(fillAt(2, later)), platform::resolveColor(Color::system("blackColor")));
  EXPECT_EQ(fillAt(2, later + 0.4), Color::system("separatorColor"));
  EXPECT_EQ(textAt(2, later + 0.4), Color::system("secondaryLabelColor"));
  // A negative index is none; an index past the labels changes nothing.
  axis.setSelectedIndex(-1);
  EXPECT_EQ(axis.selectedIndex(), std::nullopt);
  axis.setSelectedIndex(9);
  EXPECT_EQ(axis.selectedIndex(), 9);
  // A draw with a selection shows it at once.
  axis.setSelectedIndex(3);
  axis.draw(host_, 1);
  EXPECT_EQ(*axis.label(3)->fill->fillColor(), Color::system("blackColor"));
  EXPECT_EQ(*axis.label(3)->text->foregroundColor(), Color::system("whiteColor"));
  // Removal leaves nothing of the axis.
  const auto fills = axis.fillLayers();
  axis.remove();
  for (const auto& f : fills) EXPECT_FALSE(f->superlayer());
  EXPECT_TRUE(axis.layers().empty());
}

TEST_F(AxesTest, TimeAxisTicksAndMonthsStartAtTheBarsLeftEdges) {
  host_->setBounds(Rect::make(0, 0, 600, 100));
  TimeAxis axis;
  axis.draw(host_, 1);
  ASSERT_EQ(axis.layers().size(), 1u);  // only the tick layer, empty
  EXPECT_TRUE(axis.tickLayer()->path().isEmpty());

  platform::Calendar calendar(platform::Calendar::Kind::gregorian, "UTC");
  const double jan2023 = 1672531200;
  for (int i = 0; i < 12; ++i) axis.timestamps.push_back(*calendar.adding(platform::CalendarField::month, i, jan2023));
  axis.draw(host_, 1);
  ASSERT_EQ(axis.layers().size(), 13u);
  EXPECT_EQ(axis.tickLayer()->lineWidth(), 1);
  const auto ticks = graph_testing::segments(axis.tickLayer()->path());
  ASSERT_EQ(ticks.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(ticks[i], (graph_testing::Segment{{50.0 * i + 4, 76}, {50.0 * i + 4, 78}}));
    EXPECT_EQ(axis.layers()[i + 1]->frame(), Rect::make(50.0 * i + 5, 80, 50, 20));
  }
  EXPECT_THAT(texts(axis.layers()),
              ElementsAre("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"));
  // Settings the drawing does not read change nothing.
  axis.fontSize = 30;
  axis.verticalSegments = 9;
  axis.draw(host_, 1);
  EXPECT_EQ(axis.layers()[1]->frame(), Rect::make(5, 80, 50, 20));
  axis.remove();
  EXPECT_TRUE(axis.layers().empty());
  EXPECT_FALSE(axis.tickLayer()->superlayer());
}

TEST_F(AxesTest, WeeklyLabelsGoBackFourSamplesAtATimeUntilOneReachesTheLeftEdge) {
  host_->setBounds(Rect::make(0, 0, 600, 100));
  TimeAxis axis;
  axis.period = TimePeriod::weekly;
  const double start = 1675209600;  // 1 February 2023, UTC
  axis.timestamps = {start};
  axis.draw(host_, 1);
  EXPECT_EQ(axis.layers().size(), 1u);  // one sample: ticks only

  // Ten weeks from 1 February: candidates 9 (5 April), 5 (8 March), 1 (8
  // February). Each stands one slot left of its month's start on the
  // scale from the first to the last sample.
  axis.timestamps.clear();
  for (int i = 0; i < 10; ++i) axis.timestamps.push_back(start + i * 7 * 86400.0);
  axis.draw(host_, 1);
  EXPECT_THAT(texts(axis.layers()), ElementsAre("Apr", "Mar", "Feb"));
  const double span = 9 * 7 * 86400.0, last = axis.timestamps.back();
  auto centre = [&](double monthStart) { return 600 - ((last - monthStart) * 600 / span + 60); };
  EXPECT_DOUBLE_EQ(axis.layers()[1]->frame().midX(), centre(1680307200));  // 1 April
  EXPECT_DOUBLE_EQ(axis.layers()[2]->frame().midX(), centre(1677628800));  // 1 March
  // February starts at the first sample: pulled in to the left limit, then no more.
  EXPECT_DOUBLE_EQ(axis.layers()[3]->frame().minX(), 4);

  // Two candidates in one month land on one place: the older one is skipped
  // and the next is tried.
  const double day = 86400, march15 = 1678838400, april1 = 1680307200, may1 = 1682899200;
  axis.timestamps = {march15,    april1,         april1 + day,   april1 + 2 * day, april1 + 3 * day,
                     may1 + day, may1 + 2 * day, may1 + 3 * day, may1 + 4 * day,   may1 + 5 * day};
  axis.draw(host_, 1);
  EXPECT_THAT(texts(axis.layers()), ElementsAre("May", "Apr"));

  // The month of a sample is named in the time zone in use.
  const double lateJanuary = 1706743800;  // 31 January 2024, 23:30 UTC
  axis.period = TimePeriod::lastYear;
  axis.timestamps = {lateJanuary};
  axis.draw(host_, 1);
  EXPECT_THAT(texts(axis.layers()), ElementsAre("Jan"));
  platform::ScopedTimeZone tokyo("Asia/Tokyo");
  axis.draw(host_, 1);
  EXPECT_THAT(texts(axis.layers()), ElementsAre("Feb"));
  EXPECT_EQ(axis.startOfMonth(lateJanuary), 1706713200);  // 1 February, 00:00 in Tokyo
}

// Label sizes kept between draws follow a change of measurer, font or box.
TEST_F(AxesTest, KeptLabelSizesFollowTheMeasurerTheFontAndTheBox) {
  class Tall final : public platform::TextMeasurer {
   public:
    platform::FontMetrics metrics(const platform::Font& font) const override { return {3 * font.pointSize}; }
    platform::Size lineSize(const std::string& utf8, const platform::Font& font) const override {
      return {double(utf8.size()), 3 * font.pointSize};
    }
  };
  LabelSizes sizes;
  auto expect = [](platform::Size size, double width, double height) {
    EXPECT_NEAR(size.width, width, 1e-9);
    EXPECT_NEAR(size.height, height, 1e-9);
  };
  const platform::Font font = platform::Font::system(12);
  expect(sizes("abcd", font, {100, 100}), 24, 12);
  expect(sizes("abcd", platform::Font::system(20), {100, 100}), 40, 20);
  expect(sizes("abcd", platform::Font::system(20), {30, 100}), 30, 20);
  {
    platform::ScopedTextMeasurer tall(std::make_shared<Tall>());
    expect(sizes("abcd", platform::Font::system(20), {30, 100}), 4, 60);
  }
  expect(sizes("abcd", font, {100, 100}), 24, 12);
}

}  // namespace
