#pragma once
// The content of a source-list sidebar: titled groups, each an ordered list
// of titled items with an optional icon and an optional object of the
// caller's choice. The model draws nothing and sends no notifications; the
// window that shows it reads titles, items and icons when it builds its
// rows.
//
// - Objects are shared by reference (std::shared_ptr): a group holds its
//   items, an item does not know its group, and one item may stand in
//   several groups or several times in one group.
// - Items are told apart by identity, never by title: two items with equal
//   titles are distinct.
// Main thread only (nothing is locked).

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Image.h"

namespace Hostara {

class SideBarObject {
 public:
  explicit SideBarObject(std::string title) : title(std::move(title)) {}
  virtual ~SideBarObject() = default;

  std::string title;
};

class SideBarItem : public SideBarObject {
 public:
  // An item always has an icon slot: there is no title-only item.
  SideBarItem(std::string title, platform::ImageRef icon) : SideBarObject(std::move(title)), icon(std::move(icon)) {}
  SideBarItem(std::string title, platform::ImageRef icon, std::any representedObject)
      : SideBarObject(std::move(title)), icon(std::move(icon)), representedObject(std::move(representedObject)) {}

  platform::ImageRef icon;     // null: no icon
  std::any representedObject;  // empty: none
};

using SideBarItemRef = std::shared_ptr<SideBarItem>;

class SideBarGroup : public SideBarObject {
 public:
  explicit SideBarGroup(std::string title) : SideBarObject(std::move(title)) {}

  std::vector<SideBarItemRef> items;

  // Append a new item; a caller that needs it reads it from items.back().
  void addItem(std::string title, platform::ImageRef icon);
  void addItemWithObject(std::string title, platform::ImageRef icon, std::any representedObject);
  // Appends that very item (no check for duplicates).
  void add(SideBarItemRef item);
  // Takes out every entry that is that very item, keeping the others in
  // their order; an item not in the group changes nothing.
  void remove(const SideBarItemRef& item);
};

using SideBarGroupRef = std::shared_ptr<SideBarGroup>;

}  // namespace Hostara
