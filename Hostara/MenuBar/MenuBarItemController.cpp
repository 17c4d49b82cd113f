/*
 * Holds the list of status items and ties the first one to the bar-wide state in MenuBar. start()
 * adds that item, names it as the reference item and watches its button's appearance; a change
 * lays out the hosted views first and then tells the delegate. add() and the removing methods
 * report changes of the list to the delegate, which can only be set after construction and so
 * hears nothing of the first item.
 */
#include "Hostara/MenuBar/MenuBarItemController.h"

#include <algorithm>

#include "Hostara/MenuBar/MenuBar.h"
#include "platform/core/Log.h"

namespace Hostara {

MenuBarItemController::MenuBarItemController() { start(std::make_shared<MenuBarItem>()); }
MenuBarItemController::MenuBarItemController(platform::ImageRef image) {
  start(std::make_shared<MenuBarItem>(std::move(image)));
}
MenuBarItemController::MenuBarItemController(platform::View* view) { start(std::make_shared<MenuBarItem>(view)); }
MenuBarItemController::MenuBarItemController(const std::vector<platform::View*>& views) {
  start(std::make_shared<MenuBarItem>(views));
}
MenuBarItemController::MenuBarItemController(bool creatingMainItem) {
  if (creatingMainItem) start(std::make_shared<MenuBarItem>());
}

MenuBarItemController::~MenuBarItemController() {
  MenuBar::setReferenceItem(nullptr);
  stopObserving();
}

void MenuBarItemController::start(MenuBarItemRef main) {
  add(main);
  MenuBar::setReferenceItem(main->item());
  // Kept apart from items_, so that stopObserving() finds the button it registered on even after
  // setItems() has replaced the list.
  observed_ = main->item();
  observerId_ = observed_->button()->addAppearanceObserver([this] { appearanceChanged(); });
  // The observation's first call comes at once.
  appearanceChanged();
}

void MenuBarItemController::stopObserving() {
  // Resetting observed_ makes a second call do nothing, as when the destructor follows
  // removeMainItem().
  if (observed_) {
    observed_->button()->removeAppearanceObserver(observerId_);
    observed_.reset();
    observerId_ = 0;
  }
}

void MenuBarItemController::appearanceChanged() {
  // The copy keeps the loop valid and the items alive if a view's layout() leads to a change of
  // items_. The test after the loop reads items_ itself, which may be empty by then.
  auto items = items_;
  for (auto& item : items) {
    for (platform::View* v : item->button()->subviews()) v->layout();
  }
  if (delegate_ && !items_.empty()) delegate_->appearanceDidChange(items_.front()->isDark());
}

const MenuBarItemRef& MenuBarItemController::mainItem() const {
  if (items_.empty()) platform::fatal("Hostara/menubar", "the status-item controller has no main item");
  return items_.front();
}

bool MenuBarItemController::isDark() const { return mainItem()->isDark(); }

bool MenuBarItemController::isMenuBarVisible() const {
  return platform::StatusBar::system().mode() != platform::StatusBar::Mode::Offscreen;
}

void MenuBarItemController::add(const MenuBarItemRef& item) {
  items_.push_back(item);
  if (delegate_) delegate_->itemsDidChange();
}

void MenuBarItemController::remove(const MenuBarItemRef& item) {
  // Destroying a MenuBarItem leaves its status item in the bar, so it has to be taken out here.
  if (item) platform::StatusBar::system().removeStatusItem(item->item());
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
  if (delegate_) delegate_->itemsDidChange();
}

void MenuBarItemController::removeAllButMain() {
  if (items_.size() <= 1) return;
  // The delegate is called inside the loop and may change items_, so the index runs over a copy.
  // Starting from three items it is called three times: once for each of the two removed and once
  // at the end.
  auto copy = items_;
  for (std::size_t i = 1; i < copy.size(); ++i) {
    platform::StatusBar::system().removeStatusItem(copy[i]->item());
    items_.erase(std::remove(items_.begin(), items_.end(), copy[i]), items_.end());
    if (delegate_) delegate_->itemsDidChange();
  }
  if (delegate_) delegate_->itemsDidChange();
}

// The new item is in the bar at once but joins the list only through add().
MenuBarItemRef MenuBarItemController::makeItemWithImage(platform::ImageRef image) {
  return std::make_shared<MenuBarItem>(std::move(image));
}

MenuBarItemRef MenuBarItemController::makeItemWithView(platform::View* view) {
  return std::make_shared<MenuBarItem>(view);
}

const MenuBarItemRef& MenuBarItemController::itemAt(int index) const {
  // The sign is tested before the cast below, which would turn -1 into a huge index.
  if (index < 0 || index >= count()) platform::fatal("Hostara/menubar", "status-item index out of range");
  return items_[static_cast<std::size_t>(index)];
}

void MenuBarItemController::removeMainItem() {
  if (items_.empty()) return;
  stopObserving();
  MenuBar::setReferenceItem(nullptr);
  // A copy and not a reference to items_.front(), because remove() takes its argument by reference
  // and shifts the list while comparing against it.
  MenuBarItemRef main = items_.front();
  remove(main);
}

std::shared_ptr<platform::Menu> MenuBarItemController::menu() const { return mainItem()->menu(); }
void MenuBarItemController::setMenu(std::shared_ptr<platform::Menu> menu) { mainItem()->setMenu(std::move(menu)); }
double MenuBarItemController::length() const { return mainItem()->length(); }
void MenuBarItemController::setLength(double length) { mainItem()->setLength(length); }

}  // namespace Hostara
