/*
 * Holds the key, name and icon of an identifier; key and name are const and need no lock, while
 * the icon is copied and replaced under iconMutex_.
 */
#include "Baselith/DataProvider/Identifier.h"

namespace Baselith {

BasicIdentifier::BasicIdentifier(std::string identifier, std::string name, platform::ImageRef icon)
    : identifier_(std::move(identifier)), name_(std::move(name)), icon_(std::move(icon)) {}

platform::ImageRef BasicIdentifier::icon() const {
  std::lock_guard lock(iconMutex_);
  return icon_;
}

void BasicIdentifier::setIcon(platform::ImageRef icon) {
  std::lock_guard lock(iconMutex_);
  icon_ = std::move(icon);
}

}  // namespace Baselith
