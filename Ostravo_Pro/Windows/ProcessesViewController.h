#pragma once
// The processes page: while the helper program runs, a table of the
// processes (the processor controller's list) with what each sent and
// received since the helper's previous answer, as rates per second (the
// bytes divided by the refresh interval, as the overview does), and its
// total traffic; while it does not run, a notice whose button asks for the
// settings window ("DidClickPreferences").
//
// - Processes are sampled only for a page that asks: the page holds a
//   process request from appearing until it has disappeared.
// - Every tick while shown: the list is read anew, every row's figures are
//   set to 0, and each helper bridge item gives its figures to the process
//   with the item's pid, when that process still has the item's name (a pid
//   reused by another program matches nothing). An item's pid that does not
//   fit a process id matches nothing. Totals saturate.
// - Whether the helper runs is asked once per reload (the bridge asks the
//   system at most once per interval), and the notice and the table swap
//   with it.
// - Sorting: the table starts by sent, largest first, without an indicator.
//   A click on a column's header sorts by it ascending (names A to Z, by
//   code point; numbers smallest first); a second click on the same column
//   reverses; the header shows the direction. The sort is stable. Rows
//   cannot be selected.
// Main thread only.

#include <QAbstractTableModel>
#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

#include "Ostravo_Pro/Windows/Page.h"
#include "Sondex/System/Process.h"
#include "Sondex/System/ProcessorController.h"

class QTableView;
class QWidget;

namespace Ostravo {

// The table's rows: the processes in display order.
class ProcessTableModel final : public QAbstractTableModel {
 public:
  enum Column { name = 0, upload = 1, download = 2, traffic = 3 };
  static constexpr const char* identifiers[4] = {"process", "upload", "download", "traffic"};

  void setProcesses(std::vector<Sondex::SDProcessRef> processes, double interval);
  // The rows change order; the table redraws.
  void reload();
  std::vector<Sondex::SDProcessRef>& processes() { return processes_; }
  const std::vector<Sondex::SDProcessRef>& processes() const { return processes_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The cell's text (rates per second over the interval, always in bytes).
  std::string text(const Sondex::SDProcess& process, int column) const;

 private:
  std::vector<Sondex::SDProcessRef> processes_;
  double interval_ = 1;
};

class ProcessesViewController final : public ObservingPage {
 public:
  static constexpr int sortIndexName = 0;
  static constexpr int sortIndexUpload = 1;
  static constexpr int sortIndexDownload = 2;
  static constexpr int sortIndexTraffic = 3;

  ProcessesViewController();
  ~ProcessesViewController() override;

  // The table's tile, the table, and the notice's tile.
  QPointer<QWidget> mainView, infoView;
  QPointer<QTableView> tableView;

  void loadView() override;
  // Holds a process request and observes the controller.
  void viewWillAppear() override;
  void viewWillDisappear() override;
  // Lets the process request go.
  void viewDidDisappear() override;
  // Observer: after every tick.
  void update() override;

  void reloadProcesses();
  void joinHelperTraffic();
  void sortProcesses();
  // A click on the column's header.
  void headerClicked(int column);
  // The notice's button.
  void settingsClicked();

  int currentSortIndex() const { return currentSortIndex_; }
  bool currentlyAscending() const { return currentlyAscending_; }
  const ProcessTableModel& model() const { return model_; }
  // Whether the last reload found the helper running.
  bool helperRunning() const { return helperRunning_; }
  // Whether the page holds a process request now.
  bool holdsProcessRequest() const { return static_cast<bool>(request_); }

 private:
  ProcessTableModel model_;
  // Held while the page is shown: the processes are sampled for it.
  Sondex::SamplingRequest request_;
  // The helper is asked every refresh while the page shows.
  Sondex::SamplingRequest rates_;
  int currentSortIndex_ = sortIndexUpload;
  bool currentlyAscending_ = false;
  bool helperRunning_ = false;
};

}  // namespace Ostravo
