/*
 * Checks the text of one source file against fixed layer tables and hands back each broken rule as
 * a line of text. violations takes the module from the first folder of the path, scans the log
 * categories, then sorts the include lines into angled ones (system, Qt) and quoted ones (modules,
 * platform parts, application folders). It opens no file itself: the caller passes in the text and
 * the test for Qt Gui headers, so real sources and made-up examples take the same path. The tables
 * are constant, and no findings are kept between calls.
 */
#include "tests/architecture/ModuleRules.h"

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace architecture {
namespace {

// The layers of the modules, earliest first. The fetch program (fetch/)
// stands just above platform: it uses platform/core's message format only.
const std::map<std::string, int> kModuleLayer = {
    {"platform", 0}, {"Baselith", 1}, {"fetch", 1},       {"Sondex", 2},   {"Hostara", 2}, {"Vistel", 2},
    {"Bluvia", 3},   {"Auxilo", 4},   {"Ostravo_Pro", 5}, {"launcher", 5}, {"helper", 5},
};

// What each part of platform may include of the others.
const std::map<std::string, std::set<std::string>> kPlatformUses = {
    {"core", {}},
    {"kernel", {"core"}},
    {"qt", {"core", "kernel"}},
    {"ui", {"core", "kernel", "qt"}},
    {"bluetooth", {"core", "kernel", "qt"}},
    {"hotkeys", {"core", "kernel"}},
};

// The folders of the application, lowest first.
const std::map<std::string, int> kAppLayer = {
    {"Database", 0}, {"Core", 1}, {"MenuBar", 2}, {"Windows", 3}, {"App", 4}, {"main", 5},
};

// Libraries (not the system) whose headers the modules may include with
// angle brackets, besides the C++ library and Qt (names without extension).
const std::vector<std::string> kLibraryPrefixes = {
    "fmt/", "unicode/", "nlohmann/", "plist/", "curl/", "openssl/", "GeographicLib/", "gtest/", "gmock/", "benchmark/",
};
// Compared as whole names, unlike the prefixes above: <zlib.h> passes, but <sys/zlib.h> would
// count as a system header.
const std::set<std::string> kLibraryHeaders = {"sqlite3.h", "zlib.h", "magic.h"};

// "Sondex/X.cpp" gives {"Sondex", "X.cpp"}, an empty path gives no parts, and a leading slash
// gives an empty first part.
std::vector<std::string> split(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  for (std::string part; std::getline(in, part, '/');) parts.push_back(part);
  return parts;
}

bool isQtHeader(const std::string& header) {
  return header.size() > 1 && header[0] == 'Q' && header.find('.') == std::string::npos;
}

// An angled include that is neither the C++ library, nor Qt, nor one of the
// libraries above: a header of the operating system.
bool isSystemHeader(const std::string& header) {
  // The dot decides, so <cstring> passes here while <string.h> goes on and ends up as a system
  // header.
  if (header.find('.') == std::string::npos) return false;  // the C++ library, Qt
  if (kLibraryHeaders.count(header)) return false;
  for (const auto& prefix : kLibraryPrefixes) {
    if (header.rfind(prefix, 0) == 0) return false;
  }
  return true;
}

// Everything below Ostravo_Pro/main counts, but for the other programs just the one file does:
// launcher/main.cpp is a program main, launcher/Delegate/main.cpp is not.
bool isProgramMain(const std::vector<std::string>& parts) {
  return (parts.size() >= 2 && parts[0] == "Ostravo_Pro" && parts[1] == "main") ||
         (parts.size() == 2 && (parts[0] == "launcher" || parts[0] == "helper" || parts[0] == "fetch") &&
          parts[1] == "main.cpp");
}

}  // namespace

std::vector<Include> includesOf(const std::string& text) {
  // Group 1 keeps the opening sign, which later tells angled from quoted, and group 2 the target.
  // The anchor leaves out includes behind "//".
  static const std::regex line(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> out;
  std::stringstream in(text);
  int number = 0;
  for (std::string row; std::getline(in, row);) {
    ++number;
    std::smatch m;
    if (std::regex_search(row, m, line)) out.push_back({m[2].str(), m[1].str() == "<", number});
  }
  return out;
}

std::vector<Include> logCategoriesOf(const std::string& text) {
  // The delimiter "re" is needed because the pattern itself contains a bracket followed by a
  // quote, which would end a plain raw string. The word boundary accepts platform::logInfo( but
  // not catalogInfo(.
  static const std::regex call(R"re(\b(?:log(?:Info|Warning|Error|Debug)|fatal)\(\s*"([^"]*)")re");
  static const std::regex constant(R"re([Cc]ategory\s*=\s*"([^"]*)")re");
  std::vector<Include> out;
  std::stringstream in(text);
  int number = 0;
  for (std::string row; std::getline(in, row);) {
    ++number;
    for (const std::regex* pattern : {&call, &constant}) {
      // One row can name several categories, so every match is taken; those of calls come before
      // those of constants, whatever their order in the row.
      for (std::sregex_iterator it(row.begin(), row.end(), *pattern), end; it != end; ++it) {
        out.push_back({(*it)[1].str(), false, number});
      }
    }
  }
  return out;
}

bool isLogCategory(const std::string& category) {
  static const std::regex scheme(
      R"(^(platform|Baselith|Sondex|Hostara|Vistel|Bluvia|Auxilo|Ostravo|launcher|helper)/[a-z][a-z-]*$)");
  // The whole string must match: "Sondex/ping" passes, "ping" lacks the module and
  // "Ostravo/Controller" fails on its capital. The application's prefix is Ostravo, not its folder
  // name.
  return std::regex_match(category, scheme);
}

std::vector<std::string> violations(const std::string& path, const std::string& text, const QtGuiTest& isQtGui) {
  std::vector<std::string> found;
  const auto parts = split(path);
  // A path outside the known modules, such as one in tests/, yields no findings at all.
  if (parts.empty() || !kModuleLayer.count(parts[0])) return found;
  const std::string& module = parts[0];
  const int layer = kModuleLayer.at(module);
  auto report = [&](const Include& include, const std::string& what) {
    found.push_back(path + ":" + std::to_string(include.line) + ": " + what + " (" + include.target + ")");
  };
  for (const Include& category : logCategoriesOf(text)) {
    if (!isLogCategory(category.target)) report(category, "a log category outside the scheme <module>/<area>");
  }

  for (const Include& include : includesOf(text)) {
    if (include.angled) {
      if (isSystemHeader(include.target) && module != "platform" && !isProgramMain(parts)) {
        report(include, "a system header outside platform/");
      }
      if (isQtHeader(include.target)) {
        if (module == "fetch") report(include, "Qt in fetch");
        if (module == "platform" && parts.size() > 1 && (parts[1] == "core" || parts[1] == "kernel")) {
          report(include, "Qt in platform/" + parts[1]);
        }
        // The module is asked first, so the caller's test, which may look at the disk, runs for
        // these two modules only.
        if ((module == "Baselith" || module == "Sondex") && isQtGui(include.target)) {
          report(include, "Qt Gui or Widgets in " + module);
        }
      }
      continue;
    }
    const auto target = split(include.target);
    if (target.size() < 2) continue;  // a file of the same folder (moc output)
    if (!kModuleLayer.count(target[0])) {
      report(include, "an include of something that is no module");
      continue;
    }
    const std::string& used = target[0];
    if (used != module) {
      // Equal layers are refused too: Sondex (2) may use Baselith (1) but not Hostara (2).
      if (kModuleLayer.at(used) >= layer) report(include, module + " may not use " + used);
      // The layer test alone would let this through, since all of platform is layer 0 and fetch is
      // layer 1.
      if (used == "platform" && module == "fetch" && target[1] != "core") {
        report(include, "fetch may use platform/core only");
      }
      if (used == "platform" && (module == "Baselith" || module == "Sondex") && target[1] == "ui") {
        report(include, "Qt Gui or Widgets in " + module);
      }
      continue;
    }
    // The table is not followed from row to row: ui may use core because its own row says so, not
    // because qt may. A part without a row may use nothing but itself.
    if (module == "platform" && parts.size() > 1 && target[1] != parts[1]) {
      auto uses = kPlatformUses.find(parts[1]);
      if (uses == kPlatformUses.end() || !uses->second.count(target[1])) {
        report(include, "platform/" + parts[1] + " may not use platform/" + target[1]);
      }
    }
    // Files directly in Ostravo_Pro/ are not held to the folder order, nor are folders missing
    // from kAppLayer. Database (0) including Core (1) is reported; the same folder compares equal
    // and passes.
    if (module == "Ostravo_Pro" && parts.size() > 2 && kAppLayer.count(parts[1]) && kAppLayer.count(target[1]) &&
        kAppLayer.at(target[1]) > kAppLayer.at(parts[1])) {
      report(include, "Ostravo_Pro/" + parts[1] + " may not use Ostravo_Pro/" + target[1]);
    }
  }
  return found;
}

}  // namespace architecture
