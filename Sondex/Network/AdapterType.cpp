/*
 * Keeps one table of enum values and texts and searches it in both directions, so the two
 * conversions cannot disagree.
 */
#include "Sondex/Network/AdapterType.h"

#include <utility>

namespace Sondex {

namespace {
constexpr std::pair<AdapterType, std::string_view> kRawValues[] = {
    {AdapterType::unknown, "Unknown"},
    {AdapterType::IEEE80211, "IEEE80211"},
    {AdapterType::ETHERNET, "Ethernet"},
};
}  // namespace

std::string_view rawValue(AdapterType type) {
  for (const auto& [value, text] : kRawValues) {
    if (value == type) return text;
  }
  // Reached only by a value without a row in the table.
  return "Unknown";
}

std::optional<AdapterType> adapterTypeFromRawValue(std::string_view text) {
  for (const auto& [value, raw] : kRawValues) {
    if (raw == text) return value;
  }
  return std::nullopt;
}

}  // namespace Sondex
