/*
 * Keeps a list of shared items and mirrors it into a QMenu made on first use. Changes to the list,
 * and item setters that go through changed(), only mark the menu dirty; rebuild() then recreates
 * the actions when qmenu() is called or the QMenu is about to show. User input comes back through
 * the QMenu's signals: hovering sets the items' highlight, triggering runs perform(). Custom views
 * are lent to the QMenu through ViewAction, so they have to be taken back before its actions are
 * cleared or destroyed.
 */
#include "platform/ui/Menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidgetAction>
#include <algorithm>

#include "platform/ui/Appearance.h"
#include "platform/ui/HostingView.h"
#include "platform/ui/ImageRendering.h"
#include "platform/ui/View.h"

namespace platform {

MenuItem::MenuItem(std::string title, std::function<void(MenuItem&)> action, std::string keyEquivalent)
    : title_(std::move(title)), action_(std::move(action)), keyEquivalent_(std::move(keyEquivalent)) {}

MenuItem::~MenuItem() {
  // A view that still has a parent is left for that parent to delete, as Qt parents do with their
  // children.
  if (view_ && !view_->parent()) delete view_;
}

std::shared_ptr<MenuItem> MenuItem::separator() {
  auto item = std::make_shared<MenuItem>();
  item->separator_ = true;
  item->enabled_ = false;
  return item;
}

void MenuItem::changed() {
  if (menu_) menu_->itemChanged();
}

void MenuItem::setTitle(std::string title) {
  title_ = std::move(title);
  changed();
}
void MenuItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  changed();
}
void MenuItem::setHidden(bool hidden) {
  hidden_ = hidden;
  changed();
}
void MenuItem::setState(State state) {
  state_ = state;
  changed();
}
void MenuItem::setImage(ImageRef image) {
  image_ = std::move(image);
  changed();
}
void MenuItem::setSubmenu(std::shared_ptr<Menu> menu) {
  submenu_ = std::move(menu);
  changed();
}

void MenuItem::setView(View* view) {
  // Setting the same view again must stop here, or the code below could delete the view it is
  // about to keep.
  if (view_ == view) return;
  if (view_) {
    view_->setEnclosingMenuItem(nullptr);
    if (!view_->parent() || !menu_) delete view_;
  }
  view_ = view;
  if (view_) view_->setEnclosingMenuItem(this);
  changed();
}

void MenuItem::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  if (view_) view_->setNeedsDisplay();
}

void MenuItem::perform() {
  if (action_ && enabled_) action_(*this);
}

Menu::Menu(std::string title) : title_(std::move(title)) {}

namespace {

// Shows an item's custom view in a menu without taking it over: the view is
// lent to the menu while shown and handed back, not deleted, when the menu
// lets go of it.
class ViewAction final : public QWidgetAction {
 public:
  ViewAction(View* view, QObject* parent) : QWidgetAction(parent), view_(view) {}
  void releaseAll() {
    // releaseWidget() ends in deleteWidget() below, which detaches the view.
    for (QWidget* w : createdWidgets()) releaseWidget(w);
  }

 protected:
  QWidget* createWidget(QWidget* parent) override {
    view_->setParent(parent);
    view_->setHiddenView(false);
    // Changing the parent hides a widget in Qt, so the view has to be shown again.
    view_->show();
    return view_;
  }
  void deleteWidget(QWidget* widget) override {
    widget->hide();
    widget->setParent(nullptr);
  }

 private:
  View* view_;
};

// Custom views belong to their items, not to the QMenu.
void releaseViews(QMenu* menu) {
  if (!menu) return;
  for (QAction* a : menu->actions()) {
    if (auto* va = dynamic_cast<ViewAction*>(a)) va->releaseAll();
  }
}

}  // namespace

Menu::~Menu() {
  // Must come before the QMenu is destroyed, which would delete the views as its child widgets.
  // Items can outlive the menu through other references, so their back pointers are cleared too.
  releaseViews(qmenu_.get());
  for (auto& item : items_) item->menu_ = nullptr;
}

void Menu::addItem(const MenuItemRef& item) { insertItem(item, numberOfItems()); }

MenuItemRef Menu::addItem(std::string title, std::function<void(MenuItem&)> action, std::string keyEquivalent) {
  auto item = std::make_shared<MenuItem>(std::move(title), std::move(action), std::move(keyEquivalent));
  addItem(item);
  return item;
}

void Menu::insertItem(const MenuItemRef& item, int index) {
  if (!item) return;
  // An item belongs to one menu at a time, so it leaves its former menu first, which also takes
  // its view back.
  if (item->menu_ && item->menu_ != this) item->menu_->removeItem(item.get());
  // Out-of-range positions go to the nearest end: with 3 items, index 10 appends and -1 inserts at
  // the front.
  index = std::clamp(index, 0, numberOfItems());
  items_.insert(items_.begin() + index, item);
  item->menu_ = this;
  dirty_ = true;
}

void Menu::removeItem(const MenuItem* item) {
  int i = indexOf(item);
  if (i >= 0) removeItemAt(i);
}

