/*
 * Puts together the main window: a sidebar of page titles next to a pane that shows one page at a
 * time. A choice in the sidebar reaches the split view controller as a title, which the page table
 * turns into a cached page or a new period page; the page gets the controller and is swapped into
 * the pane, with the appearance calls it is due. The localized title is the key all along this
 * path, so the sidebar and the page table must take it from the same strings. Around this, the
 * window controller opens the settings and checks the helper's version, and MainWindow makes it on
 * opening and lets it go on closing.
 */
#include "Ostravo_Pro/Windows/MainWindow.h"

#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QScrollArea>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Auxilo/Agent/SentrelAgent.h"
#include "Baselith/Foundation/Images.h"
#include "Baselith/Foundation/Notifications.h"
#include "Hostara/Alerts/Alert.h"
#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/Windows/MainWindowPages.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/HostingView.h"
#include "platform/ui/ImageRendering.h"

namespace Ostravo {
namespace {

constexpr const char* kCategory = "Ostravo/windows";
using platform::Rect;

std::string localized(const char* key) { return platform::mainBundle().localizedString(key); }

// Renders the image once for normal and once for double density, so that Qt can pick the picture
// that suits the screen. A missing image gives an empty icon, and a density that fails to render
// is left out.
QIcon iconOf(const platform::ImageRef& image) {
  if (!image) return {};
  QIcon icon;
  for (double scale : {1.0, 2.0}) {
    QImage picture = platform::renderImage(*image, {16, 16}, scale, platform::Color::system("controlAccentColor"));
    if (picture.isNull()) continue;
    // Without the ratio Qt would take the picture for scale 2 as a larger icon, not as a sharper
    // one.
    picture.setDevicePixelRatio(scale);
    icon.addPixmap(QPixmap::fromImage(picture));
  }
  return icon;
}

// The page table: sidebar title to the page's storyboard or period.
struct PageRow {
  std::string title;
  const char* storyboard;
  TrafficDataMode mode;
};

// A row with a storyboard names a page that is kept; a null storyboard means a period page, and
// only then does the mode count. didSelect takes the first row with the title, so two rows must
// not share one.
std::vector<PageRow> pageTable() {
  return {
      {PageTitles::overview(), MainWindowPages::overview, TrafficDataMode::none},
      {PageTitles::processes(), MainWindowPages::processes, TrafficDataMode::none},
      {PageTitles::connections(), MainWindowPages::connections, TrafficDataMode::none},
      {PageTitles::trafficOverview(), MainWindowPages::trafficOverview, TrafficDataMode::none},
      {localized("CURRENT_WEEK"), nullptr, TrafficDataMode::currentWeek},
      {localized("PREVIOUS_WEEK"), nullptr, TrafficDataMode::previousWeek},
      {localized("CURRENT_MONTH"), nullptr, TrafficDataMode::currentMonth},
      {localized("PREVIOUS_MONTH"), nullptr, TrafficDataMode::previousMonth},
      {localized("LAST_YEAR"), nullptr, TrafficDataMode::lastYear},
  };
}

constexpr int kTitleRole = Qt::UserRole + 1;

// Fixes the height of the rows and leaves the width to the style.
class RowHeightDelegate final : public QStyledItemDelegate {
 public:
  RowHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

 private:
  int height_;
};

// The sidebar's outline: group headings are not entries, so the arrow keys
// step over them (Down from the last entry of a group goes to the first of
// the next one).
class SideBarOutline final : public QTreeWidget {
 protected:
  // Lets Qt find the target and then walks on to the nearest selectable row. Home lands on the
  // first heading, so the walk goes down to the entry below it; End counts as upward, because
  // nothing lies below the last row.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    QModelIndex next = QTreeWidget::moveCursor(action, modifiers);
    const bool up = action == MoveUp || action == MovePrevious || action == MovePageUp || action == MoveEnd;
    auto isEntry = [](const QModelIndex& index) { return bool(index.flags() & Qt::ItemIsSelectable); };
    while (next.isValid() && !isEntry(next)) next = up ? indexAbove(next) : indexBelow(next);
    // Past the first or the last entry nothing moves.
    return next.isValid() ? next : currentIndex();
  }
};

}  // namespace

std::string PageTitles::overview() { return localized("OVERVIEW"); }
std::string PageTitles::processes() { return localized("PROCESSES"); }
std::string PageTitles::connections() { return localized("CONNECTIONS"); }
std::string PageTitles::trafficOverview() { return localized("TRAFFIC_OVERVIEW"); }

