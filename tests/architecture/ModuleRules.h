#pragma once
// The layer rules of the code, read from the include lines of the sources:
// - modules: platform -> Baselith -> Sondex, Hostara, Vistel -> Bluvia ->
//   Auxilo -> Ostravo_Pro, launcher, helper; a module includes only modules of the
//   layers before its own (never one of its own layer, never one after);
// - the fetch program (fetch/) uses platform/core only and no Qt;
// - inside platform: core uses nothing else of platform; kernel uses core;
//   qt uses core and kernel; ui and bluetooth use core, kernel and qt;
//   hotkeys uses core and kernel; core and kernel include no Qt header;
// - inside Ostravo_Pro: main over App over Windows over MenuBar over Core
//   over Database; a folder includes only its own and those below it;
// - no system header of Linux or POSIX outside platform/ and the programs'
//   main (Ostravo_Pro/main/, launcher/main.cpp, helper/main.cpp, fetch/main.cpp);
// - no Qt Gui or Widgets header, and nothing of platform/ui, in Baselith or
//   Sondex.
// - every log category is "<module>/<area>" (platform/core/Log.h).
// A module folder that does not exist (yet) is known already.

#include <functional>
#include <string>
#include <vector>

namespace architecture {

struct Include {
  std::string target;  // as written between the quotes or angle brackets
  bool angled = false;
  int line = 0;
};

// The include lines of a source text.
std::vector<Include> includesOf(const std::string& text);

// Tells whether a Qt header (as included: "QWidget", "QtGui/QImage") belongs
// to Qt Gui or Qt Widgets.
using QtGuiTest = std::function<bool(const std::string& header)>;

// The log categories the text names (literal first arguments of the log
// calls and constants named ...Category), with their lines.
std::vector<Include> logCategoriesOf(const std::string& text);
// True for "<module>/<area>".
bool isLogCategory(const std::string& category);

// Every broken rule of one file (its path relative to the repository root),
// one line each: "path:line: what".
std::vector<std::string> violations(const std::string& path, const std::string& text, const QtGuiTest& isQtGui);

}  // namespace architecture
