#include "Vistel/Look/Constants.h"

#include "Baselith/Foundation/String.h"
#include "platform/ui/Screen.h"

namespace Vistel {

double Constants::onePixel() {
  static const double value = 1.0 / platform::mainScreenScaleFactor().value_or(1.0);
  return value;
}

// The same texts as the foundation's shared constants.
const std::string& Constants::emptyString() { return Baselith::String::empty(); }

const std::string& Constants::dash() { return Baselith::String::placeholder(); }

}  // namespace Vistel