// ---- Sidebar ----

SideBarViewController::~SideBarViewController() { delegate = nullptr; }

void SideBarViewController::loadView() {
  auto* tree = new SideBarOutline;
  tree->setObjectName(QStringLiteral("sideBar"));
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setRootIsDecorated(false);
  tree->setItemsExpandable(false);
  tree->setIndentation(8);
  tree->setUniformRowHeights(true);
  tree->setIconSize(QSize(16, 16));
  tree->setFrameShape(QFrame::NoFrame);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  // The row height by a delegate: a style sheet would replace the palette
  // of the appearance.
  tree->setItemDelegate(new RowHeightDelegate(int(rowHeight), tree));
  outlineView = tree;
  // This signal also comes when code changes the selection, so such changes are made with marking_
  // set.
  QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [this] { selectionChanged(); });

  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 6);
  layout->setSpacing(4);
  layout->addWidget(tree, 1);
  auto* settings = new QToolButton;
  settings->setObjectName(QStringLiteral("settingsButton"));
  settings->setText(QString::fromStdString(localized("SETTINGS")));
  settings->setAutoRaise(true);
  QObject::connect(settings, &QToolButton::clicked, settings, [this] { preferencesClicked(); });
  layout->addWidget(settings, 0, Qt::AlignLeft);
  setView(new platform::HostingView(panel, Rect::make(0, 0, SplitViewController::sideBarWidth, 400)));
}

void SideBarViewController::viewDidLoad() { initSideBar(); }

void SideBarViewController::viewWillAppear() {
  // Cleared first, so that a second appearance without a disappearance in between does not leave
  // two observers, each rebuilding the sidebar.
  observations_.removeAll();
  observations_.observe(Settings::Names::didChangeProcessSettings, [this] { initSideBar(); });
}

void SideBarViewController::viewWillDisappear() { observations_.removeAll(); }

