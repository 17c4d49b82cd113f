#include "Baselith/Foundation/Version.h"

namespace Baselith {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the digit run that starts at i.
size_t digitRunEnd(std::string_view s, size_t i) {
  while (i < s.size() && isDigit(s[i])) ++i;
  return i;
}

// Compares two digit runs by value without converting them, so runs longer
// than any integer type still order correctly.
std::strong_ordering compareDigitRuns(std::string_view a, std::string_view b) {
  auto stripZeros = [](std::string_view s) {
    size_t first = s.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : s.substr(first);
  };
  a = stripZeros(a);
  b = stripZeros(b);
  if (a.size() != b.size()) return a.size() <=> b.size();
  int c = a.compare(b);
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

}  // namespace

std::strong_ordering compareNumerically(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      size_t endA = digitRunEnd(a, i);
      size_t endB = digitRunEnd(b, j);
      auto order = compareDigitRuns(a.substr(i, endA - i), b.substr(j, endB - j));
      if (order != 0) return order;
      i = endA;
      j = endB;
      continue;
    }
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[j]);
    if (ca != cb) return ca <=> cb;
    ++i;
    ++j;
  }
  // Whatever is left over makes that text the greater one.
  return (a.size() - i) <=> (b.size() - j);
}

bool Version::lessThan(const Version& a, const Version& b) { return compareNumerically(a.string, b.string) < 0; }
bool Version::greaterThan(const Version& a, const Version& b) { return compareNumerically(a.string, b.string) > 0; }
bool Version::equals(const Version& a, const Version& b) { return compareNumerically(a.string, b.string) == 0; }

}  // namespace Baselith
