#pragma once
// The modifier keys of a keyboard event as one flag word: caps lock 1 << 16
// up to function 1 << 23. Stored settings and the key tables hold these
// values, so they never change.

#include <cstdint>

namespace platform {

struct EventModifierFlags {
  std::uint64_t rawValue = 0;

  static constexpr std::uint64_t capsLock = 1ull << 16;
  static constexpr std::uint64_t shift = 1ull << 17;
  static constexpr std::uint64_t control = 1ull << 18;
  static constexpr std::uint64_t option = 1ull << 19;
  static constexpr std::uint64_t command = 1ull << 20;
  static constexpr std::uint64_t numericPad = 1ull << 21;
  static constexpr std::uint64_t help = 1ull << 22;
  static constexpr std::uint64_t function = 1ull << 23;

  constexpr EventModifierFlags() = default;
  constexpr EventModifierFlags(std::uint64_t raw) : rawValue(raw) {}  // NOLINT: flags combine as numbers
  constexpr bool contains(std::uint64_t flags) const { return (rawValue & flags) == flags; }
  constexpr bool isEmpty() const { return rawValue == 0; }
  friend constexpr bool operator==(EventModifierFlags, EventModifierFlags) = default;
};

}  // namespace platform
