#pragma once
// The desktop's light or dark preference: the desktop portal's
// "color-scheme" setting where a portal answers on the session bus,
// otherwise the lightness of the application palette's window colour.

#include <string>

namespace platform {

// The appearance the desktop asks for now (AppearanceName::dark or ::light).
std::string detectDesktopAppearance();
// Sets the desktop appearance once and keeps it up to date on palette and
// portal changes. Needs a QGuiApplication; safe to call more than once.
void followDesktopAppearance();

}  // namespace platform
