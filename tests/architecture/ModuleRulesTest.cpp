// The layer rules hold for every source of the modules, and the checker
// itself catches each kind of fault (a table of small examples).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/architecture/ModuleRules.h"

namespace fs = std::filesystem;
using architecture::violations;

namespace {

// Qt Gui or Widgets: a header Qt installs in those modules' folders.
bool isQtGui(const std::string& header) {
  // Drops the module folder, since the name is looked up inside each module's own folder below:
  // "QtWidgets/QWidget" becomes "QWidget", and "QImage" stays as it is.
  std::string name = header.substr(header.find('/') == std::string::npos ? 0 : header.find('/') + 1);
  for (const char* folder : {QT_GUI_INCLUDE_DIR, QT_WIDGETS_INCLUDE_DIR}) {
    // The answer comes from the Qt installed on the build machine, so no list of class names has
    // to be kept. QDBusConnection lies in neither folder and therefore counts as allowed.
    if (fs::exists(fs::path(folder) / name)) return true;
  }
  return false;
}

// An empty file needs no special case: inserting its buffer sets the fail bit of the output
// stream, but str() still returns an empty string.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Findings of all files are gathered before anything is asserted, so one failing run lists every
// broken rule instead of stopping at the first file.
TEST(ModuleRules, EverySourceOfTheModulesKeepsTheLayers) {
  const fs::path root = OSTRAVO_SOURCE_DIR;
  std::vector<std::string> found;
  int files = 0;
  // These names repeat the keys of kModuleLayer, and a new module has to go into both: left out
  // here its folder is not walked, left out there violations returns nothing for its files.
  for (const char* module : {"platform", "Baselith", "Sondex", "Hostara", "Vistel", "Bluvia", "Auxilo", "Ostravo_Pro",
                             "launcher", "helper", "fetch"}) {
    // The directory iterator would throw on a folder that is not there, and the rules name modules
    // before they exist.
    if (!fs::is_directory(root / module)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / module)) {
      const auto extension = entry.path().extension();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp" && extension != ".in")) continue;
      ++files;
      // The path must be relative and use forward slashes, because violations reads the module
      // from the part before the first one. An absolute path would start with an empty part, match
      // no module and pass unnoticed.
      auto broken = violations(fs::relative(entry.path(), root).generic_string(), readFile(entry.path()), isQtGui);
      found.insert(found.end(), broken.begin(), broken.end());
    }
  }
  // Guards the check below, which would also hold if nothing had been read, for example with a
  // wrong root. At least 301 files must have been checked.
  EXPECT_GT(files, 300);
  EXPECT_THAT(found, testing::IsEmpty());
}

