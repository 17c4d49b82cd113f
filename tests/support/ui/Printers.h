/*
 * Prints geometry and colours as short readable text in test failures; GoogleTest finds these
 * overloads by argument-dependent lookup, so they belong in the namespace of the types they print.
 */
#pragma once
// Readable test output for the drawing values.

#include <ostream>

#include "platform/core/Color.h"
#include "platform/ui/Geometry.h"

namespace platform {

inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Size& s, std::ostream* os) { *os << "(" << s.width << " x " << s.height << ")"; }
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << " x " << r.size.height << ")";
}
inline void PrintTo(const Color& c, std::ostream* os) {
  // The system name comes before the channels, so two colours with equal channels can still be
  // told apart.
  if (c.isSystem()) *os << c.systemName << (c.replacesAlpha ? " (alpha replaced) " : " ");
  *os << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}

}  // namespace platform
