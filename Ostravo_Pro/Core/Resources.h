#pragma once
// The application's compiled-in resources, Ostravo::bundle(): its localized
// strings and its icon. The program installs it as the main bundle at start
// (platform::setMainBundle), so main-bundle lookups find these texts.

#include "platform/core/Resources.h"

OSTRAVO_MODULE_BUNDLE(Ostravo);

namespace Ostravo {

// The application's icon: its name in the desktop's icon theme (the Icon= of
// the programs' desktop entries; installed as
// share/icons/hicolor/scalable/apps/<name>.svg), and the same SVG picture in
// the bundle, for the windows where the theme does not have it.
inline constexpr const char* kApplicationIconName = "com.kelvane.Ostravo";
inline constexpr const char* kApplicationIconResource = "icons/com.kelvane.Ostravo.svg";

}  // namespace Ostravo
