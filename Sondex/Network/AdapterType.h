#pragma once
// The kind of a network interface and which interfaces the network
// controller tracks.

#include <optional>
#include <string_view>

namespace Sondex {

enum class AdapterType { unknown, IEEE80211, ETHERNET };

// "Unknown", "IEEE80211", "Ethernet".
std::string_view rawValue(AdapterType type);
// The case whose raw value is exactly the text (case-sensitive), else absent.
std::optional<AdapterType> adapterTypeFromRawValue(std::string_view text);

// all: every link-level interface that is up and not loopback.
// primary: only the interface that carries the default IPv4 route.
enum class AdapterMode { all, primary };

}  // namespace Sondex
