#pragma once
// The icons of a folder laid out as an install (the build folder, or a
// prefix that cmake --install filled): what is wrong with the desktop
// entries of its share/applications/ and the icons they name in the hicolor
// theme of its share/icons/. Header-only; needs platform_qt and platform_ui.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/qt/DesktopEntry.h"
#include "platform/ui/ImageRendering.h"

namespace testing_support {

// One line per fault: no entry at all, an entry that cannot be read or has no
// Icon=, an Icon= that is a path rather than a theme name, an icon that is no
// readable SVG picture at share/icons/hicolor/scalable/apps/<Icon>.svg.
// Empty when every entry has its icon beside it.
inline std::vector<std::string> entriesWithoutTheirIcon(const std::filesystem::path& prefix) {
  namespace fs = std::filesystem;
  std::vector<std::string> faults;
  const fs::path applications = prefix / "share" / "applications";
  const fs::path icons = prefix / "share" / "icons" / "hicolor" / "scalable" / "apps";
  int entries = 0;
  std::error_code error;
  for (const auto& file : fs::directory_iterator(applications, error)) {
    if (file.path().extension() != ".desktop") continue;
    ++entries;
    const std::string name = file.path().filename().string();
    auto entry = platform::DesktopEntry::load(file.path());
    auto icon = entry ? entry->value("Icon") : std::nullopt;
    if (!icon || icon->empty()) {
      faults.push_back(name + ": no Icon=");
    } else if (icon->find('/') != std::string::npos) {
      faults.push_back(name + ": Icon=" + *icon + " is not a name in the icon theme");
    } else if (!platform::loadImageFile((icons / (*icon + ".svg")).string())) {
      faults.push_back(name + ": no SVG picture " + (icons / (*icon + ".svg")).string());
    }
  }
  if (entries == 0) faults.push_back("no desktop entries in " + applications.string());
  return faults;
}

}  // namespace testing_support
