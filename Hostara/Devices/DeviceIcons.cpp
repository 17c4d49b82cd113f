/*
 * Chooses a picture for a kind of device and derives that kind from a model string. icon tries the
 * theme names for the kind in order of preference and falls back to the built-in picture, so
 * callers can pass the result of kindOfModel straight on, generic included.
 */
#include "Hostara/Devices/DeviceIcons.h"

#include "Hostara/Resources.h"
#include "platform/ui/IconTheme.h"

namespace Hostara {

namespace {

// Each name, then each name's symbolic variant: a theme's full-colour
// picture is preferred where it has one.
std::vector<std::string> withSymbolic(std::initializer_list<const char*> names) {
  std::vector<std::string> all(names.begin(), names.end());
  for (const char* name : names) all.push_back(std::string(name) + "-symbolic");
  return all;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::vector<std::string> DeviceIcons::themeNames(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::desktop:
      return withSymbolic({"computer"});
    case DeviceKind::laptop:
      return withSymbolic({"computer-laptop"});
    case DeviceKind::phone:
      // Expands to phone-apple-iphone, phone, phone-apple-iphone-symbolic, phone-symbolic, tried
      // in that order.
      return withSymbolic({"phone-apple-iphone", "phone"});
    case DeviceKind::tablet: {
      // Not "computer-apple-ipad": a theme without it would answer with its
      // "computer" (the lookup drops dash-separated words from the end).
      auto names = withSymbolic({"input-tablet", "tablet"});
      // Added after the expansion, so it ranks last and brings no full-colour twin with it.
      names.push_back("computer-apple-ipad-symbolic");
      return names;
    }
    case DeviceKind::watch:
      return withSymbolic({"watch"});
    case DeviceKind::audio:
      return withSymbolic({"multimedia-player-apple-ipod-touch", "multimedia-player"});
    case DeviceKind::generic:
      return {};
  }
  return {};
}

platform::ImageRef DeviceIcons::genericIcon() {
  static const platform::ImageRef builtIn = [] {
    auto svg = Hostara::bundle().data("icons/device-generic.svg");
    return platform::Image::fromSvg("device-generic", std::string(svg.value_or("")), false);
  }();
  return builtIn;
}

platform::ImageRef DeviceIcons::icon(DeviceKind kind) {
  const auto names = themeNames(kind);
  // The generic kind has no theme names and goes straight to the built-in picture.
  if (!names.empty()) {
    if (auto themed = platform::IconTheme::firstIcon(names)) return themed;
  }
  return genericIcon();
}

DeviceKind DeviceIcons::kindOfModel(std::string_view model) {
  if (model.find("iPhone") != std::string_view::npos) return DeviceKind::phone;
  if (model.find("iPod") != std::string_view::npos) return DeviceKind::audio;
  if (model.find("iPad") != std::string_view::npos) return DeviceKind::tablet;
  if (model.find("Watch") != std::string_view::npos) return DeviceKind::watch;
  // Must come before the desktop prefixes: "MacBookPro18,1" also starts with "Mac" and would
  // otherwise count as a desktop.
  if (startsWith(model, "MacBook")) return DeviceKind::laptop;
  // "iMac" needs its own prefix because the test is anchored at the start; "Macmini9,1" is caught
  // by "Mac".
  for (std::string_view desktop : {"iMac", "Mac", "Xserve"}) {
    if (startsWith(model, desktop)) return DeviceKind::desktop;
  }
  return DeviceKind::generic;
}

}  // namespace Hostara
