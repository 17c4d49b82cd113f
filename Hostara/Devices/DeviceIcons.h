#pragma once
// Pictures of devices from the desktop's icon theme, by the kind of device:
// a desktop computer ("computer"), a laptop ("computer-laptop"), a phone
// ("phone"), a tablet ("input-tablet"), a watch ("watch") and a music player
// ("multimedia-player"), each also under the maker-specific names that
// themes carry for Apple's devices and as the theme's symbolic variant. A
// kind the theme has no picture for, or no theme at all, gets the built-in
// picture of a generic device, so an icon is always there.
//
// Lookups use the icon theme (platform::IconTheme): main thread or any
// thread with the program's QGuiApplication.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Image.h"

namespace Hostara {

enum class DeviceKind { desktop, laptop, phone, tablet, watch, audio, generic };

struct DeviceIcons {
  // The theme names tried for the kind, in order (empty for generic).
  static std::vector<std::string> themeNames(DeviceKind kind);
  // The first of them the theme has, else the generic device; never null.
  static platform::ImageRef icon(DeviceKind kind);
  // The built-in picture of a generic device.
  static platform::ImageRef genericIcon();
  // The kind a model identifier names: "MacBook..." a laptop, "iMac...",
  // "Macmini...", "MacPro...", "Mac..." and "Xserve..." a desktop, a text
  // with "iPhone", "iPad", "Watch" or "iPod" the mobile kinds; anything else
  // is generic.
  static DeviceKind kindOfModel(std::string_view model);
};

}  // namespace Hostara
