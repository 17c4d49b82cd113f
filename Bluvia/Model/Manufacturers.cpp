/*
 * Turns a 16-bit maker identifier into a display name from a fixed table, or a localized text when
 * unlisted.
 */
#include "Bluvia/Model/Manufacturers.h"

#include "Bluvia/Model/Resources.h"

namespace Bluvia {

const std::string Manufacturers::apple = "Apple Inc.";
const std::string Manufacturers::bose = "Bose Corporation";
const std::string Manufacturers::logitech = "Logitech Inc.";
const std::string Manufacturers::sony = "Sony Corporation";

const std::map<std::uint16_t, std::string>& Manufacturers::names() {
  // These literals repeat the constants above, so a changed name needs changing in both places.
  static const std::map<std::uint16_t, std::string> table{
      {76, "Apple Inc."}, {158, "Bose Corporation"}, {1133, "Logitech Inc."}, {301, "Sony Corporation"}};
  return table;
}

std::string Manufacturers::name(std::uint16_t vendorId) {
  const auto& table = names();
  // 76 finds "Apple Inc."; 615 has no entry and falls through.
  if (auto it = table.find(vendorId); it != table.end()) return it->second;
  return localized("UNKNOWN_MANUFACTURER");
}

}  // namespace Bluvia
