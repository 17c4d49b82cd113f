#include "platform/ui/Screen.h"

#include <QGuiApplication>
#include <QScreen>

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

}  // namespace platform
