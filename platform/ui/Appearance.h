#pragma once
// Light and dark appearance by name. A name counts as dark when it contains
// "dark" in any letter case. Views inherit the appearance of their superview,
// top-level views that of the application, which follows the desktop (see
// DesktopAppearance.h). While something draws, the appearance it draws in is
// the current drawing appearance of that thread.

#include <functional>
#include <string>

namespace platform {

namespace AppearanceName {
inline constexpr const char* light = "Light";
inline constexpr const char* dark = "Dark";
inline constexpr const char* vibrantLight = "VibrantLight";
inline constexpr const char* vibrantDark = "VibrantDark";
inline constexpr const char* highContrastLight = "HighContrastLight";
inline constexpr const char* highContrastDark = "HighContrastDark";
}  // namespace AppearanceName

// True when the lower-cased name contains "dark".
bool isDarkAppearanceName(const std::string& name);

// The application's appearance: the desktop's unless one was set.
std::string applicationAppearance();
// Sets the appearance the desktop reports (called by DesktopAppearance).
void setDesktopAppearance(const std::string& name);
// Fixes the application's appearance; "" follows the desktop again.
void setApplicationAppearance(const std::string& name);

// Called whenever the application's appearance changes. Returns an id for
// removeApplicationAppearanceObserver. Main thread only.
int addApplicationAppearanceObserver(std::function<void()> fn);
void removeApplicationAppearanceObserver(int id);

// The appearance drawing currently takes place in on this thread: the one
// installed by the innermost ScopedDrawingAppearance, else the application's.
std::string currentDrawingAppearance();

class ScopedDrawingAppearance {
 public:
  explicit ScopedDrawingAppearance(std::string name);
  ~ScopedDrawingAppearance();
  ScopedDrawingAppearance(const ScopedDrawingAppearance&) = delete;
  ScopedDrawingAppearance& operator=(const ScopedDrawingAppearance&) = delete;

 private:
  std::string previous_;
  bool hadPrevious_;
};

}  // namespace platform
