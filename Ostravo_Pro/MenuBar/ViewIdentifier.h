#pragma once
// The seven widget kinds of the status item's row, as they stand in the
// layout string, and the string's entry separator.

#include <array>
#include <string_view>

namespace Ostravo {

struct ViewIdentifier {
  static constexpr std::string_view singleLine = "0";
  static constexpr std::string_view doubleLine = "1";
  static constexpr std::string_view history = "2";
  static constexpr std::string_view vertical = "3";
  static constexpr std::string_view separator = "4";
  static constexpr std::string_view margin = "5";
  static constexpr std::string_view flag = "6";

  static constexpr std::array<std::string_view, 7> all = {singleLine, doubleLine, history, vertical,
                                                          separator,  margin,     flag};
  // One of the seven, compared exactly (no blanks, no other spelling).
  static bool isKnown(std::string_view kind) {
    for (auto k : all) {
      if (k == kind) return true;
    }
    return false;
  }
};

struct MenuBarUtils {
  // Between the widget entries of the layout string; fields are separated by ",".
  static constexpr std::string_view separator = ";";
  static constexpr std::string_view fieldSeparator = ",";
};

}  // namespace Ostravo