// Rebuilds groups, then the outline from them, and puts the mark back. The marked title is read
// first because clearing the outline loses the selection. Before the view is loaded only groups is
// filled.
void SideBarViewController::initSideBar() {
  const std::string shown = markedTitle();
  groups.clear();
  auto overview = std::make_shared<Hostara::SideBarGroup>(localized("OVERVIEW"));
  overview->addItem(PageTitles::overview(), Baselith::Images::symbol("house"));
  if (!Settings::disableProcesses())
    overview->addItem(PageTitles::processes(), Baselith::Images::symbol("list.bullet.rectangle"));
  overview->addItem(PageTitles::connections(), Baselith::Images::symbol("network"));
  auto traffic = std::make_shared<Hostara::SideBarGroup>(localized("TRAFFIC"));
  traffic->addItem(PageTitles::trafficOverview(), Baselith::Images::symbol("chart.bar.xaxis"));
  for (const char* key : {"CURRENT_WEEK", "PREVIOUS_WEEK", "CURRENT_MONTH", "PREVIOUS_MONTH", "LAST_YEAR"})
    traffic->addItem(localized(key), Baselith::Images::symbol("calendar"));
  groups = {overview, traffic};

  if (!outlineView) return;
  // Clearing the outline can drop the selection, and selectionChanged would take that for a choice
  // by the user; the flag holds it off until the rows are there again.
  marking_ = true;
  outlineView->clear();
  for (const auto& group : groups) {
    auto* header = new QTreeWidgetItem(outlineView, {QString::fromStdString(group->title)});
    // Enabled but not selectable: this is how SideBarOutline tells a heading from an entry.
    header->setFlags(Qt::ItemIsEnabled);
    QFont font = header->font(0);
    font.setBold(true);
    header->setFont(0, font);
    for (const auto& item : group->items) {
      auto* row = new QTreeWidgetItem(header, {QString::fromStdString(item->title)});
      // The title is also kept under a role of its own, which itemWithTitle and markedTitle read,
      // so finding an entry does not hang on the text displayed.
      row->setData(0, kTitleRole, QString::fromStdString(item->title));
      row->setIcon(0, iconOf(item->icon));
      row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
  }
  outlineView->expandAll();
  marking_ = false;
  // With nothing marked before, the overview is only marked, and its page is left for the split
  // view to show when it appears. A title that is still there is marked again in silence, since
  // its page has not changed. Only a lost title goes on: Processes, say, when the monitoring of
  // processes was just switched off.
  if (shown.empty() || mark(shown)) {
    if (shown.empty()) mark(PageTitles::overview());
    return;
  }
  // The page shown lost its entry: the overview takes its place.
  select(PageTitles::overview());
}

QTreeWidgetItem* SideBarViewController::itemWithTitle(const std::string& title) const {
  if (!outlineView) return nullptr;
  const QString wanted = QString::fromStdString(title);
  for (int g = 0; g < outlineView->topLevelItemCount(); ++g) {
    QTreeWidgetItem* header = outlineView->topLevelItem(g);
    for (int i = 0; i < header->childCount(); ++i)
      if (header->child(i)->data(0, kTitleRole).toString() == wanted) return header->child(i);
  }
  return nullptr;
}

// Moves the mark without telling the delegate, so no page is changed by it. False means that no
// entry has the title.
bool SideBarViewController::mark(const std::string& title) {
  QTreeWidgetItem* item = itemWithTitle(title);
  if (!item) return false;
  marking_ = true;
  outlineView->setCurrentItem(item);
  item->setSelected(true);
  marking_ = false;
  return true;
}

// Shows the page as well as marking it. The delegate is called directly, because mark() keeps
// selectionChanged quiet; an unknown title changes nothing.
bool SideBarViewController::select(const std::string& title) {
  if (!itemWithTitle(title)) return false;
  if (delegate) delegate->didSelect(title);
  return mark(title);
}

std::string SideBarViewController::markedTitle() const {
  if (!outlineView) return {};
  const auto selected = outlineView->selectedItems();
  if (selected.isEmpty()) return {};
  return selected.front()->data(0, kTitleRole).toString().toStdString();
}

// Taken from groups and not from the outline, so headings are left out; the order is that of the
// sidebar.
std::vector<std::string> SideBarViewController::entryTitles() const {
  std::vector<std::string> out;
  for (const auto& group : groups)
    for (const auto& item : group->items) out.push_back(item->title);
  return out;
}

void SideBarViewController::selectionChanged() {
  if (marking_) return;
  const std::string title = markedTitle();
  // An empty title means that the selection went away; the page in the pane then stays.
  if (!title.empty() && delegate) delegate->didSelect(title);
}

void SideBarViewController::preferencesClicked() {
  // WindowController observes this name and opens the settings, so the sidebar needs no link to
  // it.
  Baselith::Notifications::post(MainWindowNotifications::didClickPreferences);
}

// ---- Content pane ----

void ContentViewController::loadView() {
  auto* pane = new platform::View(Rect::make(0, 0, 690, 600));
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("pageScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The window's background shows through: the page draws on it.
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  scroll_ = scroll;
  auto* host = new platform::HostingView(scroll, Rect::make(0, 0, 690, 600));
  pane->addSubview(host);
  platform::pinEdgesToSuperview(*host);
  setView(pane);
}

// Swaps the page in the pane. Asking for the page already there does nothing, so it gets no second
// round of appearance calls. While the pane is off screen the swap makes no such calls at all: the
// new page gets them when the pane itself appears.
void ContentViewController::show(std::shared_ptr<platform::ViewController> page) {
  if (!page || page == current_) return;
  // Loads the pane if need be, as scroll_ is set in loadView.
  view();
  // The old page is held here until the end of the method. For a period page this may be the last
  // reference, and its view is still in use below.
  std::shared_ptr<platform::ViewController> old = std::move(current_);
  if (old) {
    if (onScreen_) old->viewWillDisappear();
    // The scroll area lets go of the page; its controller keeps it.
    if (scroll_ && scroll_->widget() == old->view()) scroll_->takeWidget();
    old->view()->hide();
    if (onScreen_) old->viewDidDisappear();
  }
  platform::View* next = page->view();
  // Called before the view goes into the scroll area, so the page can load its values before it is
  // seen.
  if (onScreen_) page->viewWillAppear();
  // The page fills the pane, and scrolls where the pane is smaller than
  // the page's minimum size.
  if (scroll_) {
    // setWidget deletes a widget the scroll area still holds, which is why the old page was taken
    // out above.
    scroll_->setWidget(next);
    // The scroll area makes its page fill its background, which a page does
    // not paint: the window's shows through instead.
    next->setAutoFillBackground(false);
  }
  next->show();
  current_ = std::move(page);
  if (onScreen_) current_->viewDidAppear();
  // A period page that was replaced goes here, after its last call.
  old.reset();
}

// onScreen_ is still false here and is set by viewDidAppear, so a repeated call while the pane is
// on screen does not reach the page.
void ContentViewController::viewWillAppear() {
  if (current_ && !onScreen_) current_->viewWillAppear();
}

void ContentViewController::viewDidAppear() {
  if (onScreen_) return;
  onScreen_ = true;
  if (current_) current_->viewDidAppear();
}

void ContentViewController::viewWillDisappear() {
  if (current_ && onScreen_) current_->viewWillDisappear();
}

void ContentViewController::viewDidDisappear() {
  if (!onScreen_) return;
  // The flag drops before the page is told, so a second call ends at the test above and the page
  // hears of it once.
  onScreen_ = false;
  if (current_) current_->viewDidDisappear();
}

// ---- Split view ----

SplitViewController::SplitViewController()
    : sideBar_(std::make_unique<SideBarViewController>()), content_(std::make_unique<ContentViewController>()) {
  sideBar_->delegate = this;
  MainWindowPages::registerScenes();
}

// A window that goes while it is on screen still has its page told, so that the page can stop its
// work. The delegate is cleared because the sidebar must not call into a controller that is being
// destroyed.
SplitViewController::~SplitViewController() {
  if (content_->isOnScreen()) content_->viewDidDisappear();
  sideBar_->delegate = nullptr;
}

void SplitViewController::loadView() {
  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->setObjectName(QStringLiteral("mainSplit"));
  splitter->setChildrenCollapsible(false);
  auto* side = sideBar_->view();
  side->setMinimumWidth(160);
  splitter->addWidget(side);
  auto* pane = content_->view();
  // The two minimum widths add up to 580, which fits within the window's minimum of 640.
  pane->setMinimumWidth(420);
  splitter->addWidget(pane);
  // Only the pane has a stretch factor, so a wider window gives its extra width to the page and
  // the sidebar keeps its own.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({int(sideBarWidth), 690});
  setView(new platform::HostingView(splitter, Rect::make(0, 0, 900, 600)));
}

void SplitViewController::viewWillAppear() {
  view();
  sideBar_->viewWillAppear();
  content_->viewWillAppear();
}

// The pane has to be on screen before the first page is chosen: show() then makes both appearance
// calls. The other way round, the overview would get viewDidAppear without viewWillAppear. A later
// appearance finds a page in place and keeps it.
void SplitViewController::viewDidAppear() {
  content_->viewDidAppear();
  if (!content_->currentViewController()) sideBar_->select(PageTitles::overview());
}

void SplitViewController::viewWillDisappear() {
  sideBar_->viewWillDisappear();
  content_->viewWillDisappear();
}

void SplitViewController::viewDidDisappear() { content_->viewDidDisappear(); }

// Turns the title into a page. A title that is not in the table, or a storyboard that yields no
// page, leaves the pane as it is.
void SplitViewController::didSelect(const std::string& title) {
  for (const PageRow& row : pageTable()) {
    if (row.title != title) continue;
    if (row.storyboard) {
      auto page = pageController(row.storyboard);
      if (!page) return;
      page->title = title;
      showPage(page);
    } else {
      showTrafficPage(row.mode, title);
    }
    return;
  }
}

// Makes each storyboard's page once and returns the same one from then on, so it keeps its state
// while other pages are shown. A failure is not cached, and the next choice tries again.
std::shared_ptr<platform::ViewController> SplitViewController::pageController(const std::string& storyboard) {
  for (const auto& [name, page] : cache_)
    if (name == storyboard) return page;
  std::shared_ptr<platform::ViewController> page = MainWindowPages::make(storyboard);
  if (!page) return nullptr;
  cache_.emplace_back(storyboard, page);
  return page;
}

void SplitViewController::showPage(const std::shared_ptr<platform::ViewController>& page) {
  // The controller is set on every showing, and before show(), because the page may already need
  // it in viewWillAppear.
  if (auto* controllable = dynamic_cast<IControllable*>(page.get())) controllable->setController(controller_);
  windowTitle_ = page->title;
  // Before the view is loaded there is no window to name; windowTitle_ holds the title all the
  // same.
  if (isViewLoaded())
    if (auto* window = dynamic_cast<platform::Window*>(view()->window())) window->setTitle(windowTitle_);
  content_->show(page);
}

// Period pages stay out of the cache: every choice makes a new one, and show() lets it go when
// another page replaces it.
void SplitViewController::showTrafficPage(TrafficDataMode mode, const std::string& title) {
  auto page = MainWindowPages::makeTrafficPage(mode);
  page->title = title;
  showPage(page);
}

// ---- Window ----

WindowController::WindowController(std::shared_ptr<ISettingsWindow> settings) : settings_(std::move(settings)) {
  auto window = std::make_unique<platform::Window>(Rect::make(0, 0, 900, 600));
  window->setObjectName(QStringLiteral("mainWindow"));
  window->setMinSize({640, 420});
  window->setContentViewController(std::make_unique<SplitViewController>());
  window->setTitle(PageTitles::overview());
  // Centred on first use; where it was left every other time.
  window->center();
  // Set after center(), so that a stored frame wins over the centred position.
  window->setFrameAutosaveName(frameAutosaveName);
  setWindow(std::move(window));
  observations_.observe(MainWindowNotifications::didClickPreferences, [this] { showSettings(); });
  if (Auxilo::SentrelAgent::isInstalled()) {
    // self_ goes with this object, so a lock that fails means the window was closed during the
    // delay, and the check is dropped.
    std::weak_ptr<WindowController*> self = self_;
    platform::mainRunLoop().postDelayed(helperCheckDelay, [self] {
      if (auto alive = self.lock()) (*alive)->checkHelperVersion();
    });
  }
}

void WindowController::checkHelperVersion() {
  if (hasCheckedHelperVersion_) return;
  // Set before the request goes out, so a second call sends no other one while the first is under
  // way. A failed request is not repeated either.
  hasCheckedHelperVersion_ = true;
  std::weak_ptr<WindowController*> self = self_;
  Auxilo::SentrelAgent::checkForUpdate([self](Baselith::WebResult<Auxilo::UpdateInfo> result) {
    // On the web worker's thread: the answer goes to the main loop first.
    platform::mainRunLoop().post([self, result = std::move(result)] {
      // Locked here on the main loop and not on the worker's thread, so the controller cannot go
      // between this test and its use. A failed request, no newer version or a version that cannot
      // be displayed ends without a message.
      auto alive = self.lock();
      if (!alive || !result.value || !result.value->isUpdateAvailable) return;
      auto version = Auxilo::SentrelAgent::displayableVersion(result.value->serverVersion);
      if (!version) return;
      Hostara::Alert::confirmSheet((*alive)->window(), localized("UPDATE_AVAILABLE"), helperUpdateInformation(*version),
                                   [](bool yes) {
                                     if (yes) Auxilo::SentrelAgent::openDownloadPage();
                                   });
    });
  });
}

// Puts the version in place of the first "%@", whose length is the 2 in replace: "Version %@ is
// out" with "2.1" becomes "Version 2.1 is out". A translation without the placeholder gets the
// version appended after a space.
std::string WindowController::helperUpdateInformation(const std::string& serverVersion) {
  std::string text = localized("HELPER_UPDATE_INFO");
  auto at = text.find("%@");
  if (at == std::string::npos) return text + " " + serverVersion;
  return text.replace(at, 2, serverVersion);
}

WindowController::~WindowController() = default;

SplitViewController* WindowController::splitViewController() const {
  return dynamic_cast<SplitViewController*>(contentViewController());
}

void WindowController::setController(std::shared_ptr<IController> controller) {
  if (auto* split = splitViewController()) split->setController(std::move(controller));
}

void WindowController::showSettings() {
  if (!settings_) {
    platform::logInfo(kCategory, "The settings window is not available yet");
    return;
  }
  SplitViewController* split = splitViewController();
  // Without a split view the settings still open, with a null controller.
  settings_->open(split ? split->controller() : nullptr);
}

MainWindow::~MainWindow() = default;

// An open window is used again and brought to the front; only after a close is a new one made.
void MainWindow::open(const std::shared_ptr<IController>& controller) {
  if (!windowController_) {
    windowController_ = std::make_unique<WindowController>(settings_);
    // The closing window leaves at once (the next open makes a new one) but
    // is released on the next turn of the loop: its close event is still
    // running when this is called.
    windowController_->window()->onWillClose = [this] {
      // Moving the pointer out empties windowController_ at once. It becomes a shared_ptr so that
      // the posted function can be copied; that function does nothing itself, and dropping its
      // capture destroys the controller.
      std::shared_ptr<WindowController> closing(std::move(windowController_));
      platform::mainRunLoop().post([closing] {});
    };
  }
  // Set before the window comes up, since its appearance chooses the first page and that page is
  // handed the controller.
  windowController_->setController(controller);
  windowController_->window()->makeKeyAndOrderFront();
}

}  // namespace Ostravo
