#pragma once
// Former name of the text constants, kept so code written against it builds.

#include "Baselith/Foundation/String.h"

namespace Baselith {
using StringConstants = String;
}  // namespace Baselith
