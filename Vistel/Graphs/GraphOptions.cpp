/*
 * Gives grid lines two device pixels: a scale factor of 2 makes 1.0.
 */
#include "Vistel/Graphs/GraphOptions.h"

#include "Vistel/Look/DrawingHelpers.h"

namespace Vistel {

double GridOptions::defaultGridLineWidth() { return 2.0 / mainScaleFactor(); }

}  // namespace Vistel
