#pragma once
// Shared text constants.

#include <string>

namespace Baselith {

struct StringConstants {
  // The empty string.
  static const std::string& empty();
  // "-": shown wherever a value is missing.
  static const std::string& placeholder();
};

}  // namespace Baselith
