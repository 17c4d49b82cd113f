#pragma once
// The period traffic page: the current interface's traffic of one period
// (this or last week, this or last month: one column per day; the last
// year: one column per month, oldest left) as a double bar graph, download
// left and upload right, with five value labels and one label per column.
// While the pointer is over a column the three texts show that column's
// download, upload and sum under "SELECTED_TRAFFIC_PERIOD" (a day) or
// "SELECTED_TRAFFIC_MONTH" (a month of the last year); otherwise the
// period's totals under "TOTAL_SELECTED_PERIOD".
//
// - It reloads on every tick while shown (and when the hovered column
//   changes), and hands the graph new data only when it changed, so a
//   still pointer keeps its column and can reach the delete symbol.
// - A click on the delete symbol notes the column's day (or month) at once,
//   then asks for confirmation, naming that day or month; confirmed, that day (every day of that
//   month) becomes zero in the traffic history, and the today, month and
//   all-time counters are seeded again at once. A day or month change while
//   the question is open does not move the deletion to another day.
// - "DeleteDataInDatabase" acts as a click on the delete symbol.
// Main thread only.

#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Ostravo_Pro/Core/Observation.h"
#include "Ostravo_Pro/Database/Database.h"
#include "Ostravo_Pro/Windows/Page.h"
#include "Ostravo_Pro/Windows/TrafficPeriods.h"
#include "Vistel/Graphs/DoubleBarGraph.h"
#include "platform/ui/Controls.h"

namespace Ostravo {

class TrafficViewController final : public ObservingPage {
 public:
  static constexpr const char* deleteDataInDatabase = "DeleteDataInDatabase";
  // Below this size the main window's pane scrolls the page: the three
  // texts keep room for a size each, the graph for its bars and labels.
  static constexpr platform::Size minimumSize{420, 320};

  TrafficViewController();
  ~TrafficViewController() override;

  QPointer<Vistel::DoubleBarGraph> doubleGraph;
  QPointer<platform::TextField> download, upload, total, info;
  TrafficDataMode dataMode = TrafficDataMode::none;
  // Asks the user (message, information) before a deletion; the program's
  // is a modal alert. Tests answer themselves.
  std::function<bool(const std::string&, const std::string&)> confirm;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear() override;
  void viewDidDisappear() override;
  // Observer: after every tick.
  void update() override;

  // Reloads the period (when on screen) and shows the texts.
  void refresh();
  void loadData();
  void showSelection();
  void showPeriodTotals();
  void clearTexts();
  // The deletion of the hovered column (see above).
  void deleteSelection();

  // The days column i of the period stands for as of now: one day, or every
  // day of a month; empty outside the period.
  static std::vector<CalendarDay> daysOfColumn(TrafficDataMode mode, int column);
  // The question's information for deleting these days: the day, or the
  // month of the last-year page, in the user's language.
  static std::string deletionInformation(TrafficDataMode mode, const std::vector<CalendarDay>& days);

 private:
  NotificationRegistrations deletion_;
};

}  // namespace Ostravo
