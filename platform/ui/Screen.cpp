/*
 * Reports the primary screen's measures and moves window frames onto a screen. The queries give no
 * value without a GUI application or a screen. frameOnScreen gathers the available areas and
 * leaves the arithmetic to frameOnScreens, which needs no Qt objects.
 */
#include "platform/ui/Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace platform {
namespace {
QScreen* primary() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return QGuiApplication::primaryScreen();
}
}  // namespace

std::optional<double> mainScreenScaleFactor() {
  QScreen* s = primary();
  if (!s) return std::nullopt;
  return s->devicePixelRatio();
}

std::optional<Rect> mainScreenFrame() {
  QScreen* s = primary();
  if (!s) return std::nullopt;
  QRect g = s->geometry();
  return Rect::make(g.x(), g.y(), g.width(), g.height());
}

std::optional<Rect> mainScreenAvailableFrame() {
  QScreen* s = primary();
  if (!s) return std::nullopt;
  QRect g = s->availableGeometry();
  return Rect::make(g.x(), g.y(), g.width(), g.height());
}

std::optional<double> mainScreenPhysicalWidthMillimetres() {
  QScreen* s = primary();
  if (!s) return std::nullopt;
  return s->physicalSize().width();
}

Rect frameOnScreens(const Rect& frame, const std::vector<Rect>& areas, bool mayShrink) {
  // With no areas known, as without a GUI application, the frame comes back unchanged.
  if (areas.empty()) return frame;
  auto finite = [](double v, double fallback) { return std::isfinite(v) ? v : fallback; };
  // Computed in floating point: a saved frame may lie far outside what
  // integer rectangles can hold.
  const Rect* best = &areas.front();
  // Only a strictly larger overlap replaces the choice, so a tie keeps the earlier area and a
  // frame that shows nowhere goes to the first.
  double bestShown = 0;
  for (const Rect& a : areas) {
    const double x = finite(frame.minX(), a.minX()), y = finite(frame.minY(), a.minY());
    const double shownWidth = std::min(x + frame.width(), a.maxX()) - std::max(x, a.minX());
    const double shownHeight = std::min(y + frame.height(), a.maxY()) - std::max(y, a.minY());
    if (shownWidth > 0 && shownHeight > 0 && shownWidth * shownHeight > bestShown) {
      best = &a;
      bestShown = shownWidth * shownHeight;
    }
  }
  const Rect& area = *best;
  // A size that is not finite becomes the area's full size, and a negative one becomes zero.
  double width = std::max(0.0, finite(frame.width(), area.width()));
  double height = std::max(0.0, finite(frame.height(), area.height()));
  if (mayShrink) {
    width = std::min(width, area.width());
    height = std::min(height, area.height());
  }
  // Into the area; a frame larger than it keeps its top-left corner on it.
  auto fit = [](double wanted, double first, double extent, double size) {
    // In an area from 0 to 1000, a size of 300 wanted at 900 moves to 700. A size of 1200 would
    // put the upper limit at -200, below the lower one, which std::clamp does not allow; the max
    // raises it to 0.
    return std::clamp(wanted, first, std::max(first, first + extent - size));
  };
  return Rect::make(fit(finite(frame.minX(), area.minX()), area.minX(), area.width(), width),
                    fit(finite(frame.minY(), area.minY()), area.minY(), area.height(), height), width, height);
}

Rect frameOnScreen(const Rect& frame, bool mayShrink) {
  std::vector<Rect> areas;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QScreen* first = QGuiApplication::primaryScreen();
    auto add = [&areas](QScreen* s) {
      const QRect a = s->availableGeometry();
      areas.push_back(Rect::make(a.x(), a.y(), a.width(), a.height()));
    };
    // The primary screen must go in first, because frameOnScreens falls back to the first area.
    if (first) add(first);
    for (QScreen* s : QGuiApplication::screens()) {
      if (s != first) add(s);
    }
  }
  return frameOnScreens(frame, areas, mayShrink);
}

}  // namespace platform
