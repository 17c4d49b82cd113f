/*
 * Turns store identifiers into a display string or number-and-unit parts. partsOf() hands whatever
 * has no rate number on to of(), and each call reads the bit-mode setting anew, so a changed unit
 * shows at the next draw.
 */
#include "Ostravo_Pro/Core/DisplayText.h"

#include "Baselith/Foundation/DiskUtilities.h"
#include "Baselith/Foundation/String.h"
#include "Hostara/Text/TextUtilities.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Sondex/Network/NetworkController.h"

namespace Ostravo::DisplayText {

std::string rate(std::uint64_t bytesPerSecond) {
  return Baselith::DiskUtilities::speedString(bytesPerSecond, Settings::bitMode());
}

bool isRate(const std::string& key) {
  return key == Sondex::Network::uploadSpeed || key == Sondex::Network::downloadSpeed;
}

std::string of(const Baselith::Identifier& identifier) {
  if (isRate(identifier.identifier())) {
    if (auto number = identifier.rawValue()) return rate(number->unsignedLongLongValue());
  }
  std::string text = identifier.description();
  return text.empty() ? Baselith::String::placeholder() : text;
}

Parts partsOf(const Baselith::Identifier& identifier) {
  if (isRate(identifier.identifier())) {
    if (auto number = identifier.rawValue()) {
      const auto speed = Baselith::DiskUtilities::speed(number->unsignedLongLongValue(), Settings::bitMode());
      return {speed.value, speed.decimals, speed.unit, {}};
    }
  }
  // A rate key without a number lands here too; of() then falls through to the description, or to
  // the placeholder when that is empty.
  return {std::nullopt, 0, {}, of(identifier)};
}

std::string publicAddress() {
  const std::string& none = Baselith::String::placeholder();
  auto country = Settings::countryCode();
  auto address = Settings::externalIp();
  // Both must be present before they are dereferenced; with one missing the placeholder shows
  // instead of a lone flag.
  if (country && address && *country != none && *address != none)
    return Hostara::TextUtilities::flag(*country) + " " + *address;
  return none;
}

}  // namespace Ostravo::DisplayText
