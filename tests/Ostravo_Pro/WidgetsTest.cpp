// The widgets of the row as plain data: layer frames, texts, icons, colours
// and paths, with fake text metrics and the application on scripted
// interfaces.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "Baselith/Foundation/Notifications.h"
#include "Hostara/MenuBar/MenuBarItemController.h"
#include "Ostravo_Pro/Core/Identifiers.h"
#include "Ostravo_Pro/MenuBar/GraphWidgets.h"
#include "Ostravo_Pro/MenuBar/MenuBarController.h"
#include "Ostravo_Pro/MenuBar/MenuBarExtraView.h"
#include "Ostravo_Pro/MenuBar/PlainWidgets.h"
#include "Ostravo_Pro/MenuBar/TextWidgets.h"
#include "Ostravo_Pro/MenuBar/WidgetLook.h"
#include "tests/Ostravo_Pro/AppFixture.h"
#include "tests/support/ui/Printers.h"
#include "tests/support/ui/QtTestApp.h"

using namespace Ostravo;
using platform::Color;
using platform::Path;
using platform::Point;
using platform::Rect;

namespace {

const Color kBlack = Color::rgba(0, 0, 0, 1);
const Color kWhite = Color::rgba(1, 1, 1, 1);
constexpr double T = 22;  // the bar's thickness
constexpr double p = 1;   // one pixel offscreen (scale 1)

// Compares addresses and looks only at direct sublayers, so a layer nested in another one, such as
// the vertical bar's fill inside its track, is not found.
bool contains(const platform::Layer& host, const platform::Layer& layer) {
  const auto& list = host.sublayers();
  return std::any_of(list.begin(), list.end(), [&](const auto& l) { return l.get() == &layer; });
}

// Takes the first point of each element, which is the whole story for paths made of straight
// lines. Closing a path adds no point to the list.
std::vector<Point> pointsOf(const Path& path) {
  std::vector<Point> points;
  for (const auto& e : path.elements()) {
    if (e.type != Path::ElementType::ClosePath) points.push_back(e.points[0]);
  }
  return points;
}

// W must be the type makeWidget() builds for that kind, since callers use the result without a
// null check. The widget comes without a store, so tests that need data call setStore()
// themselves.
template <typename W>
std::unique_ptr<W> made(const char* kind, std::vector<std::string> keys = {}) {
  auto widget = MenuBarController::makeWidget(kind, keys);
  return std::unique_ptr<W>(dynamic_cast<W*>(widget.release()));
}

// The tests build a widget with made(), hand it shared() where it needs data, change the store,
// the settings or the traffic, and call update() before they read its layers. Nothing is painted:
// the frames, paths and colours on the layers are the result.
class Widgets : public testing_support::AppFixture {
 protected:
  // One refresh puts the rates into the container's store, as the launch does.
  Widgets() { controller().container().refresh(); }
  // The store the application hands every widget.
  StoreRef shared() { return storeOf(controller_); }
  Baselith::IDataStore& store() { return controller_->container().store(); }
  // The main status item stands for the bar, so the bar's light or dark
  // follows the application's appearance while it lives.
  struct Bar {
    Hostara::MenuBarItemController items;
    // The main item is removed in the destructor's body, which runs before the items member itself
    // is destroyed.
    ~Bar() { items.removeMainItem(); }
  };
};

TEST_F(Widgets, SingleLineGeometryFollowsTheBoldSettingAtFirstUse) {
  auto plain = made<SingleLineView>("0", {"N_S_UL"});
  // The width is 14 for the icon's side, 58 for the text and 2 at the right; in bold the text gets
  // 60, which makes 76.
  EXPECT_EQ(plain->frame(), Rect::make(0, 0, 74, T));
  EXPECT_EQ(plain->textLayer()->frame(), Rect::make(14, 0, 58, T));
  // The default width is worked out once and then kept. Without this reset the bold widget would
  // still get the width measured for the plain font.
  resetDefaultTextWidgetWidth();
  Settings::boldFont.set(true);
  auto bold = made<SingleLineView>("0", {"N_S_UL"});
  EXPECT_EQ(bold->frame(), Rect::make(0, 0, 76, T));
  EXPECT_EQ(bold->textLayer()->frame(), Rect::make(14, 0, 60, T));
}

TEST_F(Widgets, SingleLineShowsTheIdentifiersIconAndDisplayStringInTheTextColour) {
  store().setValue(Identifiers::todayDownloadKey, std::uint64_t{1536});
  auto widget = made<SingleLineView>("0", {"N_TD_DL"});
  EXPECT_EQ(widget->textLayer()->string(), "");  // no controller, no data
  EXPECT_FALSE(contains(*widget->layer(), *widget->imageLayer()));

  widget->setStore(shared());  // draws at once
  const auto& text = *widget->textLayer();
  EXPECT_EQ(text.string(), store().identifier("N_TD_DL")->description());
  EXPECT_EQ(text.fontSize(), 9);
  EXPECT_EQ(text.font(), platform::Font::system(9));
  EXPECT_EQ(text.foregroundColor(), kBlack);
  const auto& icon = *widget->imageLayer();
  ASSERT_TRUE(contains(*widget->layer(), icon));
  ASSERT_TRUE(icon.contents());
  EXPECT_EQ(icon.contents()->name(), "cloud.fill");
  EXPECT_EQ(icon.contents()->tint(), kBlack);
  EXPECT_EQ(icon.contents()->configuration(), (platform::SymbolConfiguration{10, 0.3}));
  // At the left edge, centred on the text's middle.
  EXPECT_EQ(icon.frame(), Rect::make(0, T / 2 - 5, 10, 10));

  Settings::boldFont.set(true);
  store().setValue(Identifiers::todayDownloadKey, std::uint64_t{5'000'000});
  // The new font and the new value are both picked up by update().
  widget->update();
  EXPECT_EQ(text.font(), platform::Font::boldSystem(9));
  EXPECT_EQ(text.string(), store().identifier("N_TD_DL")->description());
  // The comparison before this would also hold if both sides showed the placeholder.
  EXPECT_NE(text.string(), "-");
}

TEST_F(Widgets, OnADarkBarTextsAndIconsAreWhite) {
  // Declared before the appearance, so the appearance is restored while the bar still exists.
  Bar bar;
  testing_support::ScopedAppearance dark("Dark");
  auto widget = made<SingleLineView>("0", {"N_S_DL"});
  widget->setStore(shared());
  EXPECT_EQ(widget->textLayer()->foregroundColor(), kWhite);
  ASSERT_TRUE(widget->imageLayer()->contents());
  EXPECT_EQ(widget->imageLayer()->contents()->tint(), kWhite);
  auto separator = made<SeparatorView>("4");
  // The separator has no store to trigger a first drawing, so layout() does it.
  separator->layout();
  EXPECT_EQ(separator->lineLayer()->strokeColor(), kWhite);
  {
    testing_support::ScopedAppearance light("Light");
    // The colour is looked up again on each update, so the same widget turns black inside this
    // block.
    separator->update();
    EXPECT_EQ(separator->lineLayer()->strokeColor(), kBlack);
  }
}

TEST_F(Widgets, TextAlignmentComesFromTheSetting) {
  using A = platform::TextLayer::Alignment;
  for (auto [stored, alignment] : {std::pair{0, A::Left}, std::pair{1, A::Right}, std::pair{2, A::Center}}) {
    // Set before the widgets are made: nothing calls update() afterwards, so the alignment has to
    // be in place from their construction.
    Settings::textAlignment.set(stored);
    auto single = made<SingleLineView>("0", {"N_S_UL"});
    auto pair = made<DoubleLineView>("1", {"N_S_UL", "N_S_DL"});
    EXPECT_EQ(single->textLayer()->alignmentMode(), alignment) << stored;
    EXPECT_EQ(pair->upper().text->alignmentMode(), alignment) << stored;
  }
}

TEST_F(Widgets, AKeyNobodyPublishesLeavesTheLineEmpty) {
  auto single = made<SingleLineView>("0", {"CONNECTIONS"});
  single->setStore(shared());
  // A connection count gets a narrower widget than a rate, 50 instead of 74, whether or not there
  // is a value to show.
  EXPECT_EQ(single->frame().width(), 50);
  EXPECT_EQ(single->textLayer()->string(), "");
  EXPECT_FALSE(contains(*single->layer(), *single->imageLayer()));
  auto history = made<HistoryView>("2", {"NOTHING"});
  history->setStore(shared());
  EXPECT_FALSE(contains(*history->layer(), *history->shapeLayer()));
  auto bar = made<VerticalView>("3", {"NOTHING"});
  bar->setStore(shared());
  // The vertical bar keeps its empty track when the key has no value, and only the fill stays
  // detached.
  EXPECT_TRUE(contains(*bar->layer(), *bar->borderLayer()));
  EXPECT_EQ(bar->frameLayer()->superlayer(), nullptr);
}

TEST_F(Widgets, DoubleLineStacksTwoLines) {
  auto widget = made<DoubleLineView>("1", {"N_S_UL", "N_S_DL"});
  widget->setStore(shared());
  // y grows upwards, so the upper line starts at 11 and the lower one at 0.
  EXPECT_EQ(widget->upper().text->frame(), Rect::make(14, T / 2, 58, T / 2));
  EXPECT_EQ(widget->lower().text->frame(), Rect::make(14, 0, 58, T / 2));
  ASSERT_TRUE(widget->upper().image->contents() && widget->lower().image->contents());
  EXPECT_EQ(widget->upper().image->contents()->name(), "chevron.up");
  EXPECT_EQ(widget->lower().image->contents()->name(), "chevron.down");
  // Each icon is centred on its own half: 16.5 - 5 = 11.5 for the upper line and 5.5 - 5 = 0.5 for
  // the lower.
  EXPECT_EQ(widget->upper().image->frame(), Rect::make(0, T * 3 / 4 - 5, 10, 10));
  EXPECT_EQ(widget->lower().image->frame(), Rect::make(0, T / 4 - 5, 10, 10));

  run(3, 4096, 2048);
  widget->update();
  EXPECT_EQ(widget->upper().text->string(), store().stringValue("N_S_UL"));
  EXPECT_EQ(widget->lower().text->string(), store().stringValue("N_S_DL"));
  // The two checks before this only compare widget and store; the literal pins the value itself,
  // 4096 / 1024 = 4.
  EXPECT_EQ(widget->lower().text->string(), "4 KB/s");

  auto connections = made<DoubleLineView>("1", {"CONNECTIONS", "CONNECTIONS"});
  EXPECT_EQ(connections->frame().width(), 50);
  // 50 less the 14 at the left and the 2 at the right.
  EXPECT_EQ(connections->upper().text->frame().width(), 34);
}

TEST_F(Widgets, AGraphLineDrawsTheRateHistoryInItsColour) {
  auto widget = made<DoubleLineView>("1", {"N_G_UL", "N_S_DL"});
  widget->setStore(shared());
  const auto& upper = widget->upper();
  ASSERT_TRUE(contains(*widget->layer(), *upper.graphStroke));
  // A graph takes the place of its line's text, while the other line keeps its own.
  EXPECT_FALSE(contains(*widget->layer(), *upper.text));
  EXPECT_EQ(upper.graphStroke->strokeColor(), Colors::upload());
  EXPECT_EQ(upper.graphStroke->fillColor(), std::nullopt);
  EXPECT_EQ(upper.graphStroke->lineWidth(), p);
  EXPECT_EQ(upper.graphFill->fillColor(), Colors::upload().withAlpha(0.4));
  EXPECT_EQ(upper.graphFill->strokeColor(), std::nullopt);
  // The fill lies under the stroke.
  const auto& list = widget->layer()->sublayers();
  auto at = [&](const platform::Layer& l) {
    // Gives the layer's position in the list, or the list's size if it is absent, so a missing
    // fill would fail the comparison below as well.
    return std::find_if(list.begin(), list.end(), [&](auto& x) { return x.get() == &l; }) - list.begin();
  };
  EXPECT_LT(at(*upper.graphFill), at(*upper.graphStroke));
  EXPECT_TRUE(contains(*widget->layer(), *widget->lower().text));

  // No traffic yet: flat on the upper half's base.
  for (Point point : pointsOf(upper.graphStroke->path())) EXPECT_EQ(point.y, T / 2);

  auto both = made<DoubleLineView>("1", {"N_G_UL", "N_G_DL"});
  both->setStore(shared());
  // The two directions run at different rates on purpose, to show that each half is scaled by its
  // own maximum: 3000 fills the lower half just as 10000 fills the upper.
  run(30, 10000, 3000);
  both->update();
  EXPECT_EQ(both->lower().graphStroke->strokeColor(), Colors::download());
  double upperTop = 0, lowerTop = 0;
  for (Point point : pointsOf(both->upper().graphStroke->path())) {
    EXPECT_GE(point.y, T / 2);
    EXPECT_LE(point.y, T - p);
    upperTop = std::max(upperTop, point.y);
  }
  for (Point point : pointsOf(both->lower().graphStroke->path())) {
    EXPECT_GE(point.y, p);
    EXPECT_LE(point.y, T / 2);
    lowerTop = std::max(lowerTop, point.y);
  }
  EXPECT_EQ(upperTop, T - p);  // a steady rate is its own maximum
  // The lower graph starts one pixel above the bar's bottom and ends where the upper half begins.
  EXPECT_EQ(lowerTop, T / 2);
}

TEST_F(Widgets, MiniGraphPathSpreadsTheHistoryOverTheWidget) {
  std::vector<double> values(60, 0);
  for (int i = 0; i < 60; ++i) values[i] = i;
  const double base = T / 2;
  // The arguments after the values are the maximum, the base line, the width, the height, the
  // pixel size and whether to close the path. The oldest value is not plotted: the path starts on
  // the base line in its place.
  Path open = WidgetLook::miniGraphPath(values, 59, base, 74, T, p, false);
  auto points = pointsOf(open);
  ASSERT_EQ(points.size(), 60u);  // the start and the 59 newer values
  // Two points stay free at each side, so 74 - 4 = 70 is shared by 60 values, about 1.17 each. The
  // last value is at 59 x 70 / 60 + 2, about 70.83, and being the maximum it reaches 22 - 1 = 21.
  const double step = 70.0 / 60;
  EXPECT_EQ(points.front(), (Point{2, base}));
  EXPECT_DOUBLE_EQ(points[1].x, step + 2);
  EXPECT_DOUBLE_EQ(points.back().x, 59 * step + 2);
  EXPECT_DOUBLE_EQ(points.back().y, T - p);

  Path closed = WidgetLook::miniGraphPath(values, 59, base, 74, T, p, true);
  auto outline = pointsOf(closed);
  // The 60 points of the open path and three more: down at the right end, back along the bottom
  // and up to the start. The bottom edge lies half a pixel under the base line, at 10.5.
  ASSERT_EQ(outline.size(), 63u);
  EXPECT_DOUBLE_EQ(outline[60].x, 59 * step + 2);
  EXPECT_EQ(outline[60].y, base - p / 2);
  EXPECT_EQ(outline[61], (Point{2, base - p / 2}));
  EXPECT_EQ(outline[62], (Point{2, base}));
  EXPECT_EQ(closed.elements().back().type, Path::ElementType::ClosePath);

  // A maximum of 0 lays the graph flat; one value gives the start alone.
  for (Point point : pointsOf(WidgetLook::miniGraphPath(std::vector<double>(60, 0), 0, p, 74, T, p, false))) {
    EXPECT_EQ(point.y, p);
  }
  auto single = pointsOf(WidgetLook::miniGraphPath({5}, 5, base, 74, T, p, true));
  // With one value there is no line to follow, and the closing edge goes down at x = 0 instead of
  // 2.
  EXPECT_EQ(single[1], (Point{0, base - p / 2}));
}

TEST_F(Widgets, HistoryGraphIsWhiteOnADarkBarAndScaledToTheLargestRate) {
  // Without a main item the Dark appearance alone would not stand for a dark bar.
  Bar bar;
  testing_support::ScopedAppearance dark("Dark");
  auto widget = made<HistoryView>("2", {"N_S_DL"});
  EXPECT_EQ(widget->frame(), Rect::make(0, 0, 64, T));
  widget->setStore(shared());
  const auto& shape = *widget->shapeLayer();
  // No traffic yet: the largest rate is 0, a flat line along the bottom.
  ASSERT_TRUE(contains(*widget->layer(), shape));
  EXPECT_EQ(shape.fillColor(), std::nullopt);
  // Two points stay free at each side of the 64, so the flat line runs from 2 to 62.
  EXPECT_THAT(pointsOf(shape.path()), testing::ElementsAre(Point{2, 0}, Point{62, 0}));
  EXPECT_EQ(shape.strokeColor(), kWhite);

  // Sixty ticks at one rate fill the whole history, so no zero from the start is left and each
  // value is the maximum.
  run(60, 2000, 100);
  widget->update();
  auto points = pointsOf(shape.path());
  // 60 values and the three corners that close the outline. The step is (64 - 4) / 60 = 1, so
  // value i stands at x = 2 + i.
  ASSERT_EQ(points.size(), 63u);
  EXPECT_EQ(points[1].x, 3);  // 60 values on 64 points: one point a step
  EXPECT_EQ(points[59].x, 61);
  EXPECT_EQ(points[59].y, T);  // the newest rate is the largest
  EXPECT_EQ(points[60], (Point{61, -p / 2}));
  EXPECT_EQ(shape.fillColor(), kWhite.withAlpha(0.4));
  EXPECT_EQ(shape.strokeColor(), kWhite);
  EXPECT_EQ(shape.lineWidth(), p);

  // On a light bar (the bar window, a light panel) white would not be seen:
  // the graph takes the bar's text colour.
  testing_support::ScopedAppearance light("Light");
  widget->update();
  EXPECT_EQ(shape.strokeColor(), kBlack);
  EXPECT_EQ(shape.fillColor(), kBlack.withAlpha(0.4));
}

TEST_F(Widgets, VerticalBarIsTheRatesShareOfItsLargestValue) {
  auto widget = made<VerticalView>("3", {"N_S_DL"});
  EXPECT_EQ(widget->frame(), Rect::make(0, 0, 32, T));
  widget->setStore(shared());
  auto barHeight = [&] { return widget->frameLayer()->path().bounds().height(); };
  // Upload stays at 0 and the key is a download rate, so the bar depends on the first rate alone.
  run(3, 2000, 0);
  widget->update();
  // The fill sits inside the track's layer, not beside it.
  ASSERT_EQ(widget->frameLayer()->superlayer(), widget->borderLayer().get());
  // The bar is centred: (32 - 8) / 2 = 12.
  EXPECT_EQ(widget->frameLayer()->path().bounds(), Rect::make(12, 0, 8, T));  // the rate is its maximum
  EXPECT_EQ(widget->frameLayer()->fillColor(), kWhite);
  run(1, 1000, 0);
  widget->update();
  // The largest value is still 2000 from the earlier ticks, so 1000 gives half the height, 11.
  EXPECT_EQ(barHeight(), T / 2);
  // The track: centred, 8 wide, round ends, in the text colour at 20 %.
  EXPECT_EQ(widget->borderLayer()->path(), Path::roundedRect(Rect::make(12, 0, 8, T), 4, 4));
  EXPECT_EQ(widget->borderLayer()->fillColor(), kBlack.withAlpha(0.2));
  auto mask = std::dynamic_pointer_cast<platform::ShapeLayer>(widget->frameLayer()->mask());
  ASSERT_TRUE(mask);
  // The mask has the same outline as the track and rounds the ends of the fill, which is a plain
  // rectangle at any height.
  EXPECT_EQ(mask->path(), Path::roundedRect(Rect::make(12, 0, 8, T), 4, 4));
  run(1, 0, 0);
  widget->update();
  EXPECT_EQ(barHeight(), 0);
}

TEST_F(Widgets, SeparatorIsAHairlineInTheMiddle) {
  auto widget = made<SeparatorView>("4");
  EXPECT_EQ(widget->frame(), Rect::make(0, 0, 16, T));
  widget->layout();
  // The line is centred on x = 7.5 and one pixel wide, so it covers exactly the column from 7 to
  // 8. It stops one point short of the top and the bottom.
  EXPECT_THAT(pointsOf(widget->lineLayer()->path()),
              testing::ElementsAre(Point{8 - p / 2, 1}, Point{8 - p / 2, T - 1}));
  EXPECT_EQ(widget->lineLayer()->lineWidth(), p);
  EXPECT_EQ(widget->lineLayer()->strokeColor(), kBlack);
  EXPECT_EQ(widget->lineLayer()->fillColor(), std::nullopt);
  auto margin = made<MarginView>("5");
  EXPECT_EQ(margin->frame(), Rect::make(0, 0, 8, T));
  // A widget without keys is written as its kind alone.
  EXPECT_EQ(margin->serialize(), "5");
}

TEST_F(Widgets, FlagShowsTheCountryOfThePublicAddress) {
  auto widget = made<FlagView>("6");
  EXPECT_EQ(widget->frame(), Rect::make(0, 0, 20, T));
  // The flag needs no store: update() reads the country from the settings.
  widget->update();
  const auto& text = *widget->textLayer();
  EXPECT_EQ(text.string(), "-");  // no answer yet
  EXPECT_EQ(text.frame(), Rect::make(0, 0, 20, T));
  EXPECT_EQ(text.fontSize(), 14);
  EXPECT_EQ(text.alignmentMode(), platform::TextLayer::Alignment::Center);
  Settings::setExternalAddress("192.0.2.7", "DE");
  widget->update();
  // The flag is the pair of regional indicator symbols for D and E, each its letter's distance
  // from A past U+1F1E6.
  EXPECT_EQ(text.string(), "\U0001F1E9\U0001F1EA");
  Settings::setExternalAddress("-", "-");
  widget->update();
  EXPECT_EQ(text.string(), "-");
  // Two characters long like a real code, so checking the length alone would let it through.
  Settings::setExternalAddress("192.0.2.7", "D\n");  // not a country code
  widget->update();
  EXPECT_EQ(text.string(), "-");
}

TEST_F(Widgets, HostViewRedrawsItsWidgetsAndCountsEveryView) {
  MenuBarExtraView host(Rect::make(0, 0, 68, T));
  // The width is the sum of the subviews, not the host's own 68.
  EXPECT_EQ(host.totalWidth(), 0);
  host.update();  // nothing to do
  auto single = made<SingleLineView>("0", {"N_S_DL"});
  single->setStore(shared());
  auto plain = std::make_unique<platform::View>(Rect::make(0, 0, 10, T));
  // The test keeps ownership; the host only gets pointers.
  host.addSubview(single.get());
  host.addSubview(plain.get());
  // 74 for the rate and 10 for the plain view, which counts although it is no widget. The update
  // below has to pass over it as well.
  EXPECT_EQ(host.totalWidth(), 84);
  run(2, 3072, 0);
  host.update();
  EXPECT_EQ(single->textLayer()->string(), "3 KB/s");
}

TEST_F(Widgets, ALeftClickOnTheRowPostsViewLeftClickARightClickNothing) {
  MenuBarExtraView host;
  int posts = 0;
  // The observer is registered under this and refers to the local counter, so it must be removed
  // before the test returns.
  Baselith::Notifications::addObserver(
      this, [&](const auto&) { ++posts; }, MenuBarExtraView::viewLeftClick);
  // The right click comes first, so a post from it cannot be hidden by the one from the left
  // click.
  host.rightMouseDown({});
  EXPECT_EQ(posts, 0);
  host.mouseDown({});
  EXPECT_EQ(posts, 1);
  Baselith::Notifications::removeObserver(this, MenuBarExtraView::viewLeftClick);
}

TEST_F(Widgets, TheHostLendsItsWidgetsAndGivesThemBackWhenItGoes) {
  MenuBarController row("6;5");
  {
    MenuBarExtraView host;
    // The row goes on owning its views while the host shows them, and the host is destroyed at the
    // end of this block, before the row.
    for (auto* view : row.views()) host.addSubview(view);
  }
  // Each view must have lost its link to the destroyed host, or it would point at freed memory.
  // The row's own list keeps its widgets and their order.
  for (auto* view : row.views()) EXPECT_EQ(view->superview(), nullptr);
  EXPECT_EQ(row.serialize(), "6;5");
}

}  // namespace
