#include "Vistel/Look/Constants.h"

#include "platform/ui/Screen.h"

namespace Vistel {

double Constants::onePixel() {
  static const double value = 1.0 / platform::mainScreenScaleFactor().value_or(1.0);
  return value;
}

const std::string& Constants::emptyString() {
  static const std::string value;
  return value;
}

const std::string& Constants::dash() {
  static const std::string value = "-";
  return value;
}

}  // namespace Vistel