// The paths in the table need not exist: violations sees them as plain strings, and the text is
// put together in the loop. Where a rule has a limit, rows stand on both sides of it, such as
// fetch/Transfer.cpp and fetch/main.cpp with a system header.
TEST(ModuleRules, TheCheckerCatchesEveryKindOfFault) {
  // The member include holds a whole source line, which in the log category rows is a constant or
  // a call. The flag broken says whether anything is reported, not which rule reports it.
  struct Case {
    const char* path;
    const char* include;
    bool broken;
  } cases[] = {
      // Modules use the layers before their own only.
      {"Sondex/Network/X.cpp", "#include \"Baselith/DataProvider/DataStore.h\"", false},
      {"Baselith/Foundation/X.cpp", "#include \"Sondex/Network/NetworkController.h\"", true},
      {"Sondex/X.cpp", "#include \"Hostara/Apps/Apps.h\"", true},  // the same layer
      {"Vistel/X.cpp", "#include \"Ostravo_Pro/Core/Settings.h\"", true},
      {"Bluvia/X.cpp", "#include \"Hostara/Apps/Apps.h\"", false},  // a module yet to come
      {"Auxilo/X.cpp", "#include \"Bluvia/Model/BatteryDevice.h\"", false},
      {"Bluvia/X.cpp", "#include \"Auxilo/Agent/SentrelAgent.h\"", true},
      {"launcher/Delegate/X.cpp", "#include \"Ostravo_Pro/Core/Settings.h\"", true},
      {"helper/Core/X.cpp", "#include \"Auxilo/Shared/Records.h\"", false},
      {"helper/Core/X.cpp", "#include \"Ostravo_Pro/Core/Settings.h\"", true},
      {"helper/Core/X.cpp", "#include <sys/signalfd.h>", true},
      {"platform/core/X.cpp", "#include \"Baselith/Foundation/String.h\"", true},
      {"Sondex/X.cpp", "#include \"tests/support/TempFolder.h\"", true},
      // The fetch program: platform/core only, no Qt.
      {"fetch/Transfer.cpp", "#include \"platform/core/FetchWire.h\"", false},
      {"fetch/Transfer.cpp", "#include \"platform/kernel/FileReader.h\"", true},
      {"fetch/Transfer.cpp", "#include \"Baselith/Foundation/String.h\"", true},
      {"fetch/Transfer.cpp", "#include <QString>", true},
      {"fetch/Transfer.cpp", "#include <curl/curl.h>", false},
      {"fetch/Transfer.cpp", "#include <unistd.h>", true},
      {"fetch/main.cpp", "#include <sys/prctl.h>", false},
      // Inside platform.
      {"platform/kernel/X.cpp", "#include \"platform/core/Log.h\"", false},
      {"platform/core/X.cpp", "#include \"platform/kernel/FileReader.h\"", true},
      {"platform/qt/X.cpp", "#include \"platform/ui/View.h\"", true},
      {"platform/ui/X.cpp", "#include \"platform/qt/QtRunLoop.h\"", false},
      {"platform/hotkeys/X.cpp", "#include \"platform/kernel/io/DescriptorWatch.h\"", false},
      {"platform/hotkeys/X.cpp", "#include \"platform/ui/View.h\"", true},
      {"platform/kernel/X.cpp", "#include <QString>", true},
      {"platform/qt/X.cpp", "#include <QString>", false},
      // Inside the application.
      {"Ostravo_Pro/Core/X.cpp", "#include \"Ostravo_Pro/Database/Database.h\"", false},
      {"Ostravo_Pro/Database/X.cpp", "#include \"Ostravo_Pro/Core/Settings.h\"", true},
      {"Ostravo_Pro/Core/X.cpp", "#include \"Ostravo_Pro/MenuBar/Widget.h\"", true},
      {"Ostravo_Pro/Windows/X.cpp", "#include \"Ostravo_Pro/MenuBar/TextWidgets.h\"", false},
      {"Ostravo_Pro/MenuBar/X.cpp", "#include \"Ostravo_Pro/Windows/WindowInterfaces.h\"", true},
      {"Ostravo_Pro/Windows/X.cpp", "#include \"Ostravo_Pro/App/AppDelegate.h\"", true},
      {"Ostravo_Pro/main/main.cpp", "#include \"Ostravo_Pro/App/AppDelegate.h\"", false},
      // System headers.
      {"Sondex/Ping/X.cpp", "#include <sys/socket.h>", true},
      {"Baselith/X.cpp", "  #  include <unistd.h>", true},
      {"Hostara/X.cpp", "#include <signal.h>", true},
      {"Ostravo_Pro/Core/X.cpp", "#include <linux/netlink.h>", true},
      {"platform/kernel/X.cpp", "#include <sys/socket.h>", false},
      {"Ostravo_Pro/main/main.cpp", "#include <unistd.h>", false},
      {"launcher/main.cpp", "#include <unistd.h>", false},
      {"Baselith/X.cpp", "#include <fmt/format.h>", false},
      {"Baselith/X.cpp", "#include <sqlite3.h>", false},
      {"Baselith/X.cpp", "#include <optional>", false},
      // Qt Gui and Widgets stay out of Baselith and Sondex.
      {"Baselith/X.cpp", "#include <QImage>", true},
      {"Sondex/X.cpp", "#include <QtWidgets/QWidget>", true},
      {"Sondex/X.cpp", "#include \"platform/ui/View.h\"", true},
      {"Baselith/X.cpp", "#include <QDBusConnection>", false},
      {"Hostara/X.cpp", "#include <QImage>", false},
      // Log categories.
      {"Sondex/X.cpp", "constexpr const char* kCategory = \"Sondex/ping\";", false},
      {"Sondex/X.cpp", "constexpr const char* kCategory = \"ping\";", true},
      {"platform/ui/X.cpp", "  platform::logWarning(\"ui\", \"{}\", text);", true},
      {"platform/ui/X.cpp", "  logInfo(\"platform/ui\", \"shown\");", false},
      {"Ostravo_Pro/Core/X.cpp", "  platform::fatal(\"Ostravo/Controller\", \"no\");", true},
  };
  for (const auto& c : cases) {
    // The comment line in front puts the tested line second, so the reported number shows that
    // rows are really counted; with the example on the first line, a number stuck at 1 would go
    // unseen.
    auto broken = violations(c.path, std::string("// a file\n") + c.include + "\n", isQtGui);
    // The findings are printed on a mismatch, so a row that should pass shows which rule caught
    // it.
    EXPECT_EQ(!broken.empty(), c.broken) << c.path << ": " << c.include << " " << testing::PrintToString(broken);
    // Asked of the result and not of c.broken: in a row that wrongly finds nothing, front() on the
    // empty vector would be undefined behaviour, and the expectation above has already recorded
    // the failure.
    if (!broken.empty()) {
      // For the first broken row the finding has to begin with "Baselith/Foundation/X.cpp:2: ".
      // The wording after it is left open, so messages can change without touching the table.
      EXPECT_THAT(broken.front(), testing::StartsWith(std::string(c.path) + ":2: "));
    }
  }
}

}  // namespace