void Menu::removeItemAt(int index) {
  if (index < 0 || index >= numberOfItems()) return;
  // This reference keeps the item alive after the erase, for the clean-up below.
  MenuItemRef item = items_[static_cast<std::size_t>(index)];
  items_.erase(items_.begin() + index);
  if (item->view_) {
    // Takes back the views of all items, not just this one; the rebuild that dirty_ asks for lends
    // the others out again.
    releaseViews(qmenu_.get());
    item->view_->setParent(nullptr);
  }
  item->menu_ = nullptr;
  dirty_ = true;
}

void Menu::removeAllItems() {
  while (!items_.empty()) removeItemAt(numberOfItems() - 1);
}

MenuItemRef Menu::itemAt(int index) const {
  if (index < 0 || index >= numberOfItems()) return nullptr;
  return items_[static_cast<std::size_t>(index)];
}

// The first match wins. Tags start at 0, so looking for 0 also finds items that were never given
// one, separators included.
MenuItemRef Menu::itemWithTag(int tag) const {
  for (auto& i : items_) {
    if (i->tag() == tag) return i;
  }
  return nullptr;
}

MenuItemRef Menu::itemWithTitle(const std::string& title) const {
  for (auto& i : items_) {
    if (i->title() == title) return i;
  }
  return nullptr;
}

int Menu::indexOf(const MenuItem* item) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == item) return static_cast<int>(i);
  }
  return -1;
}

QMenu* Menu::qmenu() {
  if (!qmenu_) {
    qmenu_ = std::make_unique<QMenu>();
    qmenu_->setTitle(QString::fromStdString(title_));
    QObject::connect(qmenu_.get(), &QMenu::aboutToShow, [this] {
      // The application's appearance, as its windows have, not Qt's
      // palette (light in a dark desktop without a Qt theme).
      qmenu_->setPalette(HostingView::paletteFor(applicationAppearance()));
      // Runs before rebuild(), so items the call-back adds or changes appear in this showing;
      // changes made in menuWillOpen wait for the next rebuild.
      if (menuNeedsUpdate) menuNeedsUpdate(*this);
      rebuild();
      if (menuWillOpen) menuWillOpen(*this);
    });
    QObject::connect(qmenu_.get(), &QMenu::aboutToHide, [this] {
      for (auto& item : items_) item->setHighlighted(false);
      if (menuDidClose) menuDidClose(*this);
    });
    QObject::connect(qmenu_.get(), &QMenu::hovered, [this](QAction* hovered) {
      for (auto& item : items_) item->setHighlighted(hovered && hovered->data().value<void*>() == item.get());
    });
  }
  // Fills the menu right away too, so a submenu already has its actions when the parent's
  // rebuild() adds it.
  rebuild();
  return qmenu_.get();
}

void Menu::rebuild() {
  if (!qmenu_ || !dirty_) return;
  dirty_ = false;
  // clear() deletes the actions this menu owns, and a QWidgetAction deletes its created widgets
  // with it, so the views are detached first.
  releaseViews(qmenu_.get());
  qmenu_->clear();
  for (auto& itemRef : items_) {
    MenuItem* item = itemRef.get();
    if (item->isHidden()) continue;
    if (item->isSeparator()) {
      qmenu_->addSeparator();
      continue;
    }
    QAction* action = nullptr;
    if (item->view()) {
      auto* va = new ViewAction(item->view(), qmenu_.get());
      action = va;
      qmenu_->addAction(va);
    } else if (item->submenu()) {
      QMenu* sub = item->submenu()->qmenu();
      sub->setTitle(QString::fromStdString(item->title()));
      action = qmenu_->addMenu(sub);
    } else {
      action = qmenu_->addAction(QString::fromStdString(item->title()));
    }
    // The item's address ties the action to it; the hovered handler compares it to find the item
    // to highlight.
    action->setData(QVariant::fromValue<void*>(item));
    // An item with nothing to run or show is greyed out even when isEnabled() is true, as with a
    // plain title used as a heading.
    action->setEnabled(item->isEnabled() && (item->hasAction() || item->submenu() || item->view()));
    // On and Mixed both appear as a check mark.
    if (item->state() != MenuItem::State::Off) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    if (!item->toolTip().empty()) action->setToolTip(QString::fromStdString(item->toolTip()));
    if (!item->keyEquivalent().empty())
      action->setShortcut(QKeySequence(QString::fromStdString(item->keyEquivalent())));
    if (item->image()) {
      // Template images take the menu's text colour.
      QImage pixels = renderImage(*item->image(), {16, 16}, qmenu_->devicePixelRatioF(), Color::system("labelColor"));
      if (!pixels.isNull()) {
        // Without the ratio a 32-pixel image on a screen of ratio 2 would count as 32 points wide
        // instead of 16.
        pixels.setDevicePixelRatio(qmenu_->devicePixelRatioF());
        action->setIcon(QIcon(QPixmap::fromImage(pixels)));
      }
    }
    QObject::connect(action, &QAction::triggered, [this, item] {
      // The item may have left the menu meanwhile.
      if (indexOf(item) >= 0) item->perform();
    });
  }
}

void Menu::popUp(Point screenLocation) { qmenu()->popup(QPoint(int(screenLocation.x), int(screenLocation.y))); }

bool Menu::isOpen() const { return qmenu_ && qmenu_->isVisible(); }

// Hiding an open QMenu emits aboutToHide, so highlights are cleared and menuDidClose runs here as
// well.
void Menu::cancelTracking() {
  if (qmenu_) qmenu_->hide();
}

}  // namespace platform
