#pragma once
// The ordered list of a program's status items. The first is the main item:
// made at construction, it stands for the whole bar (MenuBar::referenceItem)
// and its button's appearance is watched, so that every hosted view is laid
// out again and the delegate hears when the bar turns light or dark.

#include <memory>
#include <vector>

#include "Hostara/MenuBar/MenuBarItem.h"

namespace Hostara {

using MenuBarItemRef = std::shared_ptr<MenuBarItem>;

class MenuBarDelegate {
 public:
  virtual ~MenuBarDelegate() = default;
  virtual void itemsDidChange() = 0;
  virtual void appearanceDidChange(bool isDark) = 0;
};

class IMenuBarItemController {
 public:
  virtual ~IMenuBarItemController() = default;
  virtual std::shared_ptr<MenuBarDelegate> delegate() const = 0;
  virtual void setDelegate(std::shared_ptr<MenuBarDelegate> delegate) = 0;
  virtual std::vector<MenuBarItemRef> items() const = 0;
  // The first item; an empty list is a programming error that stops the program.
  virtual const MenuBarItemRef& mainItem() const = 0;
  virtual bool isDark() const = 0;
  virtual bool isMenuBarVisible() const = 0;
  virtual int count() const = 0;
  virtual void add(const MenuBarItemRef& item) = 0;
  virtual void removeAllButMain() = 0;
  virtual void remove(const MenuBarItemRef& item) = 0;
  virtual MenuBarItemRef makeItemWithImage(platform::ImageRef image) = 0;
  virtual MenuBarItemRef makeItemWithView(platform::View* view) = 0;
  virtual const MenuBarItemRef& itemAt(int index) const = 0;
  virtual void removeMainItem() = 0;
};

class MenuBarItemController final : public IMenuBarItemController {
 public:
  struct NoMainItem {};

  MenuBarItemController();
  explicit MenuBarItemController(platform::ImageRef image);
  explicit MenuBarItemController(platform::View* view);
  explicit MenuBarItemController(const std::vector<platform::View*>& views);
  // With false: no main item, no observation, the reference item untouched.
  explicit MenuBarItemController(bool creatingMainItem);
  ~MenuBarItemController() override;
  MenuBarItemController(const MenuBarItemController&) = delete;
  MenuBarItemController& operator=(const MenuBarItemController&) = delete;

  std::shared_ptr<MenuBarDelegate> delegate() const override { return delegate_; }
  void setDelegate(std::shared_ptr<MenuBarDelegate> delegate) override { delegate_ = std::move(delegate); }
  std::vector<MenuBarItemRef> items() const override { return items_; }
  // Replaces the list; the delegate hears nothing.
  void setItems(std::vector<MenuBarItemRef> items) { items_ = std::move(items); }
  const MenuBarItemRef& mainItem() const override;
  bool isDark() const override;
  bool isMenuBarVisible() const override;
  int count() const override { return static_cast<int>(items_.size()); }
  void add(const MenuBarItemRef& item) override;
  void removeAllButMain() override;
  void remove(const MenuBarItemRef& item) override;
  MenuBarItemRef makeItemWithImage(platform::ImageRef image) override;
  MenuBarItemRef makeItemWithView(platform::View* view) override;
  const MenuBarItemRef& itemAt(int index) const override;
  void removeMainItem() override;

  std::shared_ptr<platform::Menu> menu() const;
  void setMenu(std::shared_ptr<platform::Menu> menu);
  double length() const;
  void setLength(double length);

 private:
  void start(MenuBarItemRef main);
  void appearanceChanged();
  void stopObserving();

  std::shared_ptr<MenuBarDelegate> delegate_;
  std::vector<MenuBarItemRef> items_;
  platform::StatusItemRef observed_;
  int observerId_ = 0;
};

}  // namespace Hostara
