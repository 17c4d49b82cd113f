#pragma once
// Icons of the desktop's icon theme (the freedesktop icon-theme lookup
// through QIcon::fromTheme) and icon files, as images of iconPoints points
// at two pixels a point.
//
// Every lookup first sets Qt's search paths from the environment, since a
// program without a desktop platform theme (the offscreen platform, a bare
// X server) gets none: themes in $XDG_DATA_HOME/icons, ~/.icons and each
// $XDG_DATA_DIRS/icons, unthemed icons in each $XDG_DATA_DIRS/pixmaps, and
// "hicolor" as the fallback theme (and as the theme where the platform
// names none). Lookups take one lock, so they may come from any thread;
// a theme lookup needs the program's QGuiApplication (without one it finds
// nothing, logged once).

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Image.h"

namespace platform {

class IconTheme {
 public:
  static constexpr double iconPoints = 32;

  // An Icon value of a desktop entry: an absolute path is loaded directly
  // (any image format Qt reads; only a regular file of at most
  // kMaximumImageFileBytes, read without waiting on a pipe or device at the
  // path); any other name is looked up in the theme,
  // a final ".png", ".svg" or ".xpm" left out. Null when nothing is found.
  static ImageRef icon(const std::string& nameOrPath);
  // The first of the names that the theme has; null when it has none.
  static ImageRef firstIcon(const std::vector<std::string>& names);

  // Gives every window of the program its icon (what the window manager
  // shows in the frame, the task list and the window switcher: the windows'
  // _NET_WM_ICON on X11): the theme's icon of that name when the theme has
  // one, so that a theme may draw it its own way, else the picture given
  // (the copy built into the program, for a program run from its build
  // folder or installed where the desktop does not look); either drawn at
  // the usual sizes from 16 to 128 pixels. Needs the program's
  // QGuiApplication; false when neither gives a picture.
  static bool setApplicationIcon(const std::string& name, const Image& fallback);
  // The name the last successful setApplicationIcon gave, empty before.
  static std::string applicationIconName();

  // The folders searched for themes, in order.
  static std::vector<std::filesystem::path> searchPaths();
  // Changes whenever the search paths or the theme change; cached icons
  // made under another value are stale.
  static std::string configuration();
};

}  // namespace platform
