#pragma once
// A Bluetooth attribute identifier: the 128-bit UUID of a GATT service or
// characteristic. The SIG's assigned numbers are 16- or 32-bit short forms
// that stand for 0000xxxx-0000-1000-8000-00805F9B34FB (the Bluetooth base
// UUID); both forms of one identifier are equal. No Qt, no bus.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::bluetooth {

class Uuid {
 public:
  // The base UUID itself (all short-form bits zero).
  Uuid() = default;

  // From "180F", "0000180F" or "0000180f-0000-1000-8000-00805f9b34fb" (any
  // letter case); absent for anything else.
  static std::optional<Uuid> parse(std::string_view text);
  // From a text known to be valid (the program's own constants); a bad text
  // is a programming error and stops the program.
  static Uuid fromString(std::string_view text);
  static Uuid fromShort(std::uint32_t value);

  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
  // The short form when the identifier lies on the base UUID.
  std::optional<std::uint32_t> shortValue() const;
  // "180F" for 16-bit assigned numbers, else the full upper-case form.
  std::string uuidString() const;
  // The full form in lower case, as BlueZ writes it.
  std::string canonicalString() const;

  friend bool operator==(const Uuid&, const Uuid&) = default;
  friend auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                      0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
};

}  // namespace platform::bluetooth
