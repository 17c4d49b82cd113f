/*
 * Forwards to the system colour lookup and to a gradient accessor, returning that gradient's own
 * colour list by reference.
 */
#include "Vistel/Look/SharedValues.h"

#include "Vistel/Look/Constants.h"

namespace Vistel {

platform::Color systemColor(const std::string& name) { return platform::Color::system(name); }

const std::vector<platform::Color>& onceRetain(const ColorGradient& (*entry)()) { return entry().mColors; }

}  // namespace Vistel
