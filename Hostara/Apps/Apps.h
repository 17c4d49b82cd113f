#pragma once
// Operations on the applications of the logged-in user. An application is
// named by its bundle identifier, which on the desktop is its desktop-file
// identifier: "com.kelvane.Mac.Ostravo" is the entry
// "com.kelvane.Mac.Ostravo.desktop" of the applications folders (the
// running program's own folder first, see
// platform/qt/RunningApplications.h). It runs while a program owns its
// identifier as a name on the session bus, or a process of this user
// executes one of its programs: the one its entry names, and any the
// caller knows of (the program an autostart entry starts, the program
// beside a launcher), so that programs are recognised by what runs, with
// or without installed entries. Every call reads the system afresh.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Hostara {

class App;

class Apps {
 public:
  Apps() = delete;

  // Starts the application at the path: a program, or a desktop entry whose
  // command is run (an argument vector, never a shell). Returns at once;
  // the outcome is not followed.
  static void open(const std::string& path);
  // True when the application of exactly this identifier runs (letter case
  // counts), or a process of this user runs one of the known programs.
  static bool isRunning(const std::string& bundleIdentifier,
                        const std::vector<std::filesystem::path>& knownPrograms = {});
  // Asks the first process that runs one of its programs (lowest process
  // id), else the owner of its bus name, to quit (SIGTERM); true when the
  // request was delivered, false when none runs.
  static bool terminate(const std::string& bundleIdentifier,
                        const std::vector<std::filesystem::path>& knownPrograms = {});
  // The identifier of the application the process runs (its executable
  // against the programs of the desktop entries); absent for a process
  // that is no application's.
  static std::optional<std::string> applicationOfProcess(long pid);
  // True when any process has exactly this short command name. The kernel
  // keeps the first 15 bytes of a program's name, so a longer name is found
  // only under those.
  static bool isProcessRunning(const std::string& name);

  // Installed applications (Hostara/Applications/App.h says what a record
  // holds). Every application of the XDG applications folders, sorted by
  // identifier; entries that cannot be read drop out silently.
  static std::vector<std::shared_ptr<App>> installedApplications();
  // The record of one desktop entry file; null when it cannot be read, is
  // hidden or is not an application.
  static std::shared_ptr<App> application(const std::filesystem::path& entryFile);
  // The desktop-file ID of an entry file that is an application.
  static std::optional<std::string> bundleIdentifier(const std::filesystem::path& entryFile);
};

}  // namespace Hostara
