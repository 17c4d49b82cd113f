/*
 * Edits a sidebar group's item list, wrapping new items in shared references or appending one the
 * caller already has.
 */
#include "Hostara/SideBar/SideBar.h"

#include <algorithm>

namespace Hostara {

void SideBarGroup::addItem(std::string title, platform::ImageRef icon) {
  items.push_back(std::make_shared<SideBarItem>(std::move(title), std::move(icon)));
}

void SideBarGroup::addItemWithObject(std::string title, platform::ImageRef icon, std::any representedObject) {
  items.push_back(std::make_shared<SideBarItem>(std::move(title), std::move(icon), std::move(representedObject)));
}

void SideBarGroup::add(SideBarItemRef item) { items.push_back(std::move(item)); }

// Shared pointers compare by address: removing A from A, B, A leaves B.
void SideBarGroup::remove(const SideBarItemRef& item) { std::erase(items, item); }

}  // namespace Hostara
