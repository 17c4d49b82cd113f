#pragma once
// Pixels of controls drawn offscreen and the pointer events the tests send.

#include <gmock/gmock.h>

#include <QColor>
#include <QImage>
#include <functional>
#include <ostream>

#include "platform/ui/Appearance.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/FakeTextMeasurer.h"
#include "tests/support/ui/Printers.h"
#include "tests/support/ui/QtTestApp.h"

namespace control_testing {

// An expected pixel: components 0-255, straight (not premultiplied) alpha.
struct Px {
  int r, g, b, a = 255;
};
inline std::ostream& operator<<(std::ostream& os, const Px& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}
inline Px px(const QColor& c) { return {c.red(), c.green(), c.blue(), c.alpha()}; }
constexpr Px kClear{0, 0, 0, 0};
// Named colours of the light appearance unless said otherwise.
constexpr Px kAccent{0, 122, 255};
constexpr Px kAccentDark{10, 132, 255};
constexpr Px kLightGrey{170, 170, 170};
constexpr Px kDarkGrey{85, 85, 85};
constexpr Px kWhite{255, 255, 255};
constexpr Px kSystemGrey{142, 142, 147};

// Within the tolerance on every channel; the colour of a clear pixel does not count.
inline bool near(const Px& seen, const Px& expected, int tolerance = 3) {
  if (expected.a == 0 || seen.a == 0) return std::abs(seen.a - expected.a) <= tolerance;
  return std::abs(seen.r - expected.r) <= tolerance && std::abs(seen.g - expected.g) <= tolerance &&
         std::abs(seen.b - expected.b) <= tolerance && std::abs(seen.a - expected.a) <= tolerance;
}

MATCHER_P2(IsPixel, expected, tolerance, "") {
  *result_listener << "is " << arg;
  return near(arg, expected, tolerance);
}

// The view's picture at scale 1 (its top row first).
inline QImage picture(platform::View& view) { return view.renderToImage(1); }
inline Px pixel(const QImage& image, int x, int y) { return px(image.pixelColor(x, y)); }

// How many pixels of the rectangle are near the colour (any alpha above 0 counts for the hue).
inline int countNear(const QImage& image, const QRect& area, const Px& colour, int tolerance = 40) {
  int n = 0;
  QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      Px p = pixel(image, x, y);
      if (p.a > 0 && std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
          std::abs(p.b - colour.b) <= tolerance)
        ++n;
    }
  }
  return n;
}

inline QRect toQRect(const platform::Rect& r) {
  return QRect(int(r.minX()), int(r.minY()), int(std::ceil(r.width())), int(std::ceil(r.height())));
}

inline platform::MouseEvent at(double x, double y) {
  platform::MouseEvent e;
  e.location = {x, y};
  return e;
}

// The application, light appearance, virtual time.
class ControlTest : public testing::Test {
 protected:
  double now() { return time_.clock().monotonic(); }
  void advance(double seconds) { time_.advance(seconds); }

  QApplication& app_ = testing_support::qtApplication();
  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};
  testing_support::VirtualTimeEnvironment time_;
};

}  // namespace control_testing
