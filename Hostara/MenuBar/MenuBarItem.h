#pragma once
// One status item of the status bar with its content in one of three forms:
// views on the item's button, an image with an optional title, or nothing.
// Visibility changes go to a weakly held delegate. The item does no layout:
// hosted views keep the frames they were given.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Image.h"
#include "platform/ui/Font.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/View.h"

namespace Hostara {

class MenuBarItem;

class MenuBarItemDelegate {
 public:
  virtual ~MenuBarItemDelegate() = default;
  virtual void visibilityDidChange(MenuBarItem& item, std::optional<bool> isVisible) = 0;
};

class MenuBarItem {
 public:
  using Action = std::function<void()>;

  // Each constructor adds a new status item of variable length to the bar.
  MenuBarItem();
  explicit MenuBarItem(platform::ImageRef image);
  explicit MenuBarItem(platform::View* view);
  explicit MenuBarItem(const std::vector<platform::View*>& views);
  ~MenuBarItem();
  MenuBarItem(const MenuBarItem&) = delete;
  MenuBarItem& operator=(const MenuBarItem&) = delete;

  const platform::StatusItemRef& item() const { return item_; }
  platform::StatusBarButton* button() const { return item_->button(); }

  bool isVisible() const;
  void setVisible(bool visible);
  double length() const;
  void setLength(double length);
  std::optional<std::vector<platform::View*>> views() const;
  void setViews(const std::optional<std::vector<platform::View*>>& views);
  platform::ImageRef image() const;
  void setImage(platform::ImageRef image);
  std::optional<std::string> title() const;
  // An absent title sets the empty text.
  void setTitle(const std::optional<std::string>& title);
  std::optional<platform::Font> font() const;
  void setFont(const std::optional<platform::Font>& font);
  std::any target() const;
  void setTarget(std::any target);
  Action action() const;
  void setAction(Action action);
  std::shared_ptr<platform::Menu> menu() const;
  void setMenu(std::shared_ptr<platform::Menu> menu);

  std::any representedObject;
  std::weak_ptr<MenuBarItemDelegate> delegate;

  // The dark test on this item's own button.
  bool isDark() const;

  void addView(platform::View* view);
  void addPinnedView(platform::View* view);
  // Takes every view off the button; the views are not deleted.
  void removeAllViews();
  // Makes the button's width and height constraints once, later calls change their constants.
  void setSize(double width, double height);
  void clear();
  void setTargetAction(std::any target, Action action, int tag);
  // The item's content as texts for panels that show a label, its tooltip
  // and icon-sized slots (platform::StatusItem::setTexts).
  void setTexts(std::vector<std::string> texts, std::string guide);
  // The same values as numbers, for icon-sized slots (platform::StatusItem::setReadings).
  void setReadings(std::vector<platform::IconReading> readings);
  void removeTargetAction();

  const platform::ConstraintRef& widthConstraint() const { return widthConstraint_; }
  const platform::ConstraintRef& heightConstraint() const { return heightConstraint_; }

 private:
  void observe();

  platform::StatusItemRef item_;
  platform::ConstraintRef widthConstraint_;
  platform::ConstraintRef heightConstraint_;
  int observer_ = 0;
};

}  // namespace Hostara
