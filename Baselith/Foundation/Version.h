#pragma once
// A version text that orders by the numeric value of its digit runs:
// 1.10 > 1.9, 1.2.0 > 1.2, and the empty text is the smallest.

#include <compare>
#include <string>
#include <string_view>

namespace Baselith {

class Version {
 public:
  explicit Version(std::string string) : string(std::move(string)) {}

  std::string string;

  const std::string& description() const { return string; }

  static bool lessThan(const Version& a, const Version& b);
  static bool greaterThan(const Version& a, const Version& b);
  static bool equals(const Version& a, const Version& b);

  friend bool operator<(const Version& a, const Version& b) { return lessThan(a, b); }
  friend bool operator>(const Version& a, const Version& b) { return greaterThan(a, b); }
  friend bool operator==(const Version& a, const Version& b) { return equals(a, b); }
  friend bool operator<=(const Version& a, const Version& b) { return !lessThan(b, a); }
  friend bool operator>=(const Version& a, const Version& b) { return !lessThan(a, b); }
};

// Compares two texts from the start: a run of decimal digits in both at the
// same place compares by its numeric value (of any length; leading zeros do
// not count), other characters by their byte values; a text that ends first
// is the smaller.
std::strong_ordering compareNumerically(std::string_view a, std::string_view b);

}  // namespace Baselith
