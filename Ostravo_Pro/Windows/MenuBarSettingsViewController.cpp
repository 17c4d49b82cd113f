#include "Ostravo_Pro/Windows/MenuBarSettingsViewController.h"

#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <cmath>

#include "Baselith/Foundation/Notifications.h"
#include "Hostara/Alerts/Alert.h"
#include "Hostara/AppKit/AppKitExtensions.h"
#include "Hostara/MenuBar/MenuBar.h"
#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/MenuBar/MenuBarController.h"
#include "Ostravo_Pro/MenuBar/Widget.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/HostingView.h"

namespace Ostravo {
namespace {

constexpr const char* kCategory = "Ostravo/settings";

std::string localized(const char* key) { return platform::mainBundle().localizedString(key); }

void announce() { Baselith::Notifications::post(NotificationNames::menuBarLayoutChange); }

}  // namespace

MenuBarSettingsViewController::~MenuBarSettingsViewController() {
  if (collectionView) {
    collectionView->dataSource = nullptr;
    collectionView->clickDelegate = nullptr;
  }
  if (appearanceObservation_ && isViewLoaded()) view()->removeAppearanceObserver(appearanceObservation_);
  sheet_.reset();
}

void MenuBarSettingsViewController::loadView() {
  auto* root = new platform::FlippedView(platform::Rect::make(0, 0, 600, 500));
  setView(root);

  auto* title = new QLabel(QString::fromStdString(localized("ADJUST_VIEW")));
  title->setWordWrap(true);
  platform::addConstrainedSubview(*root, new platform::HostingView(title),
                                  {.top = 14, .leading = 20, .trailing = -56, .height = 22});
  auto* help = new QToolButton;
  help->setObjectName(QStringLiteral("helpButton"));
  help->setText(QStringLiteral("?"));
  QObject::connect(help, &QToolButton::clicked, help, [this] { helpClicked(); });
  platform::addConstrainedSubview(*root, new platform::HostingView(help),
                                  {.top = 12, .trailing = -20, .width = 26, .height = 26});

  hostContainer = new platform::FlippedView;
  hostContainer->setObjectName(QStringLiteral("hostContainer"));
  platform::addConstrainedSubview(*root, hostContainer, {.top = 44, .leading = 20, .trailing = -20, .height = 80});
  collectionView = new CollectionView;
  platform::addConstrainedSubview(*hostContainer, collectionView, {.top = 0, .leading = 0, .bottom = 0, .trailing = 0});

  tableView = new WidgetPaletteView;
  platform::addConstrainedSubview(*root, new platform::HostingView(tableView),
                                  {.top = 136, .leading = 20, .bottom = -16, .trailing = -20});
}

void MenuBarSettingsViewController::viewDidLoad() {
  // The panel's colour is chosen once, by the appearance at load.
  hostContainer->setWantsLayer(true);
  hostContainer->layer()->setCornerRadius(6);
  hostContainer->layer()->setBackgroundColor(Hostara::isDarkMode(*view()) ? Hostara::rgb(60, 55, 60)
                                                                          : Hostara::rgb(220, 212, 212));
  collectionView->dataSource = this;
  collectionView->clickDelegate = this;
  tableView->dragWillBegin = [this](const std::set<std::size_t>& rows) { paletteDragWillBegin(rows); };
  tableView->dragEnded = [this] { paletteDragEnded(); };
}

void MenuBarSettingsViewController::viewWillAppear() {
  view();
  buildPalette();
  reloadPreview();
  startObserving();
  if (!appearanceObservation_)
    appearanceObservation_ = view()->addAppearanceObserver([this] { interfaceModeChanged(); });
}

void MenuBarSettingsViewController::viewWillDisappear() {
  stopObserving();
  if (appearanceObservation_) view()->removeAppearanceObserver(appearanceObservation_);
  appearanceObservation_ = 0;
}

void MenuBarSettingsViewController::buildPalette() {
  widgets = WidgetPalette::entries();
  if (tableView) tableView->setEntries(widgets);
}

void MenuBarSettingsViewController::reloadPreview() {
  if (collectionView) collectionView->reloadData();
}

// ---- Ticks and appearance ----

void MenuBarSettingsViewController::update() { updatePreviewWidgets(); }

void MenuBarSettingsViewController::updatePreviewWidgets() {
  if (!menuBar_ || !collectionView) return;
  const std::size_t count = menuBar_->views().size();
  for (std::size_t i = 0; i < count; ++i) {
    MenuBarWidgetCell* item = collectionView->item(i);
    if (!item || item->contentView()->subviews().empty()) continue;
    if (auto* widget = dynamic_cast<IMenuBarWidget*>(item->contentView()->subviews().front())) widget->update();
  }
}

void MenuBarSettingsViewController::interfaceModeChanged() { reloadPreview(); }

void MenuBarSettingsViewController::helpClicked() {
  Hostara::Alert::showInformation(localized("ADJUST_VIEW"), localized("MENU_BAR_MANUAL"));
}

// ---- The preview's items ----

std::size_t MenuBarSettingsViewController::numberOfItems() const { return menuBar_ ? menuBar_->views().size() : 0; }

platform::Size MenuBarSettingsViewController::sizeForItem(std::size_t index) const {
  const double height = Hostara::MenuBar::thickness();
  if (!menuBar_ || index >= menuBar_->views().size()) return {emptyItemWidth, height};
  return {menuBar_->views()[index]->frame().width(), height};
}

void MenuBarSettingsViewController::fillItem(MenuBarWidgetCell& item, std::size_t index) {
  if (!menuBar_ || index >= menuBar_->widgets().size()) return;
  // A copy made from the widget's layout entry, never the status item's
  // own view; it has no delegate, so nothing it does saves the layout.
  std::unique_ptr<IMenuBarWidget> copy = MenuBarController::makeEntryWidget(menuBar_->widgets()[index]->serialize());
  if (!copy) return;
  copy->setStore(storeOf(controller()));
  platform::removeSubviews(*item.contentView());
  IMenuBarWidget* shown = copy.release();
  item.contentView()->addSubview(shown);
  platform::pinEdgesToSuperview(*shown, 0, 2, 0, -2);
  shown->setFrame(platform::Rect::make(2, 0, item.frame().width() - 4, item.frame().height()));
  shown->show();
}

bool MenuBarSettingsViewController::canDragItem(std::size_t) const {
  return menuBar_ && menuBar_->widgets().size() > 1;
}

std::string MenuBarSettingsViewController::pasteboardEntry(std::size_t index) const {
  if (!menuBar_ || index >= menuBar_->widgets().size()) return {};
  return menuBar_->widgets()[index]->serialize();
}

// ---- Dragging ----

void MenuBarSettingsViewController::paletteDragWillBegin(const std::set<std::size_t>& rows) {
  draggedTableWidgetIndexPath = rows;
}

void MenuBarSettingsViewController::paletteDragEnded() { draggedTableWidgetIndexPath.clear(); }

void MenuBarSettingsViewController::draggingSessionWillBegin(std::size_t index) { draggedIndexPaths = {index}; }

DragOperation MenuBarSettingsViewController::validateDrop(std::size_t proposedIndex) {
  if (draggedIndexPaths.empty()) {
    return draggedTableWidgetIndexPath.empty() ? DragOperation::none : DragOperation::copy;
  }
  const std::size_t count = numberOfItems();
  const std::size_t from = *draggedIndexPaths.begin();
  // Behind the last item counts as the last place.
  const std::size_t to = count == 0 ? 0 : std::min(proposedIndex, count - 1);
  if (from != to && from < count) {
    moveWidget(from, to);
    draggedIndexPaths = {to};
    if (collectionView) collectionView->deselectAll();
  }
  return DragOperation::move;
}

void MenuBarSettingsViewController::moveWidget(std::size_t from, std::size_t to) {
  // One neighbour swap per place passed: the row ends in the order the
  // preview shows, however far the pointer jumped.
  while (from != to) {
    const std::size_t next = from < to ? from + 1 : from - 1;
    if (menuBar_) menuBar_->swapWidgets(from, next);
    announce();
    from = next;
  }
  reloadPreview();
}

bool MenuBarSettingsViewController::acceptDrop(std::size_t index) {
  if (!draggedTableWidgetIndexPath.empty()) {
    insertPaletteWidgets(index);
    if (collectionView) collectionView->deselectAll();
    return true;
  }
  // A reorder: the row changed while the item moved.
  draggedIndexPaths.clear();
  return false;
}

void MenuBarSettingsViewController::insertPaletteWidgets(std::size_t index) {
  if (draggedTableWidgetIndexPath.empty()) return;
  std::size_t at = std::min(index, numberOfItems());
  for (std::size_t row : draggedTableWidgetIndexPath) {
    if (row >= widgets.size()) continue;
    if (menuBar_) menuBar_->insertWidget(widgets[row].id, at);
    ++at;
  }
  reloadPreview();
  announce();
}

void MenuBarSettingsViewController::draggingSessionEnded(const DragEnd& end) {
  if (draggedIndexPaths.empty()) return;
  const std::size_t index = *draggedIndexPaths.begin();
  draggedIndexPaths.clear();
  if (end.overPreview) return;
  removeWidget(index);
  if (collectionView) collectionView->deselectAll();
  removalEffect = RemovalEffect::show(end.screenPoint);
  platform::logInfo(kCategory, "Widget {} dragged out of the preview and removed; the effect plays at {},{}", index,
                    std::lround(end.screenPoint.x), std::lround(end.screenPoint.y));
}

void MenuBarSettingsViewController::removeWidget(std::size_t index) {
  if (menuBar_) menuBar_->removeWidget(index);
  reloadPreview();
  announce();
}

// ---- Editor sheets ----

template <class Sheet, class View>
void MenuBarSettingsViewController::openSheet(const char* scene, View* widget, QPointer<View> Sheet::*field) {
  auto made = platform::Storyboard::instantiateController(SettingsScenes::popups, scene);
  auto* sheet = dynamic_cast<Sheet*>(made.get());
  if (!sheet) return;
  made.release();
  sheet_.reset(sheet);
  sheet->*field = widget;
  sheet->controller = controller();
  sheet->delegate = this;
  sheet->presentAsSheet(view()->window());
}

void MenuBarSettingsViewController::didClick(platform::Point point) {
  if (!collectionView || !menuBar_ || sheet_) return;
  auto index = collectionView->indexOfItem(point);
  if (!index || *index >= menuBar_->views().size()) return;
  // The status item's own widget, not the preview's copy.
  platform::View* widget = menuBar_->views()[*index];
  if (auto* doubleLine = dynamic_cast<DoubleLineView*>(widget)) {
    openSheet("doubleLine", doubleLine, &DoubleLineViewController::doubleView);
  } else if (auto* singleLine = dynamic_cast<SingleLineView*>(widget)) {
    openSheet("singleLine", singleLine, &SingleLineViewController::singleView);
  } else if (auto* vertical = dynamic_cast<VerticalView*>(widget)) {
    openSheet("historyGraph", vertical, &HistoryGraphViewController::verticalView);
  } else if (auto* history = dynamic_cast<HistoryView*>(widget)) {
    openSheet("historyGraph", history, &HistoryGraphViewController::historyView);
  }
}

void MenuBarSettingsViewController::onEvent(const std::any& sender) {
  auto* const* closing = std::any_cast<WidgetEditorSheet*>(&sender);
  if (!closing || !*closing) return;
  const double height = Hostara::MenuBar::thickness();
  // The edited text widget takes the width its entry gets at start.
  IMenuBarWidget* edited = nullptr;
  if (auto* single = dynamic_cast<SingleLineViewController*>(*closing)) edited = single->singleView.data();
  if (auto* twoLines = dynamic_cast<DoubleLineViewController*>(*closing)) edited = twoLines->doubleView.data();
  if (edited) edited->setFrame(platform::Rect::make(0, 0, startWidth(*edited), height));
  updatePreviewWidgets();
  reloadPreview();
  announce();
  // The sheet goes after the click that closed it has been handled.
  if (sheet_.get() == *closing) {
    std::shared_ptr<WidgetEditorSheet> done(std::move(sheet_));
    platform::mainRunLoop().post([done] {});
  }
}

}  // namespace Ostravo
