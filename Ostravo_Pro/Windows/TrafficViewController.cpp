/*
 * Draws one period's traffic of the controller's current adapter as paired bars with three sums
 * above them, and lets the user set one column to zero. A tick or a change of the hovered column
 * runs refresh(), which first loads the graph and then fills the texts from the graph's own data,
 * so texts and bars agree. A deletion goes the other way: the column index becomes calendar days,
 * the user is asked, zeros are written and the page refreshes. Both ways count columns from the
 * oldest, so loadData() and daysOfColumn() must keep the same order.
 */
#include "Ostravo_Pro/Windows/TrafficViewController.h"

#include <QDate>
#include <QLocale>
#include <algorithm>

#include "Baselith/Foundation/DiskUtilities.h"
#include "Baselith/Foundation/Images.h"
#include "Hostara/Alerts/Alert.h"
#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/Identifiers.h"
#include "platform/core/Calendar.h"
#include "platform/core/Resources.h"
#include "platform/core/Saturating.h"
#include "platform/ui/SystemColors.h"

namespace Ostravo {
namespace {

using Baselith::DiskUtilities;
using platform::Rect;

std::string localized(const char* key) { return platform::mainBundle().localizedString(key); }

// Only the four modes with one column per day have dates here. The last year gives an empty list,
// so both callers deal with that mode before they ask.
std::vector<double> datesOf(TrafficDataMode mode) {
  switch (mode) {
    case TrafficDataMode::currentWeek:
      return Helper::currentWeekDates();
    case TrafficDataMode::previousWeek:
      return Helper::previousWeekDates();
    case TrafficDataMode::currentMonth:
      return Helper::currentMonthDates();
    case TrafficDataMode::previousMonth:
      return Helper::previousMonthDates();
    default:
      return {};
  }
}

std::vector<std::string> labelsOf(TrafficDataMode mode) {
  switch (mode) {
    case TrafficDataMode::currentWeek:
    // Both weeks share one set of names, since each runs from Monday to Sunday.
    case TrafficDataMode::previousWeek:
      return Helper::weekdayLabels();
    case TrafficDataMode::currentMonth:
      return Helper::currentMonthLabels();
    case TrafficDataMode::previousMonth:
      return Helper::previousMonthLabels();
    default:
      return {};
  }
}

platform::TextField* field(double size, platform::Font::Weight weight, const char* color = "labelColor") {
  auto* f = new platform::TextField(Rect::make(0, 0, 100, 18));
  f->setFont(platform::Font::system(size, weight));
  f->setTextColor(platform::Color::system(color));
  return f;
}

// A value in the traffic's hue, taken as much darker (light appearance) or
// lighter (dark) as it needs to read on the window at 4.5:1; again when the
// appearance changes.
class HueField final : public platform::TextField {
 public:
  // follow() runs here as well, so the text has its colour before any appearance change is
  // reported.
  explicit HueField(platform::Color hue) : TextField(Rect::make(0, 0, 100, 18)), hue_(std::move(hue)) { follow(); }
  void viewDidChangeEffectiveAppearance() override {
    TextField::viewDidChangeEffectiveAppearance();
    follow();
  }

