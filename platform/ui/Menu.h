#pragma once
// Menus and their items as plain objects, shown through QMenu. An item has a
// title, an action, a state mark, a tag, an optional submenu, image or custom
// view; the QMenu is rebuilt from the items whenever it is about to show,
// and takes the palette of the application's appearance then (dark in a
// dark desktop, from a tray or the bar window as from a window).

#include <QObject>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Image.h"
#include "platform/ui/Geometry.h"

class QMenu;
class QAction;

namespace platform {

class Menu;
class View;

class MenuItem {
 public:
  enum class State { Off, On, Mixed };

  explicit MenuItem(std::string title = {}, std::function<void(MenuItem&)> action = {}, std::string keyEquivalent = {});
  static std::shared_ptr<MenuItem> separator();
  ~MenuItem();

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  bool isSeparator() const { return separator_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  State state() const { return state_; }
  void setState(State state);
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const std::string& keyEquivalent() const { return keyEquivalent_; }
  void setKeyEquivalent(std::string key) { keyEquivalent_ = std::move(key); }
  const std::string& toolTip() const { return toolTip_; }
  void setToolTip(std::string tip) { toolTip_ = std::move(tip); }
  ImageRef image() const { return image_; }
  void setImage(ImageRef image);
  std::any representedObject;

  void setAction(std::function<void(MenuItem&)> action) { action_ = std::move(action); }
  bool hasAction() const { return bool(action_); }
  // Runs the action (as choosing the item does).
  void perform();

  const std::shared_ptr<Menu>& submenu() const { return submenu_; }
  void setSubmenu(std::shared_ptr<Menu> menu);
  // A custom view shown in place of the title; the item owns it.
  View* view() const { return view_; }
  void setView(View* view);
  // True while the pointer or keyboard highlights the item in an open menu.
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);

  Menu* menu() const { return menu_; }

 private:
  friend class Menu;
  void changed();

  std::string title_;
  std::function<void(MenuItem&)> action_;
  std::string keyEquivalent_;
  std::string toolTip_;
  bool separator_ = false;
  bool enabled_ = true;
  bool hidden_ = false;
  State state_ = State::Off;
  int tag_ = 0;
  ImageRef image_;
  std::shared_ptr<Menu> submenu_;
  View* view_ = nullptr;
  bool highlighted_ = false;
  Menu* menu_ = nullptr;
};

using MenuItemRef = std::shared_ptr<MenuItem>;

class Menu {
 public:
  explicit Menu(std::string title = {});
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }

  const std::vector<MenuItemRef>& items() const { return items_; }
  int numberOfItems() const { return static_cast<int>(items_.size()); }
  void addItem(const MenuItemRef& item);
  MenuItemRef addItem(std::string title, std::function<void(MenuItem&)> action, std::string keyEquivalent = {});
  void insertItem(const MenuItemRef& item, int index);
  void removeItem(const MenuItem* item);
  void removeItemAt(int index);
  void removeAllItems();
  MenuItemRef itemAt(int index) const;
  MenuItemRef itemWithTag(int tag) const;
  MenuItemRef itemWithTitle(const std::string& title) const;
  int indexOf(const MenuItem* item) const;

  // Calls around showing: before it is built, when it opens and when it closes.
  std::function<void(Menu&)> menuNeedsUpdate;
  std::function<void(Menu&)> menuWillOpen;
  std::function<void(Menu&)> menuDidClose;

  // The QMenu showing the items, built on first use and brought up to date
  // each time it is about to show.
  QMenu* qmenu();
  // Shows the menu with its top-left corner at a screen point (y down).
  void popUp(Point screenLocation);
  bool isOpen() const;
  void cancelTracking();

 private:
  void rebuild();
  void itemChanged() { dirty_ = true; }
  friend class MenuItem;

  std::string title_;
  std::vector<MenuItemRef> items_;
  std::unique_ptr<QMenu> qmenu_;
  bool dirty_ = true;
};

}  // namespace platform
