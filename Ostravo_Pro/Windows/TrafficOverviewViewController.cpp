/*
 * Shows six traffic counters as rows of title and value, the first four with a curve beside them.
 * loadView() builds the rows hidden; reloadStatistics() then reads the counters from the
 * controller's container and calls showRows(), which fetches the curves from the database and
 * fills or hides each row. Both an appearance and update() take this path from the start. Rows,
 * statistics and curves are matched by index alone, so their orders must agree.
 */
#include "Ostravo_Pro/Windows/TrafficOverviewViewController.h"

#include <algorithm>

#include "Baselith/Foundation/DiskUtilities.h"
#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/Identifiers.h"
#include "Vistel/Graphs/CurvedLinePlotter.h"
#include "Vistel/Look/Constants.h"
#include "platform/core/Calendar.h"
#include "platform/core/Clock.h"

namespace Ostravo {
namespace {

using platform::Rect;

void setupGraph(Vistel::GraphView& graph, const platform::Color& c) {
  // Clearing first means that a graph set up again ends with one plotter, the one showRows() gets
  // from firstPlotter().
  graph.removeAllPlotters();
  graph.setAutoCalculateMax(true);
  graph.gridOptions().drawTopLine = false;
  graph.gridOptions().horizontalSegments = 0;
  graph.gridOptions().verticalSegments = 0;
  graph.fontOptions().showMaxValue = false;
  graph.fontOptions().showHalfValue = false;
  graph.fontOptions().showMinValue = false;
  auto plotter = std::make_shared<Vistel::CurvedLinePlotter>(std::vector<platform::Color>{c, c}, true);
  plotter->fillColors = {c.withAlpha(0.2), c.withAlpha(0.1)};
  plotter->lineWidth = 2 * Vistel::Constants::onePixel();
  graph.addPlotter(plotter);
}

}  // namespace

void TrafficOverviewViewController::loadView() {
  auto* root = new platform::FlippedView(Rect::make(0, 0, 690, 600));
  // Six rows: lower than this the pane scrolls to the last (the totals).
  // Narrow enough for the smallest pane beside its vertical scroll bar, so
  // that the pane never scrolls sideways for a few points of graph.
  root->setMinimumSize(400, int(24 + 6 * rowHeight));
  setView(root);
  for (int r = 0; r < 6; ++r) {
    Row row;
    row.view = new platform::FlippedView(Rect::make(0, 0, 650, rowHeight));
    platform::addConstrainedSubview(*root, row.view,
                                    {.top = 12 + r * rowHeight, .leading = 20, .trailing = -20, .height = rowHeight});
    row.title = new platform::TextField(Rect::make(0, 0, 200, 18));
    row.title->setTextColor(platform::Color::system("secondaryLabelColor"));
    platform::addConstrainedSubview(*row.view, row.title, {.top = 20, .leading = 0, .width = 220, .height = 18});
    row.value = new platform::TextField(Rect::make(0, 0, 200, 26));
    row.value->setFont(platform::Font::system(20, platform::Font::Weight::Semibold));
    platform::addConstrainedSubview(*row.view, row.value, {.top = 42, .leading = 0, .width = 220, .height = 28});
    // Rows 4 and 5 get no graph. Of the others, 0 and 2 take the upload colour and 1 and 3 the
    // download colour, in step with the alternating curves in showRows().
    if (r < 4) {
      row.graphView = new Vistel::GraphView(Rect::make(0, 0, 400, rowHeight - 16));
      platform::addConstrainedSubview(*row.view, row.graphView,
                                      {.top = 8, .leading = 240, .bottom = -8, .trailing = 0});
      setupGraph(*row.graphView, r % 2 == 0 ? Colors::upload() : Colors::download());
    }
    // Stays hidden until showRows() has an adapter and a statistic for it.
    row.view->hide();
    rows.push_back(row);
  }
}

void TrafficOverviewViewController::viewWillAppear() { reloadStatistics(); }

void TrafficOverviewViewController::viewDidAppear() { startObserving(); }

void TrafficOverviewViewController::viewDidDisappear() { stopObserving(); }

void TrafficOverviewViewController::update() { reloadStatistics(); }

void TrafficOverviewViewController::reloadStatistics() {
  statistics.clear();
  const auto& c = controller();
  if (c) {
    // The order decides the row. With a value for each counter, the first four stand beside
    // weekUpload, weekDownload, yearUpload and yearDownload, and the last two in the rows without
    // a graph.
    for (const auto* counter : {&Identifiers::N_TD_UL(), &Identifiers::N_TD_DL(), &Identifiers::N_TM_UL(),
                                &Identifiers::N_TM_DL(), &Identifiers::N_TT_UL(), &Identifiers::N_TT_DL()}) {
      auto raw = c->container().rawValue((*counter)->identifier());
      if (raw) statistics.push_back({(*counter)->name(), raw->unsignedLongLongValue()});
    }
  }
  showRows();
}

// Collects the curves for one adapter identifier; without a controller all four stay empty.
TrafficOverviewViewController::Series TrafficOverviewViewController::series(const std::string& identifier) const {
  Series out;
  const auto& c = controller();
  if (!c) return out;
  const Database& history = c->database();
  const double now = platform::clock().now();
  platform::Calendar gregorian(platform::Calendar::Kind::gregorian);
  std::vector<double> days;
  // Seven days, oldest first: k = 6 is six days before now and k = 0 is now. Where the calendar
  // gives no date, now stands in, so the list keeps its length.
  for (int k = 6; k >= 0; --k) days.push_back(gregorian.adding(platform::CalendarField::day, -k, now).value_or(now));
  for (const auto& t : history.trafficForDates(identifier, days)) {
    out.weekUpload.push_back(double(t.upload));
    out.weekDownload.push_back(double(t.download));
  }
  LastYear year = history.lastYear(identifier);
  // Read backwards: values a, b, c become the points c, b, a. Upload and download are filled in
  // the same pass and stay in step.
  for (auto it = year.values.rbegin(); it != year.values.rend(); ++it) {
    out.yearUpload.push_back(double(it->upload));
    out.yearDownload.push_back(double(it->download));
  }
  return out;
}

void TrafficOverviewViewController::showRows() {
  // Before loadView() there are no rows; the statistics are kept and nothing is drawn.
  if (rows.empty()) return;
  const auto& c = controller();
  auto adapter = c ? c->adapter() : nullptr;
  Series s;
  if (adapter) s = series(adapter->identifier());
  // Points into the local s, so these are good for this call only; the plotter is given a series
  // built from the values.
  const std::vector<double>* curves[4] = {&s.weekUpload, &s.weekDownload, &s.yearUpload, &s.yearDownload};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    Row& row = rows[r];
    // Without an adapter every row is hidden, even if counters were read. With four statistics,
    // rows 0 to 3 show and rows 4 and 5 do not.
    const bool shown = adapter && r < statistics.size();
    row.view->setHidden(!shown);
    if (!shown) continue;
    row.title->setStringValue(statistics[r].title);
    row.value->setStringValue(Baselith::DiskUtilities::sizeString(statistics[r].value));
    // The bound also keeps r inside curves, which has just four entries.
    if (r < 4 && row.graphView) {
      if (auto plotter = row.graphView->firstPlotter())
        plotter->setData(Vistel::Series(curves[r]->begin(), curves[r]->end()));
      row.graphView->redraw();
    }
  }
}

}  // namespace Ostravo