 private:
  // Works from the stored hue each time, never from the text's present colour, so repeated
  // appearance changes do not add up.
  void follow() {
    const platform::Color window =
        platform::resolveColor(platform::Color::system("windowBackgroundColor"), effectiveAppearance());
    setTextColor(platform::readableOn(hue_, {window}, 5.0));
  }
  platform::Color hue_;
};

// Columns of a caption over a value (its subviews in pairs) side by side,
// equally wide, 12 points apart.
class ColumnsView : public platform::FlippedView {
 public:
  using FlippedView::FlippedView;
  void layout() override {
    FlippedView::layout();
    const auto& views = subviews();
    // Subviews 2i and 2i + 1 make up column i, so a caption must be added right before its value.
    // A last subview without a partner is not placed.
    const std::size_t columns = views.size() / 2;
    if (columns == 0) return;
    constexpr double gap = 12;
    // Three columns in 650 points get (650 - 24) / 3, about 208.7 each, and the second starts at
    // about 220.7. The lower bound of 0 keeps the width from turning negative when the view is
    // narrower than its gaps.
    const double width = std::max(0.0, (bounds().size.width - gap * double(columns - 1)) / double(columns));
    for (std::size_t i = 0; i < columns; ++i) {
      const double x = double(i) * (width + gap);
      views[2 * i]->setFrame(Rect::make(x, 0, width, 16));
      views[2 * i + 1]->setFrame(Rect::make(x, 18, width, 24));
    }
  }
};

}  // namespace

TrafficViewController::TrafficViewController()
    : confirm([](const std::string& message, const std::string& information) {
        return Hostara::Alert::confirm(message, information);
      }) {}

TrafficViewController::~TrafficViewController() = default;

void TrafficViewController::loadView() {
  auto* root = new platform::FlippedView(Rect::make(0, 0, 690, 600));
  // The three texts share the width; lower or narrower than this the pane
  // scrolls rather than cut the texts or squeeze the graph.
  root->setMinimumSize(int(minimumSize.width), int(minimumSize.height));
  setView(root);
  info = field(11, platform::Font::Weight::Medium, "secondaryLabelColor");
  platform::addConstrainedSubview(*root, info, {.top = 16, .leading = 20, .trailing = -20, .height = 16});
  auto* columns = new ColumnsView(Rect::make(0, 0, 650, 42));
  platform::addConstrainedSubview(*root, columns, {.top = 38, .leading = 20, .trailing = -20, .height = 42});
  struct Column {
    QPointer<platform::TextField>* target;
    const char* caption;
    const platform::Color* hue;
  };
  // The list's order is the order from left to right. Each pass adds the caption first and the
  // value second, the pairing that ColumnsView::layout() counts on. The total belongs to neither
  // direction, so it has no hue and keeps the plain label colour.
  for (Column c : {Column{&download, "DOWNLOAD", &Colors::download()}, Column{&upload, "UPLOAD", &Colors::upload()},
                   Column{&total, "TOTAL", nullptr}}) {
    auto* caption = field(11, platform::Font::Weight::Regular, "secondaryLabelColor");
    caption->setStringValue(localized(c.caption));
    columns->addSubview(caption);
    *c.target = c.hue ? new HueField(*c.hue) : field(18, platform::Font::Weight::Semibold);
    (*c.target)->setFont(platform::Font::system(18, platform::Font::Weight::Semibold));
    columns->addSubview(*c.target);
  }

  doubleGraph = new Vistel::DoubleBarGraph(Rect::make(0, 0, 650, 460));
  platform::addConstrainedSubview(*root, doubleGraph, {.top = 96, .leading = 12, .bottom = -16, .trailing = -16});
}

// Needs the graph and the texts that loadView() makes. The dashes set here stand until the first
// refresh that is allowed to draw.
void TrafficViewController::viewDidLoad() {
  deletion_.observe(deleteDataInDatabase, [this] { deleteSelection(); });
  clearTexts();
  doubleGraph->setColorLeft(Colors::download());
  doubleGraph->setColorRight(Colors::upload());
  doubleGraph->setInteractionImage(Baselith::Images::symbol("minus.circle.fill"));
  doubleGraph->indexChanged = [this] { refresh(); };
  doubleGraph->clickedInRect = [this] { deleteSelection(); };
}

void TrafficViewController::viewDidAppear() {
  startObserving();
  // Fills the page at once; otherwise it would keep its old contents until the next tick.
  refresh();
}

void TrafficViewController::viewDidDisappear() { stopObserving(); }

void TrafficViewController::update() { refresh(); }

void TrafficViewController::refresh() {
  if (!canDraw()) return;
  loadData();
  if (doubleGraph->index()) {
    showSelection();
  } else {
    showPeriodTotals();
  }
}

void TrafficViewController::loadData() {
  // Called for its effect, not its result: the view has to be loaded before doubleGraph is read
  // below.
  view();
  const auto& c = controller();
  Sondex::NetworkAdapterRef adapter = c ? c->adapter() : nullptr;
  std::vector<Vistel::DoubleBarGraph::Item> items;
  std::vector<std::string> labelsX;
  // Starts from the labels the graph already has. Without an adapter or a period the bars and the
  // column labels are emptied, while the value axis keeps its last labels.
  std::vector<std::string> labelsY = doubleGraph->legendLabelsY();
  if (adapter && dataMode != TrafficDataMode::none) {
    const std::string identifier = adapter->identifier();
    std::vector<TrafficTotals> values;
    if (dataMode == TrafficDataMode::lastYear) {
      LastYear year = c->database().lastYear(identifier);
      values = year.values;
      labelsY = Helper::axisLabels(values);
      // The last year arrives with the newest month first, so values and labels are both turned
      // round to put the current month on the right. Turning only one of them would set the labels
      // under the wrong bars. The axis labels depend on the largest value, not on the order, so
      // they can be made before this.
      std::reverse(values.begin(), values.end());
      labelsX.assign(year.labels.rbegin(), year.labels.rend());
    } else {
      values = c->database().trafficForDates(identifier, datesOf(dataMode));
      labelsY = Helper::axisLabels(values);
      labelsX = labelsOf(dataMode);
    }
    items.reserve(values.size());
    // Download goes first because the first number is the left bar; showSelection() and
    // showPeriodTotals() unpack the pair in the same order.
    for (const auto& v : values) items.emplace_back(v.download, v.upload);
  }
  // Only a change reaches the graph: new data would redraw it for nothing.
  if (items != doubleGraph->data()) doubleGraph->setData(std::move(items));
  if (labelsY != doubleGraph->legendLabelsY()) doubleGraph->setLegendLabelsY(std::move(labelsY));
  if (labelsX != doubleGraph->legendLabelsX()) doubleGraph->setLegendLabelsX(std::move(labelsX));
}

void TrafficViewController::showSelection() {
  auto i = doubleGraph->index();
  const auto& data = doubleGraph->data();
  // An index outside the present data, such as 30 when the month has 30 columns (0 to 29), leaves
  // the texts as they are.
  if (!i || *i < 0 || *i >= static_cast<int>(data.size())) return;
  const auto& [down, up] = data[static_cast<std::size_t>(*i)];
  info->setStringValue(
      localized(dataMode == TrafficDataMode::lastYear ? "SELECTED_TRAFFIC_MONTH" : "SELECTED_TRAFFIC_PERIOD"));
  download->setStringValue(DiskUtilities::sizeString(down));
  upload->setStringValue(DiskUtilities::sizeString(up));
  total->setStringValue(DiskUtilities::sizeString(platform::saturatingAdd(down, up)));
}

// Adds up the bars the graph holds rather than asking the database again. The additions saturate,
// so a sum too large for 64 bits stays at the largest number instead of wrapping round to a small
// one.
void TrafficViewController::showPeriodTotals() {
  std::uint64_t down = 0, up = 0;
  for (const auto& [d, u] : doubleGraph->data()) {
    down = platform::saturatingAdd(down, d);
    up = platform::saturatingAdd(up, u);
  }
  info->setStringValue(localized("TOTAL_SELECTED_PERIOD"));
  download->setStringValue(DiskUtilities::sizeString(down));
  upload->setStringValue(DiskUtilities::sizeString(up));
  total->setStringValue(DiskUtilities::sizeString(platform::saturatingAdd(down, up)));
}

void TrafficViewController::clearTexts() {
  for (auto* f : {download.data(), upload.data(), total.data()})
    if (f) f->setStringValue("-");
}

std::vector<CalendarDay> TrafficViewController::daysOfColumn(TrafficDataMode mode, int column) {
  // Turned away before the cast below, which would make a huge index of a negative column.
  if (column < 0) return {};
  const auto i = static_cast<std::size_t>(column);
  if (mode == TrafficDataMode::lastYear) {
    auto months = Helper::lastYearMonths();
    if (i >= months.size()) return {};
    const auto [month, year] = months[i];
    platform::Calendar gregorian(platform::Calendar::Kind::gregorian);
    platform::DateComponents middle;
    middle.year = year;
    middle.month = month;
    // The middle of the month serves only to ask for the month's length, and is well away from
    // both of its ends.
    middle.day = 15;
    middle.hour = 12;
    auto date = gregorian.date(middle);
    // An unknown length gives 0 and so an empty list, which deleteSelection() takes as nothing to
    // delete. For February 2024 the length is 29 and the list runs from {1, 2, 2024} to {29, 2,
    // 2024}: day, month, year.
    const std::int64_t n = date ? gregorian.daysInMonth(*date).value_or(0) : 0;
    std::vector<CalendarDay> out;
    for (std::int32_t d = 1; d <= n; ++d) out.push_back({d, month, year});
    return out;
  }
  auto dates = datesOf(mode);
  if (i >= dates.size()) return {};
  auto day = CalendarDay::of(dates[i]);
  return day ? std::vector<CalendarDay>{*day} : std::vector<CalendarDay>{};
}

std::string TrafficViewController::deletionInformation(TrafficDataMode mode, const std::vector<CalendarDay>& days) {
  if (days.empty()) return {};
  // The first day can speak for the whole list: it is either the only day, or one whose month and
  // year alone are printed.
  const CalendarDay& first = days.front();
  const QDate date(first.year, first.month, first.day);
  const QLocale locale;
  const bool month = mode == TrafficDataMode::lastYear;
  const std::string named = month ? locale.toString(date, QStringLiteral("MMMM yyyy")).toStdString()
                                  : locale.toString(date, QLocale::LongFormat).toStdString();
  std::string text = localized(month ? "RESET_TRAFFIC_MONTH_INFO" : "RESET_TRAFFIC_DAY_INFO");
  // The date goes in as text, never as a format.
  if (auto at = text.find("%@"); at != std::string::npos) return text.replace(at, 2, named);
  // A translation without the placeholder still names the date, added at its end.
  return text + " " + named;
}

void TrafficViewController::deleteSelection() {
  const auto& c = controller();
  Sondex::NetworkAdapterRef adapter = c ? c->adapter() : nullptr;
  if (!adapter || !doubleGraph || !doubleGraph->index()) return;
  // The days are taken now, as the user sees the column; the answer may
  // come after midnight.
  const std::vector<CalendarDay> days = daysOfColumn(dataMode, *doubleGraph->index());
  const std::string identifier = adapter->identifier();
  // c refers to the page's own controller, which may be replaced while the question is open. This
  // copy keeps the controller alive, so the zeros go to the database that was current when the
  // user clicked, under the identifier noted with it.
  std::shared_ptr<IController> keep = c;
  if (days.empty()) return;
  // With no confirm function set, nothing is deleted; calling an empty std::function would throw.
  if (!confirm || !confirm(localized("RESET_TRAFFIC"), deletionInformation(dataMode, days))) return;
  for (const CalendarDay& d : days) keep->database().cache().set(identifier, d.day, d.month, d.year, 0, 0);
  // Told once, after the last day is written, so that counters seeded from the history see the
  // whole deletion and not half a month of it.
  keep->trafficHistoryChanged();
  refresh();
}

}  // namespace Ostravo
