/*
 * Resolves which appearance name applies to the application and to each thread's drawing. The
 * effective name is computed on demand from two stored names: the fixed one while it is non-empty,
 * else the desktop's. Both setters read that result before and after their change, and observers
 * run only if it differs. Drawing scopes override it per thread and restore what they replaced.
 */
#include "platform/ui/Appearance.h"

#include "platform/ui/ObserverList.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <vector>

namespace platform {
namespace {

struct State {
  std::string desktop = AppearanceName::light;
  std::string fixed;
  ObserverList<> observers;
};

State& state() {
  static State s;
  return s;
}

thread_local std::optional<std::string> tDrawing;

// With the name fixed to "Dark", a desktop switch from "Light" to "Dark" gives "Dark" before and
// after, so no observer runs.
void notifyIfChanged(const std::string& before) {
  if (applicationAppearance() == before) return;
  state().observers.notify();
}

}  // namespace

bool isDarkAppearanceName(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("dark") != std::string::npos;
}

std::string applicationAppearance() { return state().fixed.empty() ? state().desktop : state().fixed; }

void setDesktopAppearance(const std::string& name) {
  std::string before = applicationAppearance();
  state().desktop = name.empty() ? AppearanceName::light : name;
  notifyIfChanged(before);
}

void setApplicationAppearance(const std::string& name) {
  std::string before = applicationAppearance();
  state().fixed = name;
  notifyIfChanged(before);
}

int addApplicationAppearanceObserver(std::function<void()> fn) { return state().observers.add(std::move(fn)); }

void removeApplicationAppearanceObserver(int id) { state().observers.remove(id); }

std::string currentDrawingAppearance() { return tDrawing ? *tDrawing : applicationAppearance(); }

ScopedDrawingAppearance::ScopedDrawingAppearance(std::string name) : hadPrevious_(tDrawing.has_value()) {
  // Saved before the next line overwrites it, so nested scopes unwind in order.
  if (hadPrevious_) previous_ = *tDrawing;
  tDrawing = std::move(name);
}

ScopedDrawingAppearance::~ScopedDrawingAppearance() {
  if (hadPrevious_) {
    tDrawing = previous_;
  } else {
    tDrawing.reset();
  }
}

}  // namespace platform
