#pragma once
// The traffic overview page: up to six rows, the upload and download of
// today, this month and in total on the current interface, each with its
// size; today's rows carry a curve of the last seven days, this month's rows
// one of the last twelve months (upload rows in the upload colour, download
// rows in the download colour). Rebuilt on every tick while shown. Without
// the traffic counters (no interface at start) the page is empty.
//
// Days step by Gregorian calendar days; a month's sum costs at most 31
// lookups, however long the history is.
// Main thread only.

#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

#include "Ostravo_Pro/Windows/Page.h"
#include "Vistel/Graphs/GraphView.h"
#include "platform/ui/Controls.h"

namespace Ostravo {

struct TrafficStats {
  std::string title;
  std::uint64_t value = 0;
};

class TrafficOverviewViewController final : public ObservingPage {
 public:
  static constexpr double rowHeight = 96;

  struct Row {
    QPointer<platform::View> view;
    QPointer<platform::TextField> title, value;
    QPointer<Vistel::GraphView> graphView;
  };

  std::vector<TrafficStats> statistics;
  std::vector<Row> rows;

  void loadView() override;
  void viewWillAppear() override;
  void viewDidAppear() override;
  void viewDidDisappear() override;
  // Observer: after every tick.
  void update() override;
  void reloadStatistics();

  // The series of the last seven days (oldest first) and of the last twelve
  // months (oldest first) of the interface.
  struct Series {
    std::vector<double> weekUpload, weekDownload, yearUpload, yearDownload;
  };
  Series series(const std::string& identifier) const;

 private:
  void showRows();
};

}  // namespace Ostravo
