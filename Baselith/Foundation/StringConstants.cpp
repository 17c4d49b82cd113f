/*
 * Returns two text constants, each a function-local static built on its first call.
 */
#include "Baselith/Foundation/StringConstants.h"

namespace Baselith {

const std::string& StringConstants::empty() {
  static const std::string value;
  return value;
}

const std::string& StringConstants::placeholder() {
  static const std::string value = "-";
  return value;
}

}  // namespace Baselith
