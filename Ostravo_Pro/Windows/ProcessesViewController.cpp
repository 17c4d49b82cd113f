/*
 * Shows the process table or, while the helper is not running, a notice in its place. Each tick
 * runs reloadProcesses: the controller's list goes into the model, joinHelperTraffic writes the
 * helper's figures into those rows, and sortProcesses orders them, resets the model and swaps
 * table and notice. The steps must run in that order, because the join sets helperRunning_, which
 * the later ones read. A header click changes the sort state and sorts the rows already there,
 * without reading the list again.
 */
#include "Ostravo_Pro/Windows/ProcessesViewController.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "Baselith/Foundation/DiskUtilities.h"
#include "Baselith/Foundation/Notifications.h"
#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/Windows/MainWindow.h"
#include "platform/core/Resources.h"
#include "platform/core/Saturating.h"
#include "platform/ui/HostingView.h"

namespace Ostravo {
namespace {

QString localized(const char* key) { return QString::fromStdString(platform::mainBundle().localizedString(key)); }

}  // namespace

// ---- Model ----

void ProcessTableModel::setProcesses(std::vector<Sondex::SDProcessRef> processes, double interval) {
  // The reset brackets the swap, so the table drops its indexes into the old rows. The interval is
  // stored with the rows, so the rates are divided by the value in force when these rows were
  // loaded.
  beginResetModel();
  processes_ = std::move(processes);
  interval_ = interval;
  endResetModel();
}

void ProcessTableModel::reload() {
  // The caller has already reordered the rows through processes(); the empty reset makes the table
  // read them again.
  beginResetModel();
  endResetModel();
}

int ProcessTableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children in a flat table.
  return parent.isValid() ? 0 : static_cast<int>(processes_.size());
}

int ProcessTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

std::string ProcessTableModel::text(const Sondex::SDProcess& process, int column) const {
  using Baselith::DiskUtilities;
  switch (column) {
    case name:
      return process.name;
    case upload:
      // 6000 bytes sent over an interval of 2 seconds give a rate of 3000 bytes per second. The
      // total in the last column is not divided.
      return DiskUtilities::speedStringForInterval(process.sent, false, interval_);
    case download:
      return DiskUtilities::speedStringForInterval(process.received, false, interval_);
    case traffic:
      return DiskUtilities::sizeString(process.traffic);
    default:
      return {};
  }
}

QVariant ProcessTableModel::data(const QModelIndex& index, int role) const {
  // An index left over from a longer list gives an empty value instead of reading past the end of
  // the rows.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  // The figures align right. The name column falls through to the next test and so keeps the
  // default alignment.
  if (role == Qt::TextAlignmentRole && index.column() != name)
    return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  return QString::fromStdString(text(*processes_[static_cast<std::size_t>(index.row())], index.column()));
}

QVariant ProcessTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // The order matches the Column values and the sort indexes, so a section number serves for all
  // three.
  static constexpr const char* keys[4] = {"PROCESS", "SENT", "RECEIVED", "TOTAL_TRAFFIC"};
  if (section < 0 || section > 3) return {};
  return localized(keys[section]);
}

