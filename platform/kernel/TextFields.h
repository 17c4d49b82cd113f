#pragma once
// Small helpers for the kernel's text files: blank-separated fields, decimal
// numbers, lines.

#include <charconv>
#include <string_view>

namespace platform::kernel {

// The next field separated by blanks or tabs; rest moves past it. Empty at the end.
inline std::string_view nextField(std::string_view& rest) {
  size_t start = rest.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  size_t end = rest.find_first_of(" \t", start);
  std::string_view field = rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  return field;
}

// A whole field as a decimal (or, with base 16, hexadecimal) number; false
// when the field is empty, has other characters or does not fit.
template <typename T>
bool parseUnsigned(std::string_view field, T& out, int base = 10) {
  if (field.empty()) return false;
  T value{};
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, base);
  if (error != std::errc() || end != field.data() + field.size()) return false;
  out = value;
  return true;
}

template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    fn(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace platform::kernel