Qt::ItemFlags ProcessTableModel::flags(const QModelIndex& index) const {
  // Shown, never selected.
  return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// ---- Page ----

ProcessesViewController::ProcessesViewController() = default;

ProcessesViewController::~ProcessesViewController() = default;

void ProcessesViewController::loadView() {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(16, 12, 16, 12);

  auto* table = new QTableView;
  table->setObjectName(QStringLiteral("processTable"));
  // The view does not take ownership: the model is a member of the page.
  table->setModel(&model_);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->setFocusPolicy(Qt::NoFocus);
  table->setShowGrid(false);
  table->setAlternatingRowColors(true);
  // One line a row: a name too long for its column ends in an ellipsis.
  table->setWordWrap(false);
  table->setTextElideMode(Qt::ElideRight);
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QHeaderView* header = table->horizontalHeader();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(false);
  header->setSectionResizeMode(QHeaderView::Stretch);
  header->setSectionResizeMode(ProcessTableModel::name, QHeaderView::Stretch);
  QObject::connect(header, &QHeaderView::sectionClicked, [this](int column) { headerClicked(column); });
  // The second press of a quick pair arrives as a double click: it counts
  // as a click too, so two clicks always reverse the order twice.
  QObject::connect(header, &QHeaderView::sectionDoubleClicked, [this](int column) { headerClicked(column); });
  tableView = table;
  mainView = table;
  layout->addWidget(table, 1);

  auto* notice = new QWidget;
  notice->setObjectName(QStringLiteral("helperNotice"));
  auto* noticeLayout = new QVBoxLayout(notice);
  auto* text = new QLabel(localized("HELPER_NOT_RUNNING"));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  noticeLayout->addStretch(1);
  noticeLayout->addWidget(text);
  auto* button = new QPushButton(localized("OPEN_HELPER_SETTINGS"));
  button->setObjectName(QStringLiteral("openSettings"));
  QObject::connect(button, &QPushButton::clicked, [this] { settingsClicked(); });
  noticeLayout->addWidget(button, 0, Qt::AlignHCenter);
  noticeLayout->addStretch(1);
  infoView = notice;
  layout->addWidget(notice, 1);
  // The notice shows first, in line with helperRunning_ starting as false; the first reload
  // decides.
  table->setVisible(false);
  setView(new platform::HostingView(panel, platform::Rect::make(0, 0, 690, 600)));
}

void ProcessesViewController::viewWillAppear() {
  // The result is dropped: the call makes sure the view exists before a tick can reach the table.
  view();
  // Both requests are made before observing starts, so they are already in place at the first
  // tick. Held ones are kept if the page appears twice.
  if (controller() && !request_) request_ = controller()->processor().requestProcesses();
  if (controller() && !rates_) rates_ = controller()->helper().requestRates();
  startObserving();
}

void ProcessesViewController::viewWillDisappear() { stopObserving(); }

void ProcessesViewController::viewDidDisappear() {
  // Does nothing if viewWillDisappear has already stopped it; it covers a disappearance that came
  // without that call.
  stopObserving();
  request_.reset();
  rates_.reset();
}

void ProcessesViewController::update() { reloadProcesses(); }

void ProcessesViewController::reloadProcesses() {
  const auto& c = controller();
  if (!c) return;
  view();
  // The vector is the page's own, so sorting it leaves the controller's order alone.
  std::vector<Sondex::SDProcessRef> rows = c->processor().processes();
  model_.setProcesses(std::move(rows), Settings::interval());
  joinHelperTraffic();
  // Without the helper the table has no rows (and is hidden).
  if (!helperRunning_) model_.setProcesses({}, Settings::interval());
  sortProcesses();
}

void ProcessesViewController::joinHelperTraffic() {
  const auto& c = controller();
  helperRunning_ = c && c->helper().isHelperRunning();
  auto& rows = model_.processes();
  // The figures are cleared first because an item may be missing this time: a process that sent
  // 500 bytes before and has no item now must show 0, not 500.
  for (auto& process : rows) {
    process->sent = 0;
    process->received = 0;
    process->traffic = 0;
  }
  if (!helperRunning_) return;
  // The index spares a search through the rows for every item. Its plain pointers hold because the
  // rows are neither moved nor removed in this method.
  std::unordered_map<std::int32_t, Sondex::SDProcess*> byPid;
  byPid.reserve(rows.size());
  for (auto& process : rows) byPid.emplace(process->pid, process.get());
  for (const auto& [key, item] : c->helper().trafficItems()) {
    // Without this test the cast could hit a wrong process: 4294967297 would turn into pid 1.
    if (item->pid > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) continue;
    auto found = byPid.find(static_cast<std::int32_t>(item->pid));
    if (found == byPid.end() || found->second->name != item->name) continue;
    Sondex::SDProcess& process = *found->second;
    process.sent = item->uploadDelta;
    process.received = item->downloadDelta;
    process.traffic = platform::saturatingAdd(item->totalSent, item->totalReceived);
  }
}

void ProcessesViewController::sortProcesses() {
  auto& rows = model_.processes();
  const bool ascending = currentlyAscending_;
  // The comparisons must be strict both ways, as the sort requires; <= or >= would break its rules
  // for equal values. Equal rows keep their earlier order: after a click on the name and then on a
  // figure, ties stay sorted by name until the next reload brings the controller's order back.
  auto byNumber = [&](std::uint64_t Sondex::SDProcess::*field) {
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
      return ascending ? (*a).*field < (*b).*field : (*a).*field > (*b).*field;
    });
  };
  switch (currentSortIndex_) {
    case sortIndexName:
      // Byte order of UTF-8 is the order of code points.
      std::stable_sort(rows.begin(), rows.end(),
                       [&](const auto& a, const auto& b) { return ascending ? a->name < b->name : a->name > b->name; });
      break;
    case sortIndexUpload:
      byNumber(&Sondex::SDProcess::sent);
      break;
    case sortIndexDownload:
      byNumber(&Sondex::SDProcess::received);
      break;
    case sortIndexTraffic:
      byNumber(&Sondex::SDProcess::traffic);
      break;
  }
  // Must come after the sort, so that the table reads the rows in their new order.
  model_.reload();
  // The helper's presence as this reload found it.
  if (mainView) mainView->setVisible(helperRunning_);
  if (infoView) infoView->setVisible(!helperRunning_);
}

void ProcessesViewController::headerClicked(int column) {
  if (column < sortIndexName || column > sortIndexTraffic) return;
  // The page starts on the sent column in descending order, so a first click there flips it to
  // ascending, just as a first click on another column does.
  if (column == currentSortIndex_) {
    currentlyAscending_ = !currentlyAscending_;
  } else {
    currentSortIndex_ = column;
    currentlyAscending_ = true;
  }
  // Sorts at once instead of waiting for the next tick; the table or notice stays as the last
  // reload chose.
  sortProcesses();
  if (tableView) {
    QHeaderView* header = tableView->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, currentlyAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
}

void ProcessesViewController::settingsClicked() {
  // The page only announces the click and leaves opening the settings to whoever listens.
  Baselith::Notifications::post(MainWindowNotifications::didClickPreferences);
}

}  // namespace Ostravo
